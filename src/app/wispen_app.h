#pragma once

#include "app/record_cache.h"
#include "main_window/main_window_host.h"
#include "note_window/note_host.h"
#include "note_window/record_fields.h"
#include "platform/platform.h"
#include "storage/storage.h"
#include "storage/timestamp.h"
#include "sync/note_merge.h"
#include "sync/sync_folder.h"

#include <QHash>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QSystemTrayIcon>

#include <functional>
#include <memory>
#include <set>
#include <string>

class MainWindow;
class NoteWindow;
class QMenu;
class QTimer;

// The task-bar identity the program's windows are grouped under.
inline constexpr char APP_USER_MODEL_ID[] = "org.wispen.Wispen";

// Gives the process its own task-bar identity, before any window exists.
void _set_appid();

extern const QString TRAY_MENU_STYLE;

// The application controller: owns every note window, the main window, the tray icon and the
// timers, and decides when the notes reach the disk.
class WispenApp : public QObject, public NoteHost, public MainWindowHost {
    Q_OBJECT

public:
    static constexpr char DEFAULT_COLOR[] = "#3d2e6e";
    static constexpr double DEFAULT_OPACITY = record_fields::DEFAULT_OPACITY;
    static constexpr int SAVE_DELAY_MS = 2000;
    static constexpr int REMINDER_CHECK_MS = 5000;
    static constexpr int KEPT_FILE_MESSAGE_MS = 15000;
    static constexpr int SAVE_FAILURE_MESSAGE_MS = 15000;
    static inline const QString SYNC_FILE = QStringLiteral("wispen.json");

    // Builds the whole application; returns with the saved notes on screen.
    WispenApp();
    ~WispenApp() override;

    QIcon note_icon() const override { return _icon; }
    int note_count() const override { return static_cast<int>(notes.size()); }
    QWidget* main_window() const override;
    QSet<QPoint> note_places() const override;
    QIcon app_icon() const override { return _icon; }
    const QList<NoteWindow*>& listed_notes() const override { return notes; }

    static QIcon _make_icon();
    static QString _text_for(const QString& bg_hex);

    // Notes.
    void new_note_dialog() override;
    // `opacity` as the record or the dialog gives it; the note writes it back in the same form.
    NoteWindow* _create_note(const QString& color = QString(), const Json& opacity = DEFAULT_OPACITY,
                             const Json* data = nullptr);
    // The same note window, not yet listed. One that does not `take_keyboard` shows without
    // becoming the active window.
    NoteWindow* _make_note(const QString& color, const Json& opacity, const Json* data,
                           bool take_keyboard = true);
    // A note that the merge brings in: the user may be typing in another window meanwhile, and
    // the keys must go on landing there.
    NoteWindow* _make_note_from_record(const Json& record);
    // Takes a note window out of sight and out of reach for good.
    void _retire(NoteWindow* note);
    void _on_note_hidden(NoteWindow* note);
    // A keystroke, a drag step or a tick in `note`: only that note's row of the list can differ.
    void _on_note_changed(const NoteWindow* note);
    // Gives a note the controller's callbacks for its change and hide reports.
    void _listen_to(NoteWindow* note);
    void _remove_note(NoteWindow* note) override;
    // Takes the newest record out of the file of removed notes and lists its note again, shown
    // or hidden as it was, then saves; a note that is listed already only loses that record.
    void _restore_removed_note() override;
    void show_all() override;
    void hide_all() override;
    // The notes of the notes file, with every file of notes an earlier run could not save
    // merged in; once the notes file holds those, the files go.
    void _load_saved_notes();
    // Merges another copy of the notes into the open ones; `agreed` is what the two last
    // agreed on. Returns the merge, whose result the open windows show now.
    note_merge::Result _merge_in(const std::optional<note_merge::Base>& agreed,
                                 const note_merge::Copy& theirs);
    // Shows `records` in place of the open notes: a note whose record is unchanged keeps its
    // window, a changed one gets a new window in its place, a gone one goes. Of those that go,
    // the records in `removed` are kept in the file of removed notes.
    void _show_merged_notes(const Json& records, const std::vector<Json>& removed);
    // The ids of the notes the user is typing in now; their windows must keep the user's text.
    std::set<std::string> _busy_notes() const;
    // A balloon for each note that a merge kept or brought back against a removal.
    void _tell_of_merge(const note_merge::Result& result, const QString& from);
    // The name this computer gives itself in the notes' conflict copies.
    QString _computer_name() const;

    // Saving.
    void _schedule_save();
    void _setup_autosave();
    // Saves when the desktop session or the system is about to end the program, so that an
    // edit the debounce still holds is not lost with it.
    void _setup_session_end();
    void _do_save();
    // The save when the program is about to end: the save sequence and, when the notes file
    // could not take the notes, the notes kept in a file of their own that the next start
    // reads. False when the notes could be kept nowhere, or only in a folder that a log-out or
    // a restart may empty.
    bool _save_before_ending();
    // The last save before the toolkit ends the program for a display connection that broke.
    void _save_on_lost_display();
    void force_sync() override;
    void open_settings() override;
    // Puts the settings the user chose in force and writes them; returns why the settings file
    // could not take them, naming it, or an empty string. In force they are either way, and
    // the next save that can write the file writes them.
    QString _apply_chosen_settings(const Json& chosen);
    // Reads the copy in the sync folder before this run writes anything there: restores the
    // notes from it when none were loaded, else keeps it under a name of its own when it holds
    // other notes than this run's, which the first save would replace.
    void _restore_backup_location();
    // What the last save sequence could not write, one text per file naming it and saying why.
    QStringList _save_failures;
    // Whether the last save sequence could not write the notes file: the notes as they are now
    // exist in this process alone.
    bool _notes_unsaved = false;
    // Where the last save before ending kept the notes that the notes file could not take, and
    // whether that folder outlives a log-out and a restart.
    QString _notes_kept_as;
    bool _notes_kept_lasting = false;
    // The data folder's files, and the sync copy (SYNC_FILE), whose saves fail and whose
    // failure the user has already been told of.
    QStringList _failing_files;

