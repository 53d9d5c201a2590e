#include "main_window/note_rows.h"

#include "main_window/note_list_layout.h"

#include "note_window/note_window.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTextDocument>

#include <utility>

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

// The whole title for the row's tooltip. A tooltip takes text that looks like markup for markup,
// so such a title is handed over escaped, to read as it was typed.
QString title_tip(const QString& title) {
    if (!Qt::mightBeRichText(title))
        return title;
    return QStringLiteral("<p style='white-space:pre'>") + title.toHtmlEscaped() + QStringLiteral("</p>");
}

// A row's title. Twenty-four wide characters, or fewer beside the "hidden" badge, can be wider
// than the row has room for; the title is then painted cut at the label's edge with "…", never
// through a glyph. The label's text stays the shortened title, which is what it says to
// anyone who reads it rather than looks at it.
class RowTitle : public QLabel {
public:
    RowTitle(const QString& text, QWidget* parent) : QLabel(text, parent) {}

protected:
    void paintEvent(QPaintEvent* event) override {
        const QRect area = contentsRect().marginsRemoved(QMargins(margin(), margin(), margin(), margin()));
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
        if (shown == text()) {
            QLabel::paintEvent(event);
            return;
        }
        // As the label paints a plain text of its own, only with the text cut.
        QPainter painter(this);
        drawFrame(&painter);
        const Qt::LayoutDirection direction = text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
        const int flags =
            QStyle::visualAlignment(direction, alignment()) |
            (direction == Qt::LeftToRight ? Qt::TextForceLeftToRight : Qt::TextForceRightToLeft);
        style()->drawItemText(&painter, area, flags, palette(), isEnabled(), shown, foregroundRole());
    }
};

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

QString dot_style(const QColor& color, bool visible) {
    QString style = QStringLiteral("background: ") + color.name() + QStringLiteral("; border-radius: 3px;");
    if (!visible)
        style += QStringLiteral(" opacity: 0.4;");
    return style;
}

QString title_name(bool visible) {
    return visible ? QStringLiteral("note_lbl") : QStringLiteral("note_lbl_dim");
}

QLabel* make_badge(QWidget* row) {
    auto* badge = new QLabel(QStringLiteral("hidden"), row);
    badge->setObjectName(QStringLiteral("hidden_badge"));
    return badge;
}

// The badge beside the title is not heard from the buttons.
QString hidden_description() {
    return QStringLiteral("The note is hidden");
}

} // namespace

// Marks a listed note's row at every show and hide of the note, whoever caused it.
class NoteRows::ShownWatch : public QObject {
public:
    explicit ShownWatch(QSet<const QObject*>& marked) : _marked(marked) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
            _marked.insert(watched);
        return false;
    }

private:
    QSet<const QObject*>& _marked;
};

NoteRows::NoteRows(NoteListLayout* list, QWidget* home, NoteAction on_focus, NoteAction on_delete)
    : _list(list), _home(home), _on_focus(std::move(on_focus)), _on_delete(std::move(on_delete)),
      _watch(std::make_unique<ShownWatch>(_marked)) {}

NoteRows::~NoteRows() = default;

bool NoteRows::_shows(const Row& row, const NoteWindow* note) {
    return row.note == note && row.visible == note->isVisible() && row.color == note->bg_color &&
           row.title == note->_title->text();
}

void NoteRows::update(const QList<NoteWindow*>& notes) {
    // Every row is compared below, the marked ones among them.
    _marked.clear();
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
    if (!_marked.isEmpty()) {
        const QSet<const QObject*> marked = std::exchange(_marked, {});
        for (int i = 0; i < notes.size(); ++i)
            if (marked.contains(notes.at(i)))
                _renew_if_changed(i);
    }
    const qsizetype index = notes.indexOf(changed);
    if (index >= 0)
        _renew_if_changed(static_cast<int>(index));
}

void NoteRows::_renew_if_changed(int index) {
    NoteWindow* note = _listed.at(index);
    if (!_shows(_rows[index], note))
        _renew_row(index, note);
}

void NoteRows::_renew_row(int index, NoteWindow* note) {
    Row& row = _rows[index];
    if (row.color != note->bg_color) {
        _replace_row(index, note);
        return;
    }
    // Shown or hidden, the row keeps its widgets and changes its look in place: showing or
    // hiding every note would otherwise build every row again, five styled widgets each.
    if (row.visible != note->isVisible())
        _show_visibility(row, note->isVisible());
    if (row.title == note->_title->text())
        return;
    // A keystroke in a title changes the row's title and nothing else, so the label takes the
    // new text in place: building a row of five styled widgets at every keystroke was most of
    // what a title keystroke cost.
    row.title = note->_title->text();
    row.title_label->setText(row_title(row.title));
    row.title_label->setToolTip(title_tip(row.title));
    name_row_buttons(row.widget, row_title(row.title));
}

