#include "app/wispen_app.h"

#include "app/app_icon.h"
#include "app/display_platform.h"
#include "app/kept_file_notice.h"
#include "app/note_record_values.h"
#include "dialogs/bring_forward.h"
#include "dialogs/modal.h"
#include "dialogs/new_note_dialog.h"
#include "dialogs/theme.h"
#include "main_window/main_window.h"
#include "note_window/note_colours.h"
#include "note_window/note_window.h"
#include "platform/platform.h"
#include "storage/diagnostic.h"

#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QShortcut>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace {

QString build_tray_menu_style() {
    QString sheet;
    sheet += style_rule(QStringLiteral("QMenu"), {{"background", MENU_BG},
                                                  {"border", QStringLiteral("1px solid ") + veil(0.12)},
                                                  {"border-radius", "10px"},
                                                  {"padding", "6px 4px"},
                                                  {"font-family", FONT_UI},
                                                  {"font-size", "13px"},
                                                  {"color", TEXT_MAIN}});
    sheet += style_rule(QStringLiteral("QMenu::item"),
                        {{"padding", "7px 18px"}, {"border-radius", "6px"}, {"margin", "1px 4px"}});
    sheet += style_rule(QStringLiteral("QMenu::item:selected"),
                        {{"background", accent_at(0.35)}, {"color", WHITE_SHORT}});
    sheet += style_rule(QStringLiteral("QMenu::separator"),
                        {{"height", "1px"}, {"background", veil(0.08)}, {"margin", "4px 10px"}});
    return sheet;
}

// Only a record that names `visible` with a false value hides its note; a missing field means
// the note was shown.
bool _record_says_hidden(const Json* record) {
    if (!record)
        return false;
    const auto visible = record->find("visible");
    return visible != record->end() && !counts_as_true(*visible);
}

// Gives a note back callbacks that do nothing, as it had before the controller took it.
void _silence(NoteWindow* note) {
    note->on_change = [] {};
    note->on_hide = [](NoteWindow*) {};
}

} // namespace

const QString TRAY_MENU_STYLE = build_tray_menu_style();

void _set_appid() {
    platform::set_app_user_model_id(APP_USER_MODEL_ID);
}

WispenApp::WispenApp() {
    _set_appid();
    _icon = _make_icon();
    main_win = std::make_unique<MainWindow>(this);
    main_win->show();
    _add_new_note_shortcut();
    _build_tray();
    _setup_autosave();
    _setup_session_end();
    _setup_reminder_check();
    _load_saved_notes();
    _restore_backup_location();
    _announce_kept_files();
}

WispenApp::~WispenApp() {
    on_display_lost({});
    // Notes are top-level windows without a parent; they belong to this controller alone.
    const QList<NoteWindow*> owned = notes;
    notes.clear();
    for (NoteWindow* note : owned) {
        _silence(note);
        delete note;
    }
    delete tray;
    tray = nullptr;
}

QWidget* WispenApp::main_window() const {
    return main_win.get();
}

QSet<QPoint> WispenApp::note_places() const {
    QSet<QPoint> places;
    places.reserve(notes.size());
    for (const NoteWindow* note : notes)
        places.insert(note->resting_place());
    return places;
}

QIcon WispenApp::_make_icon() {
    return QIcon(app_icon_pixmap(APP_ICON_GRID));
}

QString WispenApp::_text_for(const QString& bg_hex) {
    return text_colour_for(bg_hex);
}

void WispenApp::_add_new_note_shortcut() {
    // Owned by the main window, so it works only while that window is shown and not blocked by
    // a modal dialog.
    auto* shortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+N")), main_win.get());
    shortcut->setContext(Qt::ApplicationShortcut);
    connect(shortcut, &QShortcut::activated, this, &WispenApp::new_note_dialog);
}

