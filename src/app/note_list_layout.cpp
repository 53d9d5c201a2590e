/*
 * Two lists run in step, the owned layout items and the rectangle last given to each, so one index
 * names the same row in both. Adding or taking a row goes through invalidate(), which drops the
 * cached sums and has Qt ask for a new pass; setGeometry() then walks down the rows and moves
 * those whose rectangle differs. While _quiet is set, invalidate() does nothing, so one widget can
 * be shown or hidden without disturbing caches or places.
 */
#include "app/note_list_layout.h"

#include <QWidget>
#include <QWidgetItem>

#include <algorithm>

NoteListLayout::NoteListLayout(QWidget* parent) : QLayout(parent) {}

NoteListLayout::~NoteListLayout() {
    // takeAt(0) returns null once the list is empty, which ends the loop. The widgets belong to
    // their parent, not to these items.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void NoteListLayout::insertWidget(int index, QWidget* widget) {
    addChildWidget(widget);
    // With three rows, an index of 9 becomes 3 and appends; -1 becomes 0.
    index = std::clamp(index, 0, static_cast<int>(_items.size()));
    _items.insert(index, new QWidgetItemV2(widget));
    _placed.insert(index, QRect());
    invalidate();
}

void NoteListLayout::replace_widget_at(int index, QWidget* widget) {
    addChildWidget(widget);
    const QLayoutItem* old = _items.at(index);
    // Measured before the old item is deleted, for the comparison below.
    const QSize old_hint = old->sizeHint();
    const QSize old_minimum = old->minimumSize();
    const bool old_empty = old->isEmpty();
    delete old;
    _items[index] = new QWidgetItemV2(widget);
    const QRect place = _placed.at(index);
    // A row never laid out has no place to hand over, so a full pass must find one.
    if (!place.isValid()) {
        invalidate();
        widget->show();
        return;
    }
    widget->setGeometry(place);
    _quiet = true;
    widget->show();
    _quiet = false;
    const QLayoutItem* item = _items.at(index);
    // The sums over all rows stay right while the new row asks for what the old one did, as a
    // row does after a keystroke in its title; made again, they would ask every row.
    if (item->sizeHint() != old_hint || item->minimumSize() != old_minimum || item->isEmpty() != old_empty) {
        _hint.reset();
        _minimum.reset();
    }
    // At a place 40 high, a row asking for 56 pushes the rows below down by 16, which takes a full
    // pass.
    if (item->sizeHint().height() != place.height())
        invalidate();
}

void NoteListLayout::hide_left_row(QWidget* widget) {
    _quiet = true;
    widget->hide();
    _quiet = false;
}

void NoteListLayout::addItem(QLayoutItem* item) {
    _items.append(item);
    _placed.append(QRect());
    invalidate();
}

int NoteListLayout::count() const {
    return static_cast<int>(_items.size());
}

QLayoutItem* NoteListLayout::itemAt(int index) const {
    return index >= 0 && index < _items.size() ? _items.at(index) : nullptr;
}

QLayoutItem* NoteListLayout::takeAt(int index) {
    if (index < 0 || index >= _items.size())
        return nullptr;
    _placed.removeAt(index);
    QLayoutItem* item = _items.takeAt(index);
    invalidate();
    return item;
}

QSize NoteListLayout::_total(QSize (QLayoutItem::*size_of)() const) const {
    int width = 0;
    int height = 0;
    int shown = 0;
    for (const QLayoutItem* item : _items) {
        if (item->isEmpty())
            continue;
        const QSize size = (item->*size_of)();
        width = std::max(width, size.width());
        height += size.height();
        ++shown;
    }
    // Gaps lie only between shown rows: three rows of 40 with spacing 6 give 120 + 12 = 132 before
    // margins.
    if (shown > 1)
        height += spacing() * (shown - 1);
    const QMargins margins = contentsMargins();
    return QSize(width + margins.left() + margins.right(), height + margins.top() + margins.bottom());
}

QSize NoteListLayout::sizeHint() const {
    if (!_hint)
        _hint = _total(&QLayoutItem::sizeHint);
    return *_hint;
}

QSize NoteListLayout::minimumSize() const {
    if (!_minimum)
        _minimum = _total(&QLayoutItem::minimumSize);
    return *_minimum;
}

void NoteListLayout::invalidate() {
    if (_quiet)
        return;
    _hint.reset();
    _minimum.reset();
    QLayout::invalidate();
}

Qt::Orientations NoteListLayout::expandingDirections() const {
    return {};
}

void NoteListLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const QRect area = rect.marginsRemoved(contentsMargins());
    int y = area.top();
    for (int i = 0; i < _items.size(); ++i) {
        QLayoutItem* item = _items.at(i);
        // A hidden row takes neither height nor gap, and its entry in _placed stays as it was.
        if (item->isEmpty())
            continue;
        const QRect place(area.left(), y, area.width(), item->sizeHint().height());
        if (place != _placed.at(i)) {
            item->setGeometry(place);
            _placed[i] = place;
        }
        y += place.height() + spacing();
    }
}
