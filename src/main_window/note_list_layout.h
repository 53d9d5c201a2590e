#pragma once

#include <QLayout>
#include <QList>
#include <QRect>

#include <optional>

// The main window's column of note rows: each row at its preferred height, the full width,
// packed at the top with a fixed gap.
//
// A vertical box layout recomputes and re-applies the geometry of every row whenever any row
// asks for a new size, which made a keystroke in a title cost more with every note. Here a
// row whose place did not change is not touched again, so the cost of an update stays with
// the rows that really moved.
//
// The rows are not children of the list's widget but of bands, plain widgets of BAND_ROWS
// consecutive rows each. Qt paints a widget by going through its children one by one, and after
// a child was shown or hidden it goes through all of them again to learn what they cover; with
// every row a child of one widget, replacing one row cost a walk over a thousand. A row is made
// inside the band it belongs to (`band_for`), so it takes the window's style sheet only once.
// A row leaves the list through `takeAt` or `removeWidget` only: the list's own widget, which
// Qt would tell of a child deleted, is not a row's parent.
class NoteListLayout : public QLayout {
public:
    static constexpr int BAND_ROWS = 32;

    explicit NoteListLayout(QWidget* parent = nullptr);
    ~NoteListLayout() override;

    // The widget that a row put at `index` is to be made in.
    QWidget* band_for(int index);

    void insertWidget(int index, QWidget* widget);
    // Puts `widget`, shown, where the row at `index` is, at that row's place; the row that was
    // there leaves the layout (but not its parent). When the new row is as tall as the old one,
    // nothing else moves and the list is not laid out again.
    void replace_widget_at(int index, QWidget* widget);
    // Hides a row that has left the list. Qt lays a parent's layout out again whenever any of
    // its children is hidden, which would ask every row for its size for nothing.
    void hide_left_row(QWidget* widget);

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override;
    void setGeometry(const QRect& rect) override;
    void invalidate() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QSize _total(QSize (QLayoutItem::*size_of)() const) const;
    // Moves the rows from `index` on into the bands their places name, after rows were put in
    // or taken out before them.
    void _settle_bands(int index);
    // Gives `widget` the band of the row at `index`; whether it had to move.
    bool _move_into_band(QWidget* widget, int index);
    bool _band_rows_changed(QObject* band) const;

    QList<QLayoutItem*> _items;
    // Where each row was last put, in its band, in the order of _items; an invalid rect for a
    // row not placed since it came into its band.
    QList<QRect> _placed;
    // What each row asked for when it was last placed: a band's rows tell of a new size only
    // to the band, which has no layout of its own.
    QList<QSize> _asked;
    QList<QWidget*> _bands;
    // The sums over all rows, asked for several times in each layout pass; made again only
    // after a row changed.
    mutable std::optional<QSize> _hint;
    mutable std::optional<QSize> _minimum;
    // Set while a row is shown at the place of the row it replaces, or a row that left is
    // hidden: showing or hiding a widget asks its parent's layout to run again, which would ask
    // every row for its size.
    bool _quiet = false;
};