void WispenApp::_build_tray() {
    tray = new QSystemTrayIcon(_icon, this);
    tray->setToolTip(QStringLiteral("Wispen"));
    connect(tray, &QSystemTrayIcon::activated, this, &WispenApp::_tray_activated);

    _tray_menu = std::make_unique<QMenu>();
    _tray_menu->setStyleSheet(TRAY_MENU_STYLE);
    _tray_menu->addAction(QStringLiteral("\uFF0B  New Wisp"), this, &WispenApp::new_note_dialog);
    _tray_menu->addSeparator();
    _tray_menu->addAction(QStringLiteral("Open Wispen"), this, &WispenApp::_show_main);
    _tray_menu->addAction(QStringLiteral("Show All Notes"), this, &WispenApp::show_all);
    _tray_menu->addAction(QStringLiteral("Hide All Notes"), this, &WispenApp::hide_all);
    _tray_menu->addSeparator();
    _tray_menu->addAction(QStringLiteral("\u2699  Settings"), this, &WispenApp::open_settings);
    _tray_menu->addSeparator();
    _tray_menu->addAction(QStringLiteral("Quit"), this, &WispenApp::_quit);
    tray->setContextMenu(_tray_menu.get());

    tray_message = [this](const QString& title, const QString& text, int duration_ms) {
        tray->showMessage(title, text, QSystemTrayIcon::Information, duration_ms);
    };
    _tray_kind_watch =
        std::make_unique<platform::TrayKindWatch>([this](platform::TrayKind kind) { tray_kind = kind; });
    tray_kind = _tray_kind_watch->kind();
    tray->show();
}

void WispenApp::_tray_activated(QSystemTrayIcon::ActivationReason reason) {
    // A single click in a classic tray is too easily made on the way to something else; a tray
    // on the session bus knows no double click, and its host sends the user's deliberate click
    // as the icon's activation.
    const bool opens = reason == QSystemTrayIcon::DoubleClick ||
                       (reason == QSystemTrayIcon::Trigger && tray_kind == platform::TrayKind::dbus);
    if (opens)
        _show_main();
}

void WispenApp::_show_main() {
    bring_forward(main_win.get());
}

void WispenApp::_show_tray_message(const QString& title, const QString& text, int duration_ms) {
    if (tray_message)
        tray_message(title, text, duration_ms);
}

void WispenApp::_announce_kept_files() {
    // A tray user sees every note gone and nothing else; the diagnostic lines reach nobody.
    QList<KeptFile> kept = storage.take_kept_files();
    kept += _sync_kept;
    _sync_kept.clear();
    const QString text = kept_files_notice(kept);
    if (text.isEmpty())
        return;
    // Shown once the event loop runs, when start-up is over and the tray icon is in its place.
    QTimer::singleShot(
        0, this, [this, text] { _show_tray_message(QStringLiteral("Wispen"), text, KEPT_FILE_MESSAGE_MS); });
}

void WispenApp::_quit() {
    _save_before_ending();
    // Ending the process now would leave what the file could not take elsewhere, or nowhere;
    // a full disk or a folder put right lets the next Quit save it.
    if (_notes_unsaved && !_quit_anyway())
        return;
    // Status 0 would say that all went well, while the notes are lost or wait where a log-out
    // or a restart may take them.
    _end_loop(_notes_unsaved && !_notes_kept_lasting ? EXIT_FAILURE : 0);
}

void WispenApp::_end_loop(int status) {
    tray->hide();
    // QApplication::quit() would first ask every window to close and give up at the first that
    // refuses. The main window always refuses (closing it only hides it), so whether the
    // program ended would depend on the order Qt happens to visit the windows in. The notes
    // are saved already; ending the loop directly always ends the program.
    QCoreApplication::exit(status);
}

void WispenApp::new_note_dialog() {
    NewNoteDialog dialog;
    if (run_modal(dialog) != QDialog::Accepted)
        return;
    const auto [color, opacity] = dialog.get_values();
    _create_note(color, opacity);
}

NoteWindow* WispenApp::_create_note(const QString& color, const Json& opacity, const Json* data) {
    NoteWindow* note = _make_note(color, opacity, data);
    notes.append(note);
    if (!_loading_notes)
        main_win->refresh_note_list(notes);
    return note;
}

NoteWindow* WispenApp::_make_note(const QString& color, const Json& opacity, const Json* data,
                                  bool take_keyboard) {
    const QString background = color.isEmpty() ? QString::fromLatin1(DEFAULT_COLOR) : color;
    // An empty record stands for a brand-new note; only a real record says where and how.
    const Json* record = (data && data->is_object() && !data->empty()) ? data : nullptr;
    auto* note = new NoteWindow(this, background, _text_for(background), opacity, record);
    // The toolkit reads this once, when the window is made at its first show.
    note->setAttribute(Qt::WA_ShowWithoutActivating, !take_keyboard);
    _listen_to(note);
    if (_record_says_hidden(record))
        note->hide();
    else
        note->show();
    return note;
}

