/*
 * Lays out the main window from top to bottom and turns clicks into calls on the `MainWindowHost`
 * it is given. The window keeps no list of notes: the host's list comes in through the two refresh
 * methods, which rewrite the count label and pass the list on to `NoteRows`. Clicks on a row come
 * back through two callbacks, one handled here and one sent straight to the host. The look comes
 * from a single style sheet whose rules find their widgets by object name. Closing the window only
 * hides it.
 */
#include "main_window/main_window.h"

#include "main_window/main_window_host.h"
#include "main_window/note_list_layout.h"
#include "main_window/note_rows.h"
#include "dialogs/bring_forward.h"
#include "dialogs/theme.h"
#include "note_window/note_window.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

// Runs during static initialisation, so it may use the character arrays of theme.h but not a
// `QString` constant from another file, which might not be built yet. An object name and its
// selector must match letter for letter: Qt reports no mismatch, the widget just falls back to the
// general rule.
QString build_main_style() {
    const QString ui_font = QString::fromLatin1(FONT_UI);
    const QString white_short = QString::fromLatin1(WHITE_SHORT);
    const QString accent_light = QString::fromLatin1(ACCENT_LIGHT);
    QString sheet;
    // Matches every widget below the one that carries the sheet, subclasses of QWidget included.
    // That is why the scroll area and its content are made transparent further down; rules with an
    // object name are more specific and win over this one.
    sheet += style_rule(QStringLiteral("QWidget"),
                        {{"background", WINDOW_BG}, {"font-family", ui_font}, {"color", TEXT_MAIN}});
    sheet += style_rule(QStringLiteral("QLabel#app_title"),
                        {{"font-size", "18px"}, {"font-weight", "700"}, {"color", TEXT_BRIGHT}});
    sheet += style_rule(QStringLiteral("QLabel#sub"), {{"font-size", "12px"}, {"color", text_muted(0.45)}});
    sheet += style_rule(QStringLiteral("QLabel#ver_lbl"),
                        {{"font-size", "10px"}, {"color", text_muted(0.22)}, {"letter-spacing", "0.5px"}});
    sheet += style_rule(QStringLiteral("QLabel#section_lbl"), {{"font-size", "10px"},
                                                               {"font-weight", "600"},
                                                               {"letter-spacing", "1.5px"},
                                                               {"color", text_muted(0.4)}});
    sheet += style_rule(QStringLiteral("QPushButton#new_btn"), {{"background", ACCENT},
                                                                {"border", "none"},
                                                                {"border-radius", "12px"},
                                                                {"color", white_short},
                                                                {"font-size", "14px"},
                                                                {"font-weight", "600"},
                                                                {"padding", "12px 0"}});
    sheet += style_rule(QStringLiteral("QPushButton#new_btn:hover"), {{"background", ACCENT_HOVER}});
    // Must stay after the hover rule. A button pressed with the mouse is hovered as well, both
    // rules are equally specific, and then the later one wins.
    sheet += style_rule(QStringLiteral("QPushButton#new_btn:pressed"), {{"background", ACCENT_PRESSED}});
    // Shared by all the icon buttons. The helpers write out full colours: `veil(0.06)` becomes
    // "rgba(255,255,255,0.06)".
    sheet += style_rule(QStringLiteral("QPushButton#icon_btn"),
                        {{"background", veil(0.06)},
                         {"border", QStringLiteral("1px solid ") + veil(0.1)},
                         {"border-radius", "8px"},
                         {"color", text_muted(0.65)},
                         {"font-size", "17px"}});
    // Sets the border colour alone, so the width and line style of the base rule stay and the
    // button does not change size under the pointer.
    sheet += style_rule(
        QStringLiteral("QPushButton#icon_btn:hover"),
        {{"background", accent_at(0.22)}, {"border-color", accent_at(0.45)}, {"color", accent_light}});
    sheet += style_rule(QStringLiteral("QPushButton#icon_btn:pressed"), {{"background", accent_at(0.35)}});
    sheet += style_rule(QStringLiteral("QFrame#divider"), {{"color", veil(0.08)}});
    sheet += style_rule(QStringLiteral("QScrollArea#notes_scroll"),
                        {{"background", "transparent"}, {"border", "none"}});
    // Two child steps, because the scroll area puts its viewport between itself and the content
    // widget.
    sheet += style_rule(QStringLiteral("QScrollArea#notes_scroll > QWidget > QWidget"),
                        {{"background", "transparent"}});
    sheet +=
        style_rule(QStringLiteral("QScrollBar:vertical"),
                   {{"background", veil(0.04)}, {"width", "5px"}, {"border-radius", "3px"}, {"margin", "0"}});
    // The minimum height keeps the handle large enough to grab when the list is very long.
    sheet += style_rule(QStringLiteral("QScrollBar::handle:vertical"),
                        {{"background", accent_at(0.45)}, {"border-radius", "3px"}, {"min-height", "24px"}});
    sheet +=
        style_rule(QStringLiteral("QScrollBar::handle:vertical:hover"), {{"background", accent_at(0.7)}});
    // Zero height takes away the arrow buttons at both ends of the scroll bar.
    sheet += style_rule(QStringLiteral("QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical"),
                        {{"height", "0"}});
    sheet += style_rule(QStringLiteral("QWidget#scroll_inner"), {{"background", "transparent"}});
    sheet += style_rule(QStringLiteral("QWidget#note_row"),
                        {{"background", veil(0.04)}, {"border-radius", "8px"}});
    sheet += style_rule(QStringLiteral("QWidget#note_row:hover"), {{"background", veil(0.08)}});
    sheet += style_rule(QStringLiteral("QLabel#note_lbl"), {{"font-size", "13px"}, {"color", TEXT_SOFT}});
    sheet += style_rule(QStringLiteral("QLabel#note_lbl_dim"),
                        {{"font-size", "13px"}, {"color", text_dim(0.38)}, {"font-style", "italic"}});
    sheet += style_rule(QStringLiteral("QLabel#hidden_badge"),
                        {{"font-size", "9px"},
                         {"font-weight", "600"},
                         {"letter-spacing", "0.8px"},
                         {"color", BADGE_TEXT},
                         {"background", accent_at(0.12)},
                         {"border", QStringLiteral("1px solid ") + accent_at(0.22)},
                         {"border-radius", "4px"},
                         {"padding", "1px 5px"}});
    sheet += style_rule(QStringLiteral("QPushButton#focus_btn"), {{"background", "transparent"},
                                                                  {"border", "none"},
                                                                  {"color", text_muted(0.4)},
                                                                  {"font-size", "14px"}});
    sheet += style_rule(QStringLiteral("QPushButton#focus_btn:hover"), {{"color", accent_light}});
    sheet += style_rule(QStringLiteral("QPushButton#delete_btn"), {{"background", "transparent"},
                                                                   {"border", "none"},
                                                                   {"color", text_muted(0.22)},
                                                                   {"font-size", "13px"}});
    sheet += style_rule(QStringLiteral("QPushButton#delete_btn:hover"), {{"color", danger(0.8)}});
    return sheet;
}

