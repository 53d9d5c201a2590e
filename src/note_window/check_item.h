#pragma once

#include <QString>
#include <QWidget>

#include <functional>

#include "storage/json.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

// One checklist row: a tick box, a one-line text and a small remove button.
class CheckItem final : public QWidget {
    Q_OBJECT

public:
    CheckItem(const QString& text = QString(), bool checked = false, std::function<void()> on_change = {},
              std::function<void(CheckItem*)> on_remove = {}, QWidget* parent = nullptr);

    void focus();
    // Focuses the row's text with the caret after its last character, as a click there would.
    void focus_at_end();
    Json get_data() const;
    // The record of a row holding `text`, ticked or not.
    static Json row_data(const QString& text, bool checked);

    // Return in the row's text asks the owner for a new row; unset until the owner wants that.
    std::function<void()> on_new_requested;

    QCheckBox* _check;
    QLineEdit* _edit;
    QPushButton* _rm;

private:
    void _return_pressed();
    void _toggled();
    void _refresh();

    std::function<void()> _on_change;
    std::function<void(CheckItem*)> _on_remove;
};
