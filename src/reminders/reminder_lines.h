#pragma once

#include <QDateTime>
#include <QString>

// The texts of a reminder scan. The diagnostic lines come without their area; the caller
// writes them under "Reminder".

// "Could not parse: " and the whole reminder text, not only the part that was read, as a
// quoted literal.
QString could_not_parse_line(const QString& reminder_text);

// "Checking '<title>' due=<moment> now=<now>", the title exactly as in the note's title field.
QString checking_line(const QString& title, const QDateTime& due, const QDateTime& now_whole_seconds,
                      int now_microsecond);

// "FIRING for '<title>'", the title exactly as in the note's title field.
QString firing_line(const QString& title);

// The title for people: without surrounding white space, or "Untitled" when nothing is left.
QString display_title(const QString& title);

// The tray message of a firing reminder.
inline const QString REMINDER_MESSAGE_TITLE = QStringLiteral("Wispen Reminder");
constexpr int REMINDER_MESSAGE_MS = 6000;
QString reminder_message_text(const QString& title);
