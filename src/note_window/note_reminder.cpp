// The note's side of reminders: the bell, the dialog that sets one, and firing it.
#include "note_window/note_window.h"

#include <QDialog>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

#include <array>

#include "dialogs/bring_forward.h"
#include "dialogs/modal.h"
#include "dialogs/reminder_dialog.h"
#include "platform/platform.h"
#include "storage/diagnostic.h"

namespace {
constexpr std::array<int, 9> SHAKE_OFFSETS = {14, -14, 10, -10, 7, -7, 4, -4, 0};
constexpr int SHAKE_STEP_MS = 40;
constexpr int SECOND_SHAKE_MS = 500;
constexpr int THIRD_SHAKE_MS = 1000;
// "yyyy-MM-dd HH:mm" of the written form: the seconds are more than a tooltip needs.
constexpr int BELL_TOOLTIP_CHARS = 16;

// The first `count` characters of `text`, a character beyond U+FFFF counted once and never cut
// from its second half.
QString first_characters(const QString& text, int count) {
    qsizetype end = 0;
    for (int taken = 0; taken < count && end < text.size(); ++taken) {
        const bool pair =
            text.at(end).isHighSurrogate() && end + 1 < text.size() && text.at(end + 1).isLowSurrogate();
        end += pair ? 2 : 1;
    }
    return text.left(end);
}
} // namespace

void NoteWindow::_update_bell() {
    const bool pending = _reminder_dt && !_reminder_dt->isEmpty() && !reminder_fired();
    if (pending) {
        QString moment = first_characters(*_reminder_dt, BELL_TOOLTIP_CHARS);
        moment.replace(QLatin1Char('T'), QLatin1Char(' '));
        _bell_btn->setText(QStringLiteral("⊚"));
        _bell_btn->setToolTip(QStringLiteral("Reminder: ") + moment);
        _bell_btn->setObjectName(QStringLiteral("bell_btn_active"));
    } else {
        _bell_btn->setText(QStringLiteral("⊙"));
        _bell_btn->setToolTip(QStringLiteral("Set reminder"));
        _bell_btn->setObjectName(QStringLiteral("bell_btn"));
    }
    // A screen reader hears what the tooltip says rather than the bell's symbol.
    _bell_btn->setAccessibleName(_bell_btn->toolTip());
    // Rules picked by object name only apply after the button is polished again.
    _bell_btn->style()->unpolish(_bell_btn);
    _bell_btn->style()->polish(_bell_btn);
}

void NoteWindow::_open_reminder_dialog() {
    ReminderDialog dialog(_reminder_dt, this);
    if (run_modal(dialog) != QDialog::Accepted)
        return;
    _reminder_dt = dialog.get_datetime();
    _reminder_fired = false;
    _update_bell();
    _changed();
}

void NoteWindow::fire_reminder() {
    _reminder_fired = true;
    _update_bell();
    // Shaking a note nobody can see tells nobody anything. The change reported below saves the
    // new place, as a drag would.
    _move_within_reach();
    restore_from_minimized(this);
    show();

    const std::string failure = platform::bring_to_foreground(static_cast<std::uintptr_t>(winId()));
    if (!failure.empty()) {
        write_diagnostic(QStringLiteral("Reminder"),
                         QStringLiteral("Windows API error: ") + QString::fromStdString(failure));
        raise();
        activateWindow();
    }

    _shake_note();
    QTimer::singleShot(SECOND_SHAKE_MS, this, &NoteWindow::_shake_note);
    QTimer::singleShot(THIRD_SHAKE_MS, this, &NoteWindow::_shake_note);
    _changed();
}

void NoteWindow::_shake_note() {
    _shake_step(pos(), 0);
}

void NoteWindow::_shake_step(const QPoint& origin, int step) {
    if (step >= static_cast<int>(SHAKE_OFFSETS.size())) {
        _shake_origin.reset();
        move(origin);
        return;
    }
    _shake_origin = origin;
    move(origin.x() + SHAKE_OFFSETS[step], origin.y());
    // Tied to the window: a note deleted mid-shake takes its pending steps with it.
    QTimer::singleShot(SHAKE_STEP_MS, this, [this, origin, step] { _shake_step(origin, step + 1); });
}
