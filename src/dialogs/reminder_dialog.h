#pragma once

#include "dialogs/card_dialog.h"

#include <QString>

#include <optional>

class QDateTimeEdit;

extern const QString REMINDER_STYLE;

// Picks the local moment of a note's one-shot reminder, or clears it. Both buttons accept the
// dialog; only the "×" button and Escape leave the reminder as it was.
class ReminderDialog : public CardDialog {
    Q_OBJECT

public:
    ReminderDialog(const std::optional<QString>& current_reminder, QWidget* parent = nullptr);

    // "yyyy-MM-ddTHH:mm:ss" after "Set Reminder"; nothing after "Clear".
    std::optional<QString> get_datetime() const;

    void _set();
    void _clear();

private:
    void _build_content(const std::optional<QString>& current_reminder);

    QDateTimeEdit* _dt_edit = nullptr;
    std::optional<QString> _result_dt;
};
