// The controller's reminder scan: every few seconds, fire each note whose reminder has come.
#include "app/wispen_app.h"

#include "note_window/note_window.h"
#include "reminders/reminder_lines.h"
#include "reminders/reminder_text.h"
#include "storage/diagnostic.h"

#include <QTimer>

namespace {

const QString REMINDER_AREA = QStringLiteral("Reminder");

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
    // Firing shows a note and reports a change, neither of which adds or removes notes; the
    // copy keeps the walk safe whatever a change report does to the list.
    const QList<NoteWindow*> scanned = notes;
    for (NoteWindow* note : scanned) {
        const std::optional<QString>& reminder = note->reminder_text();
        if (!reminder || reminder->isEmpty() || note->reminder_fired())
            continue;
        const std::optional<QDateTime> due = parse_reminder_text(*reminder);
        if (!due) {
            write_diagnostic(REMINDER_AREA, could_not_parse_line(*reminder));
            continue;
        }
        const QString title = note->title_text();
        write_diagnostic(REMINDER_AREA, checking_line(title, *due, now.date_time, now.microsecond));
        if (!is_due(*due, now.date_time))
            continue;
        write_diagnostic(REMINDER_AREA, firing_line(title));
        const QString message = reminder_message_text(title);
        note->fire_reminder();
        _show_tray_message(REMINDER_MESSAGE_TITLE, message, REMINDER_MESSAGE_MS);
    }
}
