#pragma once

#include <QColor>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "note_window/record_state.h"
#include "storage/json.h"

class CheckItem;
class NoteHost;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSizeGrip;
class QTextEdit;
class QVBoxLayout;

// One note: a frameless, rounded, coloured top-level window with a header strip (dot, title,
// bell, mode, copy and close buttons) above either a free text or a checklist.
class NoteWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr int HEADER_H = 38;

    // `data` nullptr or an empty object means a brand-new note, placed by the cascade rule.
    // `opacity` is kept exactly as given, a whole 1 as a whole number, and written back so.
    NoteWindow(NoteHost* app, const QString& color, const QString& text_color, const Json& opacity,
               const Json* data = nullptr);

    std::function<void()> on_change;
    std::function<void(NoteWindow*)> on_hide;

    Json to_dict() const;
    // Brings `state` up to what to_dict would read now, copying only the fields that differ,
    // and tells whether any did; see RecordState.
    bool update_record_state(RecordState& state) const;

    void fire_reminder();
    void _shake_note();
    // Where the note stands, and comes back to when a shake is over.
    QPoint resting_place() const { return _shake_origin.value_or(pos()); }

    QString title_text() const;
    const std::optional<QString>& reminder_text() const { return _reminder_dt; }
    // Only a stored true counts as fired; any other stored value is carried until a firing or
    // the dialog sets the flag.
    bool reminder_fired() const { return _reminder_fired.is_boolean() && _reminder_fired.get<bool>(); }
    // The mode's name; empty when the record held something other than text there.
    QString mode() const;
    // The opacity the window shows.
    double opacity() const;

    static QColor _blend(const QColor& c1, const QColor& c2, double t);

    void _changed();
    void _close_note();
    void _cascade_position();
    // A stored position may lie on a screen that is gone, in the gap between two monitors, or
    // where the window manager leaves only a sliver. When the part of the header that starts a
    // drag is not wholly on one screen, moves the note wholly into view beside the main window
    // and returns true; a note the user can grab stays where the user put it.
    bool _move_within_reach();
    // That part of the header in global coordinates: its full height over the card's left end.
    QRect _grab_area() const;

    // Text and checklist content. Each content's widgets are built when its mode first shows it,
    // or when something needs them before; building reports no change.
    void _build_text();
    void _build_checklist();
    void _toggle_mode();
    void _apply_mode(bool save = true);
    CheckItem* _add_item(const QString& text = QString(), bool checked = false, bool focus = true);
    void _remove_item(CheckItem* item);
    Json _get_checklist() const;
    // The free text as the record holds it.
    QString _content() const;
    void _show_header_menu(const QPoint& pos);
    // The menu that _show_header_menu runs, built fresh for each request.
    QMenu* _make_header_menu();
    void _copy_to_clipboard();

    // Reminders.
    void _open_reminder_dialog();
    void _update_bell();

    void _apply_style();

    NoteHost* app_ref = nullptr;
    QColor bg_color;
    QColor txt_color;
    // Both as the record held them, an empty text, null or even another type included: they
    // belong to the user's file, and only a missing one is made afresh.
    Json note_id;
    Json created;

    QWidget* _header = nullptr;
    QLabel* _dot = nullptr;
    QLineEdit* _title = nullptr;
    QPushButton* _bell_btn = nullptr;
    QPushButton* _mode_btn = nullptr;
    QPushButton* _share_btn = nullptr;
    QPushButton* _close_btn = nullptr;
    QWidget* _body = nullptr;
    QVBoxLayout* _bl = nullptr;
    // Each content's widgets exist from the first time the mode shows it; see _build_body.
    QTextEdit* _text = nullptr;
    QWidget* _cl_container = nullptr;
    QVBoxLayout* _cl_vbox = nullptr;
    // The checklist's rows in the layout's order. Every save reads every row of every note;
    // reaching them through the layout costs an item, a widget and a type check per row.
    QList<CheckItem*> _check_items;
    QPushButton* _add_btn = nullptr;
    QSizeGrip* _grip = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void _read_record(const Json& record);
    void _build_ui(const Json* record);
    QWidget* _build_header();
    QWidget* _build_body(const Json* record);
    void _add_saved_rows(const Json& record);
    // Appends a row, as loading does: no focus, no change report.
    CheckItem* _append_row(const QString& text, bool checked);
    void _shake_step(const QPoint& origin, int step);
    bool _shows_text() const;
    // Gives a row just added the keyboard focus, now and again a moment later.
    void _focus_new_row(CheckItem* item);
    // A press at `pos` (window coordinates) on the checklist's body outside a row's own
    // controls: the caret goes to the end of the row pressed beside, or of the last row, or
    // into a first row added for it.
    void _focus_checklist_end(const QPoint& pos);
    CheckItem* _row_at(const QPoint& pos) const;

    std::optional<QPoint> _drag_pos;
    // Held while a shake moves the note to and fro.
    std::optional<QPoint> _shake_origin;
    // "text" or "checklist", or whatever else the record held, which shows the checklist and is
    // written back as it was until the user switches the mode.
    Json _mode;
    std::optional<QString> _reminder_dt;
    Json _reminder_fired = false;
    Json _opacity;
    // Moves on with every change of the free text, from a counter shared by all notes, so
    // that no two windows ever show the same number.
    quint64 _text_revision;
    // The record's text exactly as it was read, until the first change of the free text. The
    // editor's own text is not the same: it keeps a carriage return, a line separator or a
    // paragraph separator only as a line break.
    std::optional<QString> _text_as_read;
    // The record's checklist rows, text and tick, while the checklist has not been shown.
    QList<std::pair<QString, bool>> _unbuilt_rows;
    // The row last added with the focus; its delayed focus step is the only one still wanted.
    QPointer<CheckItem> _row_to_focus;
};
