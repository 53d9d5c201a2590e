// The controller's reminder scan: every few seconds, fire each note whose reminder has come.
#include "app/wispen_app.h"

#include "note_window/note_window.h"
#include "reminders/reminder_text.h"
#include "storage/diagnostic.h"

#include <QTimer>

namespace {

const QString REMINDER_AREA = QStringLiteral("Reminder");

// Reminder moments and "now" are both local wall-clock readings. Comparing them as such keeps
// a reminder set for 02:30 on the night the clocks change from meaning a different instant.
QDateTime wall_clock(const QDateTime& local) {
    return QDateTime(local.date(), local.time(), Qt::UTC);
}

QString display_title(const QString& title) {
    const QString trimmed = title.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("Untitled") : trimmed;
}

} // namespace

void WispenApp::_setup_reminder_check() {
    _reminder_timer = new QTimer(this);
    connect(_reminder_timer, &QTimer::timeout, this, qOverload<>(&WispenApp::_check_reminders));
    _reminder_timer->start(REMINDER_CHECK_MS);
}

void WispenApp::_check_reminders() {
    _check_reminders(local_now());
}

void WispenApp::_check_reminders(const LocalMoment& now) {
    const QDateTime now_wall = wall_clock(now.date_time);
    const QString now_text = format_now(now.date_time, now.microsecond);
    // Firing shows a note and reports a change, which never adds or removes notes; the copy
    // only keeps the walk independent of what a report might do to the list.
    const QList<NoteWindow*> scanned = notes;
    for (NoteWindow* note : scanned) {
        const std::optional<QString>& reminder = note->reminder_text();
        if (!reminder || reminder->isEmpty() || note->reminder_fired())
            continue;
        const std::optional<QDateTime> due = parse_reminder_text(reminder->left(19));
        if (!due) {
            write_diagnostic(REMINDER_AREA, QStringLiteral("Could not parse: ") + quoted_literal(*reminder));
            continue;
        }
        const QString title = note->title_text();
        write_diagnostic(REMINDER_AREA, QStringLiteral("Checking '") + title + QStringLiteral("' due=") +
                                            format_due(*due) + QStringLiteral(" now=") + now_text);
        if (wall_clock(*due) > now_wall)
            continue;
        write_diagnostic(REMINDER_AREA, QStringLiteral("FIRING for '") + title + QLatin1Char('\''));
        const QString shown_title = display_title(title);
        note->fire_reminder();
        _show_tray_message(QStringLiteral("Wispen Reminder"), QStringLiteral("Reminder: ") + shown_title,
                           6000);
    }
}
