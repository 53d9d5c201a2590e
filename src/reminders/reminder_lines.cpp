/*
 * Builds the diagnostic and tray texts of a reminder scan by stateless concatenation; only the
 * tray text passes its title through display_title.
 */
#include "reminders/reminder_lines.h"

#include "reminders/quoted_literal.h"
#include "reminders/reminder_text.h"

QString could_not_parse_line(const QString& reminder_text) {
    // quoted_literal supplies the enclosing quotes, so the prefix has none.
    return QStringLiteral("Could not parse: ") + quoted_literal(reminder_text);
}

QString checking_line(const QString& title, const QDateTime& due, const QDateTime& now_whole_seconds,
                      int now_microsecond) {
    return QStringLiteral("Checking '") + title + QStringLiteral("' due=") + format_due(due) +
           QStringLiteral(" now=") + format_now(now_whole_seconds, now_microsecond);
}

QString firing_line(const QString& title) {
    return QStringLiteral("FIRING for '") + title + u'\'';
}

QString display_title(const QString& title) {
    // Also strips U+001C to U+001F, so a title of only those becomes "Untitled".
    const QString trimmed = trimmed_text(title);
    return trimmed.isEmpty() ? QStringLiteral("Untitled") : trimmed;
}

QString reminder_message_text(const QString& title) {
    return QStringLiteral("Reminder: ") + display_title(title);
}