void NoteRows::_insert_row(int index, NoteWindow* note) {
    Row row = _build_row(note, _list->band_for(index));
    _list->insertWidget(index, row.widget);
    // The layout would show the row only from the event loop, and until then leave it out of
    // the list's height: the scroll area would shrink its range and lose its place.
    row.widget->show();
    _rows.insert(_rows.begin() + index, row);
    _order_tabs(index);
}

void NoteRows::_replace_row(int index, NoteWindow* note) {
    // The new row takes the old one's place in the layout, so the rows below it stay where
    // they are unless its height differs.
    Row row = _build_row(note, _list->band_for(index));
    QWidget* old = _rows[index].widget;
    _list->replace_widget_at(index, row.widget);
    _rows[index] = row;
    _order_tabs(index);
    _let_go(old, row.widget);
}

void NoteRows::_show_visibility(Row& row, bool visible) {
    row.visible = visible;
    row.dot->setStyleSheet(dot_style(row.color, visible));
    // The title's look comes from the window's sheet by its name; a new name takes effect
    // once the label is styled again.
    row.title_label->setObjectName(title_name(visible));
    row.title_label->style()->unpolish(row.title_label);
    row.title_label->style()->polish(row.title_label);
    row.title_label->updateGeometry();
    row.title_label->update();
    auto* layout = static_cast<QBoxLayout*>(row.widget->layout());
    if (visible) {
        layout->removeWidget(row.badge);
        delete row.badge;
        row.badge = nullptr;
    } else if (!row.badge) {
        row.badge = make_badge(row.widget);
        layout->insertWidget(layout->indexOf(row.title_label) + 1, row.badge);
        // A widget added to a row on screen waits for the event loop to be shown; the row's
        // layout shows it with the rest.
        if (row.widget->isVisible())
            row.badge->show();
    }
    row.focus_button->setAccessibleDescription(visible ? QString() : hidden_description());
    // The badge changes what the row needs at the least, which the list's sums must learn.
    _list->invalidate();
}

void NoteRows::_drop_row(int index) {
    QWidget* widget = _rows[index].widget;
    _rows.erase(_rows.begin() + index);
    _list->removeWidget(widget);
    _let_go(widget, nullptr);
}

void NoteRows::_order_tabs(int index) {
    // A new button comes last in the window's Tab order; without this, Tab from a row rebuilt
    // in the middle of the list would jump over the rows below it.
    const Row& row = _rows[index];
    QWidget* before = index > 0 ? _rows[index - 1].delete_button : _home;
    // Before it moves a button, Qt looks back along the chain for the nearest widget that takes
    // the focus, over every widget that takes none: the labels of all rows built before this
    // one lie there, and with a thousand rows that look made showing all notes take seconds.
    // For the moment of the move the row itself takes the focus and ends the look there.
    row.widget->setFocusPolicy(Qt::ClickFocus);
    QWidget::setTabOrder(before, row.focus_button);
    QWidget::setTabOrder(row.focus_button, row.delete_button);
    row.widget->setFocusPolicy(Qt::NoFocus);
}

void NoteRows::_let_go(QWidget* row, const QWidget* replacement) {
    // Hiding the focused button would hand the focus to the next widget in the chain, and the
    // scroll area would jump to wherever that lies. A row rebuilt for the same note hands it
    // to its own button of the same role. A row that goes hands it to the list itself: given
    // to a button of another row, a second Space or Enter would act on a note nobody chose.
    // The window's own focus widget, so that a window the user is not in gets its focus back
    // on the list too when it is activated again.
    QWidget* focused = row->window()->focusWidget();
    if (focused && row->isAncestorOf(focused)) {
        QWidget* same_role = replacement ? replacement->findChild<QWidget*>(focused->objectName()) : nullptr;
        if (same_role)
            same_role->setFocus(Qt::OtherFocusReason);
        else if (_home)
            _home->setFocus(Qt::OtherFocusReason);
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
    dot->setStyleSheet(dot_style(shown.color, shown.visible));
    layout->addWidget(dot);
    layout->addSpacing(8);
    shown.dot = dot;

    auto* title = new RowTitle(row_title(shown.title), row);
    title->setObjectName(title_name(shown.visible));
    // A title is what the user typed, never markup.
    title->setTextFormat(Qt::PlainText);
    title->setToolTip(title_tip(shown.title));
    // A title too wide for the row gives way rather than pushing the badge and the buttons
    // out of sight.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(title, 1);
    shown.title_label = title;

    if (!shown.visible) {
        shown.badge = make_badge(row);
        layout->addWidget(shown.badge);
    }

    // The note's shows and hides from anywhere mark this row for the next update.
    note->installEventFilter(_watch.get());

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
    if (!shown.visible)
        focus_btn->setAccessibleDescription(hidden_description());

    shown.focus_button = focus_btn;
    shown.delete_button = delete_btn;
    shown.widget = row;
    return shown;
}
