// The save cycle of the controller: when the notes reach the disk, the save when the session or
// the system ends the program, and the settings dialog's result. The sync folder has a file of
// its own.
#include "app/wispen_app.h"

#include "app/display_platform.h"
#include "app/setting_checks.h"
#include "dialogs/modal.h"
#include "dialogs/settings_dialog.h"
#include "main_window/main_window.h"
#include "note_window/note_window.h"
#include "platform/platform.h"
#include "storage/diagnostic.h"
#include "storage/json_reading.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdlib>
#include <exception>
#include <functional>
#include <future>
#include <system_error>
#include <tuple>
#include <utility>

namespace {

// Runs `work` on a thread of its own. Where no thread can be had, it runs here and now: the
// save is slower, never skipped.
template <typename Result>
std::future<Result> start_beside(std::function<Result()> work) {
    try {
        return std::async(std::launch::async, work);
    } catch (const std::system_error&) {
        std::promise<Result> done;
        done.set_value(work());
        return done.get_future();
    }
}

QString sync_failure_text(const QStringList& failures) {
    return QStringLiteral("Not everything could be written:\n\n%1\n\nYour notes are still open in Wispen, "
                          "which tries again at its next save.")
        .arg(failures.join(QLatin1Char('\n')));
}

QString quit_failure_text(const QStringList& failures, const QString& kept_as, bool lasting) {
    if (!kept_as.isEmpty() && lasting)
        return QStringLiteral("Not everything could be written:\n\n%1\n\nThe notes were kept as %2, which "
                              "Wispen reads at its next start. Keep Wispen running, make room on the disk "
                              "or mend the folder, and quit again.")
            .arg(failures.join(QLatin1Char('\n')), QDir::toNativeSeparators(kept_as));
    if (!kept_as.isEmpty())
        return QStringLiteral("Not everything could be written:\n\n%1\n\nThe notes were kept as %2, in a "
                              "folder that a log-out or a restart may empty: they are lost unless Wispen "
                              "starts again before then. Keep Wispen running, make room on the disk or "
                              "mend the folder, and quit again.")
            .arg(failures.join(QLatin1Char('\n')), QDir::toNativeSeparators(kept_as));
    return QStringLiteral(
               "Not everything could be written:\n\n%1\n\nQuitting now loses the changes that were not "
               "saved. Keep Wispen running, make room on the disk or mend the folder, and quit again.")
        .arg(failures.join(QLatin1Char('\n')));
}

QString save_failure_text(const QStringList& failures) {
    return QStringLiteral("%1\n\nYour notes stay open in Wispen, which tries again at every save.")
        .arg(failures.join(QLatin1Char('\n')));
}

} // namespace

void WispenApp::_schedule_save() {
    if (!_save_timer) {
        _save_timer = new QTimer(this);
        _save_timer->setSingleShot(true);
        connect(_save_timer, &QTimer::timeout, this, &WispenApp::_do_save);
    }
    _save_timer->start(SAVE_DELAY_MS);
}

void WispenApp::_setup_autosave() {
    const Json settings = storage.get_settings();
    _auto_timer = new QTimer(this);
    connect(_auto_timer, &QTimer::timeout, this, &WispenApp::_do_save);
    // A hand-edited interval that is not a whole number of 5 to 3600 seconds runs the timer at
    // the default period rather than as fast as the event loop turns.
    _auto_timer->start(autosave_interval_ms(settings.value("sync_interval", Json(DEFAULT_SYNC_INTERVAL_S))));
}

void WispenApp::_setup_session_end() {
    // A log-out or shutdown first asks every program to save its data (Qt's session request),
    // then closes the windows and ends the loop without going through Quit. Saving on the
    // request writes the notes while they are still shown.
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager&) { _save_before_ending(); });
    // When the display server goes first, the toolkit ends the process from inside its event
    // handling, and the debounce would never fire.
    on_display_lost([this] { _save_on_lost_display(); });
    // The system may instead ask the process itself to end; that saves and ends it as Quit
    // does, but asks nothing: nobody may be there to answer, the session may be gone already.
    const int requests = platform::catch_end_requests();
    if (requests < 0)
        return;
    auto* notifier = new QSocketNotifier(requests, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this, requests] {
        platform::take_end_requests(requests);
        // Ending with status 0 would tell whoever asked that all went well.
        _end_loop(_save_before_ending() ? 0 : EXIT_FAILURE);
    });
}

