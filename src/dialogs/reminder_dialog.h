#pragma once

#include "dialogs/card_dialog.h"

#include <QString>

#include <QDateTime>

#include <optional>
#include <utility>

class QDateTimeEdit;

extern const QString REMINDER_STYLE;

// Picks the local moment of a note's one-shot reminder, or clears it. Both buttons accept the
// dialog; only the "×" button and Escape leave the reminder as it was.
class ReminderDialog : public CardDialog {
    Q_OBJECT

public:
    ReminderDialog(const std::optional<QString>& current_reminder, QWidget* parent = nullptr);

    // "yyyy-MM-ddTHH:mm:ss" after "Set Reminder", or the stored text itself when the editor
    // still shows the moment read from it; nothing after "Clear".
    std::optional<QString> get_datetime() const;

    void _set();
    void _clear();

private:
    void _build_content(const std::optional<QString>& current_reminder);

    QDateTimeEdit* _dt_edit = nullptr;
    std::optional<QString> _result_dt;
    // A readable stored reminder and the moment the editor started at from it.
    std::optional<std::pair<QString, QDateTime>> _unchanged;
};
