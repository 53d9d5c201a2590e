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
class NoteListLayout : public QLayout {
public:
    explicit NoteListLayout(QWidget* parent = nullptr);
    ~NoteListLayout() override;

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

private:
    QSize _total(QSize (QLayoutItem::*size_of)() const) const;

    QList<QLayoutItem*> _items;
    // Where each row was last put, in the order of _items.
    QList<QRect> _placed;
    // The sums over all rows, asked for several times in each layout pass; made again only
    // after a row changed.
    mutable std::optional<QSize> _hint;
    mutable std::optional<QSize> _minimum;
    // Set while a row is shown at the place of the row it replaces, or a row that left is
    // hidden: showing or hiding a widget asks its parent's layout to run again, which would ask
    // every row for its size.
    bool _quiet = false;
};