void WispenApp::_do_save() {
    // Someone else wrote the notes file since this run last read or wrote it: a hand edit, or a
    // tool that syncs the data folder. Writing over it unread would lose that.
    if (std::optional<Json> changed = storage.notes_file_change()) {
        const std::optional<Json> agreed = storage.notes_agreed();
        note_merge::Copy theirs{std::move(*changed), Storage::NOTES_FILE.toStdString()};
        theirs.complete = true;
        _merge_in(agreed ? std::optional(note_merge::base_of(*agreed)) : std::nullopt, theirs);
    }
    // Read once: the settings file is read from the disk at every look.
    Json settings = storage.get_settings();
    _merge_sync_folder(settings);
    const QByteArray notes_text = _record_cache.notes_file(notes);

    PendingSyncCopy sync_copy = _prepare_sync_copy(notes_text, settings);
    std::future<SyncCopyWrite> sync_write;
    if (sync_copy.write)
        sync_write = start_beside(std::move(sync_copy.write));

    const QString notes_failure = storage.save_notes_text(notes_text);
    _notes_unsaved = !notes_failure.isEmpty();

    // The settings dialog shows this as the time the notes were last saved.
    if (!_notes_unsaved)
        settings["last_saved"] = iso_text(local_now()).toStdString();
    const QString settings_failure = storage.save_settings(settings);
    const QString sync_failure = sync_write.valid() ? _sync_copy_written(sync_write.get()) : sync_copy.failure;

    QStringList failures{notes_failure, settings_failure, sync_failure};
    failures.removeAll(QString());
    _save_failures = failures;
    // A file that a save could not read (the settings file half-written by a sync tool, say)
    // was set aside just now; the user learns of it at once, not at the next start.
    _announce_kept_files();
    _tell_of_failed_saves(notes_failure, settings_failure, sync_failure, settings);
}

void WispenApp::_tell_of_failed_saves(const QString& notes_failure, const QString& settings_failure,
                                      const QString& sync_failure, const Json& settings) {
    // A save that fails fails again every few seconds; one balloon says it, and the next one
    // only after the file has been saved once more. The sync copy is what the user's other
    // computers read: a copy that stops reaching them matters as much as the notes file.
    QStringList news;
    // A sync folder that is not there (a drive not mounted) is said once in a line; it is no
    // write that failed, and a balloon each time the drive goes away would only nag.
    const QString sync_write_failure = _missing_sync_folder.isEmpty() ? sync_failure : QString();
    const QString sync_news = QStringLiteral("The sync copy in %1 could not be written: %2")
                                  .arg(QDir::toNativeSeparators(stored_sync_folder(settings)), sync_failure);
    const std::tuple<QString, QString, QString> outcomes[] = {
        {Storage::NOTES_FILE, notes_failure, notes_failure},
        {Storage::SETTINGS_FILE, settings_failure, settings_failure},
        {SYNC_FILE, sync_write_failure, sync_news}};
    for (const auto& [file, failure, told] : outcomes) {
        if (failure.isEmpty()) {
            _failing_files.removeAll(file);
        } else if (!_failing_files.contains(file)) {
            _failing_files << file;
            news << told;
        }
    }
    if (!news.isEmpty())
        _show_tray_message(QStringLiteral("Wispen Could Not Save"), save_failure_text(news),
                           SAVE_FAILURE_MESSAGE_MS);
}

bool WispenApp::_save_before_ending() {
    // What fails now is told by Quit's question or by the diagnostic lines; a balloon would go
    // with the tray icon a moment later.
    const auto balloon = std::exchange(tray_message, {});
    _do_save();
    tray_message = balloon;
    if (!_notes_unsaved)
        return true;
    const KeptNotes kept = storage.keep_unsaved_notes(_record_cache.notes_file(notes));
    _notes_kept_as = kept.path;
    _notes_kept_lasting = kept.lasting;
    return kept.lasting;
}

void WispenApp::_save_on_lost_display() {
    // Nothing may be shown any more: the display is gone.
    tray_message = {};
    _save_before_ending();
}

void WispenApp::force_sync() {
    _do_save();
    // The user asked for this save and waits for its answer: a file that could not be written
    // must not be reported as saved.
    if (!_save_failures.isEmpty()) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Sync Failed"),
                        sync_failure_text(_save_failures), QMessageBox::Ok, main_win.get());
        run_modal(box);
        return;
    }
    QMessageBox box(QMessageBox::Information, QStringLiteral("Sync Complete"),
                    QStringLiteral("Notes have been saved and synced successfully."), QMessageBox::Ok,
                    main_win.get());
    run_modal(box);
}

bool WispenApp::_quit_anyway() {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Notes Not Saved"),
                    quit_failure_text(_save_failures, _notes_kept_as, _notes_kept_lasting),
                    QMessageBox::Discard | QMessageBox::Cancel, main_win.get());
    box.button(QMessageBox::Discard)->setText(QStringLiteral("Quit Anyway"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("Keep Running"));
    box.setDefaultButton(QMessageBox::Cancel);
    return run_modal(box) == QMessageBox::Discard;
}

void WispenApp::open_settings() {
    SettingsDialog dialog(storage.get_settings());
    // The dialog stores the choice itself, so that it can stay open and say why the settings
    // file did not take it.
    dialog.on_save = [this](const Json& chosen) { return _apply_chosen_settings(chosen); };
    _announce_kept_files();
    run_modal(dialog);
}

QString WispenApp::_apply_chosen_settings(const Json& chosen) {
    const QString failure = storage.choose_settings(chosen);
    // The dialog says it; a balloon at the next save would say it again.
    _failing_files.removeAll(Storage::SETTINGS_FILE);
    if (!failure.isEmpty())
        _failing_files << Storage::SETTINGS_FILE;
    // Restarting with the new period also restarts the countdown, as the user expects after
    // changing it. The same guard as at start-up keeps a bad value from spinning the timer.
    _auto_timer->start(autosave_interval_ms(chosen.value("sync_interval", Json(DEFAULT_SYNC_INTERVAL_S))));
    return failure;
}