NoteWindow* WispenApp::_make_note_from_record(const Json& record) {
    return _make_note(record_color(record, QString::fromLatin1(DEFAULT_COLOR)),
                      record_opacity(record, Json(DEFAULT_OPACITY)), &record, false);
}

bool WispenApp::_create_note_from_record(const Json& record) {
    if (!record.is_object())
        return false;
    _create_note(record_color(record, QString::fromLatin1(DEFAULT_COLOR)),
                 record_opacity(record, Json(DEFAULT_OPACITY)), &record);
    return true;
}

void WispenApp::_on_note_hidden(NoteWindow*) {
    main_win->refresh_note_list(notes);
    _schedule_save();
}

void WispenApp::_listen_to(NoteWindow* note) {
    note->on_change = [this, note] { _on_note_changed(note); };
    note->on_hide = [this](NoteWindow* hidden) { _on_note_hidden(hidden); };
}

void WispenApp::_on_note_changed(const NoteWindow* note) {
    main_win->refresh_note_row(notes, note);
    _schedule_save();
}

void WispenApp::_remove_note(NoteWindow* note) {
    // A note that is no longer listed has already been hidden and handed to deferred deletion
    // by an earlier request; acting again would delete it twice.
    if (!notes.contains(note))
        return;
    // "–" acts at once and asks nothing, so the record is kept before the note goes. A record
    // that cannot be kept is reported by the writer; the user still gets the removal asked for.
    storage.keep_removed_record(_record_cache.record_text(note));
    notes.removeOne(note);
    _retire(note);
    main_win->refresh_note_list(notes);
    _schedule_save();
}

void WispenApp::_retire(NoteWindow* note) {
    // A note that left the list must not report into it, for instance from a pending shake or
    // edit before its deletion runs.
    _silence(note);
    note->hide();
    note->deleteLater();
}

void WispenApp::_restore_removed_note() {
    std::optional<Json> record = storage.newest_removed_record();
    if (!record)
        return;
    const Json taken = *record;
    // A listed note with the same id and the same record is the removed note itself, already
    // back; another note under that id must not make the removed one vanish.
    if (const NoteWindow* listed = _note_with_id_of(*record)) {
        if (!written_alike(listed->to_dict(), *record)) {
            (*record)["id"] = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
            _create_note_from_record(*record);
        }
    } else {
        _create_note_from_record(*record);
        // Another computer that took the removal must now take the note back.
        if (const std::string id = note_merge::id_of(*record); !id.empty())
            _sync_folder_files().came_back(id);
    }
    // The record leaves the file of removed notes only once the notes file holds its note, so
    // that some file on disk holds it at every moment.
    _do_save();
    if (!_notes_unsaved)
        storage.drop_removed_record(taken);
}

const NoteWindow* WispenApp::_note_with_id_of(const Json& record) const {
    // Only a real identifier names a note; a record without one is a note of its own.
    const auto id = record.find("id");
    if (id == record.end() || !id->is_string())
        return nullptr;
    const auto found = std::find_if(notes.begin(), notes.end(),
                                    [&](const NoteWindow* note) { return note->note_id == *id; });
    return found == notes.end() ? nullptr : *found;
}

void WispenApp::show_all() {
    bool moved = false;
    for (NoteWindow* note : notes) {
        // Showing a note nobody can reach shows nothing; the new place is kept as after a drag.
        moved |= note->_move_within_reach();
        note->show();
        note->raise();
    }
    main_win->refresh_note_list(notes);
    if (moved)
        _schedule_save();
}

void WispenApp::hide_all() {
    for (NoteWindow* note : notes)
        note->hide();
    main_win->refresh_note_list(notes);
}

void WispenApp::_create_notes_from(const Json& records, const QString& source) {
    // Before the event loop runs nobody sees the list between two notes, and building it once
    // per note grows with the square of their number: minutes for a thousand notes, with every
    // thrown-away row alive until start-up ends. So the list is built once, for all of them.
    _loading_notes = true;
    int position = 0;
    for (const Json& record : records) {
        ++position;
        // Anything but an object cannot describe a note. Skipping it loses nothing that could
        // be shown, and the notes after it still load.
        if (!_create_note_from_record(record))
            write_diagnostic(
                QStringLiteral("App"),
                QStringLiteral("Skipped %1 note %2: not a note record").arg(source).arg(position));
    }
    _loading_notes = false;
    main_win->refresh_note_list(notes);
}
