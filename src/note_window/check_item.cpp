#include "note_window/check_item.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

#include <limits>

namespace {
// A screen reader reaches the tick box and the remove button without the text beside them, so
// their names carry the row's text.
void name_row_controls(QCheckBox* check, QPushButton* remove, const QString& text) {
    const QString about = text.isEmpty() ? QString() : QStringLiteral(": ") + text;
    check->setAccessibleName(QStringLiteral("Done") + about);
    remove->setAccessibleName(QStringLiteral("Remove item") + about);
}
} // namespace

CheckItem::CheckItem(const QString& text, bool checked, std::function<void()> on_change,
                     std::function<void(CheckItem*)> on_remove, QWidget* parent)
    : QWidget(parent), _on_change(on_change ? std::move(on_change) : [] {}),
      _on_remove(on_remove ? std::move(on_remove) : [](CheckItem*) {}) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 3, 0, 3);
    row->setSpacing(8);

    _check = new QCheckBox(this);
    _check->setObjectName(QStringLiteral("cl_check"));
    _check->setChecked(checked);
    row->addWidget(_check);

    _edit = new QLineEdit(text, this);
    _edit->setObjectName(QStringLiteral("cl_edit"));
    _edit->setPlaceholderText(QStringLiteral("Item…"));
    _edit->setFrame(false);
    // A line edit cuts its text to 32767 characters by default; a longer row in a hand-edited
    // file would lose its end at the next save.
    _edit->setMaxLength(std::numeric_limits<int>::max());
    _edit->setAccessibleName(QStringLiteral("Checklist item"));
    row->addWidget(_edit, 1);

    _rm = new QPushButton(QStringLiteral("×"), this);
    _rm->setObjectName(QStringLiteral("cl_rm"));
    _rm->setFixedSize(16, 16);
    _rm->setCursor(Qt::PointingHandCursor);
    // Removing a row by mouse leaves the focus where the user was typing.
    _rm->setFocusPolicy(Qt::NoFocus);
    row->addWidget(_rm);

    // The text comes first for Tab, so Tab into a row lands where the typing goes; the tick box
    // follows it for Space. A click on the box ticks it without pulling the focus out of the
    // text being typed.
    _check->setFocusPolicy(Qt::TabFocus);
    setTabOrder(_edit, _check);

    // Connected only now, so that filling the row in is not mistaken for the user editing it.
    connect(_check, &QCheckBox::stateChanged, this, &CheckItem::_toggled);
    connect(_edit, &QLineEdit::textChanged, this, [this](const QString& now) {
        name_row_controls(_check, _rm, now);
        _on_change();
    });
    connect(_edit, &QLineEdit::returnPressed, this, &CheckItem::_return_pressed);
    connect(_rm, &QPushButton::clicked, this, [this] { _on_remove(this); });

    name_row_controls(_check, _rm, text);
    _refresh();
}

void CheckItem::focus() {
    _edit->setFocus();
}

void CheckItem::focus_at_end() {
    _edit->setFocus(Qt::MouseFocusReason);
    _edit->end(false);
}

Json CheckItem::get_data() const {
    return row_data(_edit->text(), _check->isChecked());
}

Json CheckItem::row_data(const QString& text, bool checked) {
    Json data = Json::object();
    data["text"] = text.toStdString();
    data["checked"] = checked;
    return data;
}

void CheckItem::_return_pressed() {
    if (on_new_requested)
        on_new_requested();
}

void CheckItem::_toggled() {
    _refresh();
    _on_change();
}

void CheckItem::_refresh() {
    const QString wanted = _check->isChecked() ? QStringLiteral("cl_edit_done") : QStringLiteral("cl_edit");
    if (_edit->objectName() == wanted)
        return;
    _edit->setObjectName(wanted);
    // The style sheet picks rows by object name; without a re-polish the old rule would stay.
    _edit->style()->unpolish(_edit);
    _edit->style()->polish(_edit);
}
