#pragma once

#include <QColor>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class NoteWindow;
class NoteListLayout;
class QLabel;
class QPushButton;
class QWidget;

// The rows of the main window's note list, one per note, kept in step with the notes.
//
// Every keystroke and every drag step of any note asks for the list again, so an update keeps
// each row whose note, place and shown state are unchanged and builds only the rows that
// differ; a keystroke in a note's text touches no row at all, and one in its title only that
// row's title. What a row shows is always read from its note at the moment of the update.
//
// A note can also be shown or hidden without a report of its own (the window manager's close,
// a hide from elsewhere in the program); such a note's row is marked, and the next update of
// any kind renews it, so the list never shows a closed note as shown.
class NoteRows {
public:
    using NoteAction = std::function<void(NoteWindow*)>;

    // Rows go into `list`; a click on a row's ↗ or – calls `on_focus` or `on_delete` with that
    // row's note. The rows follow `home` in the Tab order, and `home` takes the keyboard focus
    // when the row that held it goes away.
    NoteRows(NoteListLayout* list, QWidget* home, NoteAction on_focus, NoteAction on_delete);
    ~NoteRows();

    // Makes the rows show `notes`, in that order.
    void update(const QList<NoteWindow*>& notes);

    // The same after `changed` reported a change of its own (a keystroke, a drag step): when
    // `notes` are the notes of the last update, only that note's row and the rows of notes
    // shown or hidden since are compared and, where they differ, renewed.
    void update_after_change(const QList<NoteWindow*>& notes, const NoteWindow* changed);

    // The note whose ↗ and – the row at `index` acts on; null once that note is gone.
    NoteWindow* note_at(int index) const { return _rows.at(index).note; }

private:
    class ShownWatch;

    // What one row shows, read from its note when the row was built.
    struct Row {
        QPointer<NoteWindow> note;
        QWidget* widget = nullptr;
        QLabel* title_label = nullptr;
        QLabel* dot = nullptr;
        // The "hidden" badge beside the title; null while the note is shown.
        QLabel* badge = nullptr;
        QPushButton* focus_button = nullptr;
        QPushButton* delete_button = nullptr;
        bool visible = false;
        QColor color;
        QString title;
    };

    static bool _shows(const Row& row, const NoteWindow* note);
    Row _build_row(NoteWindow* note, QWidget* parent) const;
    void _insert_row(int index, NoteWindow* note);
    void _renew_row(int index, NoteWindow* note);
    void _replace_row(int index, NoteWindow* note);
    // Turns the row's look to that of a shown or of a hidden note.
    void _show_visibility(Row& row, bool visible);
    void _drop_row(int index);
    void _let_go(QWidget* row, const QWidget* replacement);
    void _renew_if_changed(int index);
    // Puts the buttons of the row at `index` right after those of the row before it.
    void _order_tabs(int index);

    NoteListLayout* _list;
    QWidget* _home;
    NoteAction _on_focus;
    NoteAction _on_delete;
    std::vector<Row> _rows;
    // The notes of the last update, in their order. Held as a copy of the caller's list, so an
    // unchanged list compares equal by its shared data alone, without a walk over the notes.
    QList<NoteWindow*> _listed;
    // The notes shown or hidden since the last update; compared by address only, never
    // followed, as one may be on its way out.
    QSet<const QObject*> _marked;
    std::unique_ptr<ShownWatch> _watch;
};
