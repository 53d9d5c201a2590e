#include "main_window/note_rows.h"

#include "main_window/note_list_layout.h"

#include "note_window/note_window.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int TITLE_MAX_CODE_POINTS = 24;

// What a row shows for a title: the text as typed, "Untitled" for none, and long titles cut
// by characters rather than UTF-16 units, so an emoji is never split in half.
QString row_title(const QString& title) {
    if (title.isEmpty())
        return QStringLiteral("Untitled");
    const QList<uint> code_points = title.toUcs4();
    if (code_points.size() <= TITLE_MAX_CODE_POINTS)
        return title;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(code_points.constData()),
                             TITLE_MAX_CODE_POINTS) +
           QChar(0x2026);
}

QPushButton* make_row_button(const QString& symbol, const QString& object_name, const QString& tooltip,
                             QWidget* row) {
    auto* button = new QPushButton(symbol, row);
    button->setObjectName(object_name);
    button->setFixedSize(24, 24);
    button->setToolTip(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// A screen reader reaches a row's buttons one at a time, without the title beside them, so each
// button's name says which note it acts on; its symbol alone would be read out as a symbol.
void name_row_buttons(QWidget* row, const QString& shown_title) {
    if (auto* focus_btn = row->findChild<QPushButton*>(QStringLiteral("focus_btn")))
        focus_btn->setAccessibleName(QStringLiteral("Show note: ") + shown_title);
    if (auto* delete_btn = row->findChild<QPushButton*>(QStringLiteral("delete_btn")))
        delete_btn->setAccessibleName(QStringLiteral("Delete permanently: ") + shown_title);
}

} // namespace

NoteRows::NoteRows(NoteListLayout* list, NoteAction on_focus, NoteAction on_delete)
    : _list(list), _on_focus(std::move(on_focus)), _on_delete(std::move(on_delete)) {}

bool NoteRows::_shows(const Row& row, const NoteWindow* note) {
    return row.note == note && row.visible == note->isVisible() && row.color == note->bg_color &&
           row.title == note->_title->text();
}

void NoteRows::update(const QList<NoteWindow*>& notes) {
    // Nearly every update comes from a keystroke or a drag step and changes one row or none;
    // the rows before the first difference are kept without building anything.
    int first_difference = 0;
    const int common = std::min(static_cast<int>(_rows.size()), static_cast<int>(notes.size()));
    while (first_difference < common && _shows(_rows[first_difference], notes.at(first_difference)))
        ++first_difference;
    _listed = notes;
    if (first_difference == common && _rows.size() == static_cast<size_t>(notes.size()))
        return;

    QHash<const NoteWindow*, int> wanted_at;
    for (int i = first_difference; i < notes.size(); ++i)
        wanted_at.insert(notes.at(i), i);

    int index = first_difference;
    while (index < notes.size()) {
        NoteWindow* note = notes.at(index);
        if (index == static_cast<int>(_rows.size())) {
            _insert_row(index, note);
            ++index;
            continue;
        }
        if (_shows(_rows[index], note)) {
            ++index;
            continue;
        }
        const NoteWindow* row_note = _rows[index].note.data();
        const auto later = wanted_at.constFind(row_note);
        const bool row_wanted_later = row_note && later != wanted_at.constEnd() && later.value() > index;
        if (row_note == note) {
            // The note's row shows something else: a new title, hidden or shown.
            _renew_row(index, note);
            ++index;
        } else if (row_wanted_later) {
            // A note was put before this row.
            _insert_row(index, note);
            ++index;
        } else {
            // The row's note is gone from the list, or comes earlier and has its row already.
            _drop_row(index);
        }
    }
    while (_rows.size() > static_cast<size_t>(notes.size()))
        _drop_row(static_cast<int>(_rows.size()) - 1);
}

void NoteRows::update_after_change(const QList<NoteWindow*>& notes, const NoteWindow* changed) {
    // Comparing with the held copy costs nothing while the caller's list is unchanged: both
    // share one array.
    if (notes != _listed) {
        update(notes);
        return;
    }
    const qsizetype index = notes.indexOf(changed);
    if (index >= 0 && !_shows(_rows[index], changed))
        _renew_row(static_cast<int>(index), notes.at(index));
}

void NoteRows::_renew_row(int index, NoteWindow* note) {
    Row& row = _rows[index];
    if (row.visible != note->isVisible() || row.color != note->bg_color) {
        _replace_row(index, note);
        return;
    }
    // A keystroke in a title changes the row's title and nothing else, so the label takes the
    // new text in place: building a row of five styled widgets at every keystroke was most of
    // what a title keystroke cost.
    row.title = note->_title->text();
    row.title_label->setText(row_title(row.title));
    name_row_buttons(row.widget, row_title(row.title));
}

void NoteRows::_insert_row(int index, NoteWindow* note) {
    Row row = _build_row(note, _list->band_for(index));
    _list->insertWidget(index, row.widget);
    // The layout would show the row only from the event loop, and until then leave it out of
    // the list's height: the scroll area would shrink its range and lose its place.
    row.widget->show();
    _rows.insert(_rows.begin() + index, row);
}

void NoteRows::_replace_row(int index, NoteWindow* note) {
    // The new row takes the old one's place in the layout, so the rows below it stay where
    // they are unless its height differs.
    Row row = _build_row(note, _list->band_for(index));
    QWidget* old = _rows[index].widget;
    _list->replace_widget_at(index, row.widget);
    _rows[index] = row;
    _let_go(old, row.widget);
}

void NoteRows::_drop_row(int index) {
    QWidget* widget = _rows[index].widget;
    const QWidget* replacement = nullptr;
    if (index + 1 < static_cast<int>(_rows.size()))
        replacement = _rows[index + 1].widget;
    else if (index > 0)
        replacement = _rows[index - 1].widget;
    _rows.erase(_rows.begin() + index);
    _list->removeWidget(widget);
    _let_go(widget, replacement);
}

void NoteRows::_let_go(QWidget* row, const QWidget* replacement) {
    // Hiding the focused button would hand the focus to the next widget in the chain, and the
    // scroll area would jump to wherever that lies; the same button of the row that takes this
    // row's place gets it instead, so the list stays where the user is looking.
    QWidget* focused = QApplication::focusWidget();
    if (focused && row->isAncestorOf(focused)) {
        QWidget* same_role = replacement ? replacement->findChild<QWidget*>(focused->objectName()) : nullptr;
        if (same_role)
            same_role->setFocus(Qt::OtherFocusReason);
        else
            focused->clearFocus();
    }
    // The update usually runs inside the click handler of a button on this very row, so the
    // row may only go once that handler has returned.
    _list->hide_left_row(row);
    row->deleteLater();
}

NoteRows::Row NoteRows::_build_row(NoteWindow* note, QWidget* parent) const {
    Row shown;
    shown.note = note;
    shown.visible = note->isVisible();
    shown.color = note->bg_color;
    shown.title = note->_title->text();

    // Each widget is made inside its final parent, so it takes the window's style sheet once
    // instead of again at every reparenting.
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("note_row"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(10, 6, 10, 6);
    layout->setSpacing(6);

    auto* dot = new QLabel(row);
    dot->setFixedSize(10, 10);
    QString dot_style =
        QStringLiteral("background: ") + shown.color.name() + QStringLiteral("; border-radius: 3px;");
    if (!shown.visible)
        dot_style += QStringLiteral(" opacity: 0.4;");
    dot->setStyleSheet(dot_style);
    layout->addWidget(dot);
    layout->addSpacing(8);

    auto* title = new QLabel(row_title(shown.title), row);
    title->setObjectName(shown.visible ? QStringLiteral("note_lbl") : QStringLiteral("note_lbl_dim"));
    // Twenty-four wide characters can be wider than the list; the title is then cut at the
    // list's edge rather than pushing the badge and the buttons out of sight.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(title, 1);
    shown.title_label = title;

    if (!shown.visible) {
        auto* badge = new QLabel(QStringLiteral("hidden"), row);
        badge->setObjectName(QStringLiteral("hidden_badge"));
        layout->addWidget(badge);
    }

    // A row can outlive its note by a moment (a second click before the rebuilt list is
    // drawn); the guarded pointer turns such a click into nothing.
    const QPointer<NoteWindow> guarded(note);
    QPushButton* focus_btn = make_row_button(QStringLiteral("\u2197"), QStringLiteral("focus_btn"),
                                             QStringLiteral("Show note"), row);
    QObject::connect(focus_btn, &QPushButton::clicked, row, [on_focus = _on_focus, guarded] {
        if (guarded)
            on_focus(guarded);
    });
    layout->addWidget(focus_btn);

    QPushButton* delete_btn = make_row_button(QStringLiteral("\u2013"), QStringLiteral("delete_btn"),
                                              QStringLiteral("Delete permanently"), row);
    QObject::connect(delete_btn, &QPushButton::clicked, row, [on_delete = _on_delete, guarded] {
        if (guarded)
            on_delete(guarded);
    });
    layout->addWidget(delete_btn);
    name_row_buttons(row, row_title(shown.title));
    // The badge beside the title is not heard from the buttons.
    if (!shown.visible)
        focus_btn->setAccessibleDescription(QStringLiteral("The note is hidden"));

    shown.widget = row;
    return shown;
}
