/*
 * Keeps one item per row, with that row's last place and last asked size at the same index in
 * parallel lists, and makes each row's widget a child of the band its index falls in. Putting a
 * row in or taking one out shifts the later indexes, so rows that cross a band's edge are given a
 * new parent before the next pass. That pass, setGeometry, walks band by band and records what it
 * placed. Size requests reach a band as events, and the filter compares them with the record to
 * decide whether the list must be laid out again.
 */
#include "main_window/note_list_layout.h"

#include <QEvent>
#include <QWidget>
#include <QWidgetItem>

#include <algorithm>

NoteListLayout::NoteListLayout(QWidget* parent) : QLayout(parent) {}

NoteListLayout::~NoteListLayout() {
    // Not through takeAt, which would move every later row into the band before its own.
    qDeleteAll(_items);
}

QWidget* NoteListLayout::band_for(int index) {
    // Rows 0 to 31 give band 0 and row 32 gives band 1; missing bands before the wanted one are
    // made too, so a band's position in the list is its number.
    const int number = std::max(index, 0) / BAND_ROWS;
    while (_bands.size() <= number) {
        auto* band = new QWidget(parentWidget());
        band->installEventFilter(this);
        band->show();
        _bands.append(band);
    }
    return _bands.at(number);
}

void NoteListLayout::insertWidget(int index, QWidget* widget) {
    index = std::clamp(index, 0, static_cast<int>(_items.size()));
    // Into its band before it is an item: Qt drops an item whose widget leaves the list's own
    // widget.
    _move_into_band(widget, index);
    _items.insert(index, new QWidgetItemV2(widget));
    _placed.insert(index, QRect());
    _asked.insert(index, QSize());
    // With 40 rows, an insert at 5 turns row 31 into row 32, which moves from band 0 to band 1.
    _settle_bands(index + 1);
    invalidate();
}

// The index must name an existing row whose widget is still alive, since the old item is asked for
// its sizes first.
void NoteListLayout::replace_widget_at(int index, QWidget* widget) {
    // The place is the row's in its band, whichever widget fills it.
    _move_into_band(widget, index);
    const QLayoutItem* old = _items.at(index);
    const QSize old_hint = old->sizeHint();
    const QSize old_minimum = old->minimumSize();
    const bool old_empty = old->isEmpty();
    // Deleting the item leaves its widget alone; the caller still has to hide and delete that.
    delete old;
    _items[index] = new QWidgetItemV2(widget);
    const QRect place = _placed.at(index);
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
    // With a place 30 high, a hint of 34 has to push the rows below down by 4. At equal height the
    // new hint is recorded, or the band's next layout request would be checked against the old
    // row's.
    if (item->sizeHint().height() != place.height())
        invalidate();
    else
        _asked[index] = item->sizeHint();
}

void NoteListLayout::hide_left_row(QWidget* widget) {
    _quiet = true;
    widget->hide();
    _quiet = false;
}

void NoteListLayout::addItem(QLayoutItem* item) {
    if (QWidget* widget = item->widget())
        _move_into_band(widget, static_cast<int>(_items.size()));
    _items.append(item);
    _placed.append(QRect());
    _asked.append(QSize());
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
    _asked.removeAt(index);
    QLayoutItem* item = _items.takeAt(index);
    // With 33 rows, taking row 0 makes row 32 into row 31, which moves back to band 0.
    _settle_bands(index);
    invalidate();
    return item;
}

bool NoteListLayout::_move_into_band(QWidget* widget, int index) {
    QWidget* band = band_for(index);
    if (widget->parentWidget() == band)
        return false;
    // Reparenting hides a widget; a row that was to be shown stays shown in its new band.
    const bool hidden = widget->isHidden() && widget->testAttribute(Qt::WA_WState_ExplicitShowHide);
    widget->setParent(band);
    // A widget never yet told to show or hide also counts as hidden but lacks the attribute, so it
    // is shown here.
    if (!hidden)
        widget->show();
    return true;
}

void NoteListLayout::_settle_bands(int index) {
    for (int i = index; i < _items.size(); ++i) {
        QWidget* widget = _items.at(i)->widget();
        // A place is relative to the band, so after a move the old one could match by chance and
        // the row would be skipped.
        if (widget && _move_into_band(widget, i))
            _placed[i] = QRect();
    }
}

bool NoteListLayout::_band_rows_changed(QObject* band) const {
    const int number = static_cast<int>(_bands.indexOf(qobject_cast<QWidget*>(band)));
    if (number < 0)
        return false;
    // With 40 rows, band 1 ends at 40, not 64; a band left without rows compares nothing.
    const int end = std::min(static_cast<int>(_items.size()), (number + 1) * BAND_ROWS);
    for (int i = number * BAND_ROWS; i < end; ++i) {
        const QLayoutItem* item = _items.at(i);
        // An empty item stands for an invalid size, as setGeometry records it, so hiding or
        // showing a row counts as a change.
        if ((item->isEmpty() ? QSize() : item->sizeHint()) != _asked.at(i))
            return true;
    }
    return false;
}

bool NoteListLayout::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::LayoutRequest) {
        if (_band_rows_changed(watched))
            invalidate();
    }
    return QLayout::eventFilter(watched, event);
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
    // With no row shown, the sum would otherwise lose one gap.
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
    // The cached sums survive too, so replace_widget_at clears them itself when they no longer
    // hold.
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
    for (int number = 0; number < _bands.size(); ++number) {
        // A band spans its rows and the gaps between them, from the top of its first row.
        const int first = number * BAND_ROWS;
        const int end = std::min(static_cast<int>(_items.size()), first + BAND_ROWS);
        const int top = y;
        int bottom = y;
        for (int i = first; i < end; ++i) {
            QLayoutItem* item = _items.at(i);
            if (item->isEmpty()) {
                // The last place stays recorded, as a hidden widget keeps its geometry.
                _asked[i] = QSize();
                continue;
            }
            const QSize asked = item->sizeHint();
            // With rows 30 high, a gap of 4 and no margins, band 1 starts at 1088 and its second
            // row lies at 34 within it. If a row in band 0 grows by 10, band 1 moves to 1098 while
            // its rows keep their places and are not touched.
            const QRect place(0, y - top, area.width(), asked.height());
            if (place != _placed.at(i)) {
                item->setGeometry(place);
                _placed[i] = place;
            }
            _asked[i] = asked;
            bottom = y + place.height();
            y = bottom + spacing();
        }
        const QRect band_place(area.left(), top, area.width(), bottom - top);
        if (_bands.at(number)->geometry() != band_place)
            _bands.at(number)->setGeometry(band_place);
    }
}