    // Reminders.
    void _setup_reminder_check();
    void _check_reminders();
    void _check_reminders(const LocalMoment& now);

    // Tray and shutdown.
    void _build_tray();
    void _tray_activated(QSystemTrayIcon::ActivationReason reason);
    void _show_main();
    void _quit();
    // Asked when Quit could not write the notes file; true when the user quits all the same.
    bool _quit_anyway();
    // Hides the tray icon and ends the event loop with `status`; the notes must be saved before.
    void _end_loop(int status = 0);
    void _show_tray_message(const QString& title, const QString& text, int duration_ms) override;
    void _announce_kept_files();

    // How balloon messages reach the user; by default the tray icon's own balloon. A desktop
    // without a notification area, or a test, can put something else here.
    std::function<void(const QString& title, const QString& text, int duration_ms)> tray_message;

    QList<NoteWindow*> notes;
    Storage storage;
    QIcon _icon;
    std::unique_ptr<MainWindow> main_win;
    QSystemTrayIcon* tray = nullptr;
    // Which click on the icon opens the main window follows from the kind of tray it lives in.
    platform::TrayKind tray_kind = platform::TrayKind::classic;
    QTimer* _auto_timer = nullptr;
    QTimer* _reminder_timer = nullptr;
    QTimer* _save_timer = nullptr;

private:
    void _add_new_note_shortcut();
    bool _create_note_from_record(const Json& record);
    // A note from each record, in order, with the list built once for all of them; `source`
    // ("saved", "restored") names where a skipped element came from in its diagnostic line.
    void _create_notes_from(const Json& records, const QString& source);
    const NoteWindow* _note_with_id_of(const Json& record) const;
    // The sync copy's write, made ready here and run on a thread of its own beside the writes of
    // the local files, so that the disk syncs of the two overlap instead of adding up. It
    // touches nothing of the controller or the windows while it runs.
    struct SyncCopyWrite {
        // Why the folder's files could not be written, or why no write was tried.
        QString failure;
        // Why sync-state.json could not be written.
        QString state_failure;
    };
    struct PendingSyncCopy {
        // Empty when there is nothing to write; `failure` then says why, if anything failed.
        std::function<SyncCopyWrite()> write;
        QString failure;
    };
    PendingSyncCopy _prepare_sync_copy(const QByteArray& notes_text, const Json& settings);
    // What the write made of the sync copy, told and taken in on this thread once it ended.
    QString _sync_copy_written(const SyncCopyWrite& written);
    // Names in a balloon the files whose save has just failed for the first time since their
    // last good save; the sync copy's failure with the sync folder named in `settings`.
    void _tell_of_failed_saves(const QString& notes_failure, const QString& settings_failure,
                               const QString& sync_failure, const Json& settings);

    // Merges what the other computers and the cloud clients left in the sync folder into the
    // open notes.
    void _merge_sync_folder(const Json& settings);
    SyncFolder& _sync_folder_files();
    // Keeps a copy of a file of the sync folder that holds what the notes cannot carry. False
    // when it had to and could not.
    bool _keep_before_merging(const FolderCopy& copy);
    // Moves an unreadable wispen.json aside so that the write cannot destroy it; one that
    // cannot be moved is left alone, and not written this round.
    void _set_aside_sync_copy(const QString& path, const QString& problem);
    void _refuse_sync_copy(const QString& refusal);
    QString _sync_folder_unusable(const QString& folder, bool is_a_file);

    // The tray icon does not own its menu, so the controller keeps it for as long as the icon.
    std::unique_ptr<QMenu> _tray_menu;
    // Keeps `tray_kind` up to date while the icon is shown.
    std::unique_ptr<platform::TrayKindWatch> _tray_kind_watch;
    // Set while the notes of a file are being created at start-up; the list is built once
    // they all exist.
    bool _loading_notes = false;
    // Each note's record as last written, so that a save lays out only the notes that changed.
    RecordCache _record_cache;
    // This computer's files in the sync folder and what it agreed on with the others'; made
    // when a sync folder is first used.
    std::unique_ptr<SyncFolder> _sync;
    // The copies merged in this save, whose cloud conflict copies go once it has written.
    QList<FolderCopy> _sync_merged;
    // Set by every merge that changed the open notes.
    bool _notes_merged = false;
    // wispen.json could not be read this round, and so is not written.
    bool _sync_shared_held = false;
    // Why wispen.json is left alone for now; said once.
    QString _sync_refusal;
    // Files of the sync folder already kept because the notes cannot carry all they hold.
    QStringList _sync_copies_kept;
    // The missing sync folder last reported, so that it is reported once until it is back.
    QString _missing_sync_folder;
    // Files of the sync folder kept under other names, not yet named in a balloon.
    QList<KeptFile> _sync_kept;
};