// The divider has no parent yet; adding it to the layout gives it one, and with it an owner.
QFrame* make_divider() {
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setObjectName(QStringLiteral("divider"));
    return divider;
}

} // namespace

// Built once, before `main()` runs. A static initialiser in another file cannot rely on it being
// filled already.
const QString MAIN_STYLE = build_main_style();

// The symbol is a text character drawn by the font at the size the `icon_btn` rule sets, not an
// image. The button has no parent until the caller adds it to a layout.
QPushButton* _make_svg_icon(const QString& symbol, int size) {
    auto* button = new QPushButton(symbol);
    button->setObjectName(QStringLiteral("icon_btn"));
    button->setFixedSize(size, size);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// The host is stored first because `_build_content()` already asks it for the icon. The pointer is
// used unchecked here and in later clicks, so it must not be null and must stay valid as long as
// the window can be used.
MainWindow::MainWindow(MainWindowHost* app) : app_ref(app) {
    setWindowTitle(QStringLiteral("Wispen"));
    setWindowIcon(app_ref->app_icon());
    // The same as the starting size, so the window can be enlarged but never made smaller than it
    // opens.
    setMinimumSize(320, 480);
    resize(320, 480);
    _build_content();
    _add_undo_shortcut();
}

// Defined where `NoteRows` is a complete type, which deleting `_rows` requires. Members go before
// the base class, so `_rows` is gone before Qt deletes the layout and scroll area it was given.
MainWindow::~MainWindow() = default;

void MainWindow::_build_content() {
    auto* central = new QWidget;
    // Set on the central widget, not on the window, so a dialog with the window as its parent does
    // not inherit the general QWidget rule.
    central->setStyleSheet(MAIN_STYLE);
    setCentralWidget(central);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(24, 24, 24, 20);
    // No automatic spacing: each vertical gap is an `addSpacing()` call between its neighbours.
    layout->setSpacing(0);

    auto* header = new QHBoxLayout;
    auto* icon_label = new QLabel;
    icon_label->setPixmap(app_ref->app_icon().pixmap(32, 32));
    header->addWidget(icon_label);
    header->addSpacing(10);
    auto* title = new QLabel(QStringLiteral("Wispen"));
    title->setObjectName(QStringLiteral("app_title"));
    header->addWidget(title);
    header->addStretch();
    layout->addLayout(header);

    layout->addSpacing(6);
    auto* tagline = new QLabel(QStringLiteral("Your notes wisp like a bee on the desktop"));
    tagline->setObjectName(QStringLiteral("sub"));
    layout->addWidget(tagline);

    layout->addSpacing(4);
    auto* version = new QLabel(QStringLiteral("v") + APP_VERSION);
    version->setObjectName(QStringLiteral("ver_lbl"));
    layout->addWidget(version);

    layout->addSpacing(20);
    // The key in the label is plain text and binds nothing by itself.
    auto* new_btn = new QPushButton(QStringLiteral("\uFF0B  New Wisp    Ctrl+N"));
    new_btn->setObjectName(QStringLiteral("new_btn"));
    new_btn->setCursor(Qt::PointingHandCursor);
    // A screen reader would spell out the full-width plus and read the key as part of the name.
    new_btn->setAccessibleName(QStringLiteral("New Wisp"));
    new_btn->setAccessibleDescription(QStringLiteral("Ctrl+N"));
    connect(new_btn, &QPushButton::clicked, this, [this] { app_ref->new_note_dialog(); });
    layout->addWidget(new_btn);

    layout->addSpacing(20);
    layout->addWidget(make_divider());
    layout->addSpacing(16);

    // Kept as a member because both refresh methods rewrite it. They repeat this wording, so a
    // change here has to be made there too.
    _notes_label = new QLabel(QStringLiteral("WISPS  (0)"));
    _notes_label->setObjectName(QStringLiteral("section_lbl"));
    layout->addWidget(_notes_label);
    layout->addSpacing(10);

    _scroll = new QScrollArea;
    _scroll->setObjectName(QStringLiteral("notes_scroll"));
    _scroll->setAccessibleName(QStringLiteral("Notes"));
    // Lets the content follow the width of the viewport, which matters because there is no
    // horizontal scroll bar to reach anything wider.
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _scroll_content = new QWidget;
    _scroll_content->setObjectName(QStringLiteral("scroll_inner"));
    _notes_list = new NoteListLayout(_scroll_content);
    _notes_list->setSpacing(6);
    // The right margin keeps the rows a little clear of the vertical scroll bar.
    _notes_list->setContentsMargins(0, 0, 4, 0);
    _notes_list->setAlignment(Qt::AlignTop);
    // Qt expects the content widget to have its layout before it is handed over. The scroll area
    // owns the widget from here on.
    _scroll->setWidget(_scroll_content);
    // Comes after the layout and the scroll area because it takes both. Focusing goes through this
    // window, which has to refresh the list afterwards, while removing goes directly to the host.
    // Both callbacks capture `this`, which is sound because the window owns `_rows`.
    _rows = std::make_unique<NoteRows>(
        _notes_list, _scroll, [this](NoteWindow* note) { _focus_note(note); },
        [this](NoteWindow* note) { app_ref->_remove_note(note); });
    // The only stretch factor in the vertical layout, so all extra height goes to the list.
    layout->addWidget(_scroll, 1);

    layout->addSpacing(12);
    layout->addWidget(make_divider());
    layout->addSpacing(12);

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(8);
    QPushButton* settings_btn = _make_svg_icon(QStringLiteral("\u2699"));
    settings_btn->setToolTip(QStringLiteral("Settings"));
    // Each icon button is named in words: a screen reader would otherwise read out its symbol.
    settings_btn->setAccessibleName(QStringLiteral("Settings"));
    connect(settings_btn, &QPushButton::clicked, this, [this] { app_ref->open_settings(); });
    QPushButton* sync_btn = _make_svg_icon(QStringLiteral("\u21BB"));
    sync_btn->setToolTip(QStringLiteral("Force sync \u2014 save & sync notes now"));
    sync_btn->setAccessibleName(QStringLiteral("Force sync"));
    sync_btn->setAccessibleDescription(QStringLiteral("Save and sync notes now"));
    connect(sync_btn, &QPushButton::clicked, this, [this] { app_ref->force_sync(); });
    QPushButton* hide_btn = _make_svg_icon(QStringLiteral("\u229F"));
    hide_btn->setToolTip(QStringLiteral("Hide all notes"));
    hide_btn->setAccessibleName(QStringLiteral("Hide all notes"));
    connect(hide_btn, &QPushButton::clicked, this, [this] { app_ref->hide_all(); });
    QPushButton* show_btn = _make_svg_icon(QStringLiteral("\u229E"));
    show_btn->setToolTip(QStringLiteral("Show all notes"));
    show_btn->setAccessibleName(QStringLiteral("Show all notes"));
    connect(show_btn, &QPushButton::clicked, this, [this] { app_ref->show_all(); });
    bottom->addWidget(settings_btn);
    bottom->addWidget(sync_btn);
    // Pushes the two buttons added before it to the left edge and the two after it to the right.
    bottom->addStretch();
    bottom->addWidget(hide_btn);
    bottom->addWidget(show_btn);
    layout->addLayout(bottom);
}

void MainWindow::_add_undo_shortcut() {
    // Bound to this window alone: in a note, Ctrl+Z undoes typing and must never bring back a
    // removed note.
    auto* undo = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Z")), this);
    // Works whichever widget of this window has the focus, a button or the list alike.
    undo->setContext(Qt::WindowShortcut);
    connect(undo, &QShortcut::activated, this, [this] {
        app_ref->_restore_removed_note();
        // The note that came back may have taken the keyboard; it stays here, so that Ctrl+Z
        // again brings back the note removed before it.
        activateWindow();
    });
}

// The count and the rows come from the same list, so they agree: three notes give "WISPS  (3)", an
// empty list "WISPS  (0)".
void MainWindow::refresh_note_list(const QList<NoteWindow*>& notes) {
    _notes_label->setText(QStringLiteral("WISPS  (%1)").arg(notes.size()));
    _rows->update(notes);
}

// `notes` must be the whole list even though one note changed, since the count is taken from it.
// `changed` is only passed on to `NoteRows`.
void MainWindow::refresh_note_row(const QList<NoteWindow*>& notes, const NoteWindow* changed) {
    _notes_label->setText(QStringLiteral("WISPS  (%1)").arg(notes.size()));
    _rows->update_after_change(notes, changed);
}

// Moves the note before bringing it forward, so that it comes up where it can be reached. The
// result of the move is kept because `_changed()` is called only for a note that really moved.
void MainWindow::_focus_note(NoteWindow* note) {
    const bool moved = note->_move_within_reach();
    bring_forward(note);
    // A note brought back from a screen that is gone keeps its new place, as after a drag.
    if (moved)
        note->_changed();
    // Asks the host for the list afresh, after the steps above, as the window has no copy of its
    // own.
    refresh_note_list(app_ref->listed_notes());
}

// Ignoring the event calls off the close itself, so the window and its rows live on and can still
// be refreshed while hidden. The tray message is requested at each close, not just the first.
void MainWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    hide();
    app_ref->_show_tray_message(
        QStringLiteral("Wispen is still running"),
        QStringLiteral(
            "Find it in the system tray (bottom-right). Right-click the icon to quit or manage notes."),
        4000);
}
