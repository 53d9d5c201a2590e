// The sync folder: every save first merges what the other computers sharing the folder wrote
// there into the open notes, then writes this computer's own file and the merged wispen.json,
// each only when its bytes change.
#include "app/wispen_app.h"

#include "app/setting_checks.h"
#include "storage/diagnostic.h"
#include "storage/set_aside.h"
#include "sync/sync_folder.h"

#include <QDir>
#include <QFileInfo>

#include <exception>

namespace {

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

} // namespace

SyncFolder& WispenApp::_sync_folder_files() {
    if (!_sync)
        _sync = std::make_unique<SyncFolder>(storage._dir);
    return *_sync;
}

void WispenApp::_merge_sync_folder(const Json& settings) {
    _sync_merged.clear();
    _sync_shared_held = false;
    const QString folder = stored_sync_folder(settings);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    try {
        SyncFolder& sync = _sync_folder_files();
        for (const FolderCopy& copy : sync.read_others(folder)) {
            // Another computer's file is never written here: what a copy cannot keep stays there.
            _keep_before_merging(copy);
            const note_merge::Result result = _merge_in(sync.base(folder, copy.key), copy.copy);
            sync.agree(folder, copy.key, result.agreed);
            // A version that waits for the user to stop typing is read again at the next save;
            // a file with nothing waiting is not, whichever note the user is typing in.
            if (!result.waited)
                sync.took(folder, copy);
            _sync_merged << copy;
        }
        const SharedRead shared = sync.read_shared(folder);
        const QString shared_path = QDir(folder).filePath(SyncFolder::SHARED_FILE);
        // With no notes of its own, this computer was to take the notes there.
        if (!shared.problem.isEmpty() && !shared.is_json && notes.isEmpty())
            write_diagnostic(QStringLiteral("App"),
                             QStringLiteral("Failed to restore from backup: ") + shared.problem);
        _sync_shared_held = shared.outcome == SharedRead::Outcome::unopenable;
        if (shared.outcome == SharedRead::Outcome::unreadable)
            _set_aside_sync_copy(shared_path, shared.problem);
        if (shared.outcome == SharedRead::Outcome::unopenable)
            _refuse_sync_copy(QStringLiteral("%1: %2; it is not replaced before it can be read")
                                  .arg(shown(shared_path), shared.problem));
        if (shared.copy) {
            for (const int position : shared.copy->skipped)
                write_diagnostic(QStringLiteral("App"),
                                 QStringLiteral("Skipped restored note %1: not a note record").arg(position));
            if (_keep_before_merging(*shared.copy)) {
                sync.took_shared(folder, shared.bytes);
            } else {
                _sync_shared_held = true;
                _refuse_sync_copy(QStringLiteral("%1: no copy of it could be kept; it is not replaced")
                                      .arg(shown(shared_path)));
            }
            const note_merge::Result result =
                _merge_in(sync.base(folder, shared.copy->key), shared.copy->copy);
            sync.agree(folder, shared.copy->key, result.agreed);
        }
    } catch (const std::exception& error) {
        // Whatever goes wrong with another computer's file must not stop this one's save.
        write_diagnostic(QStringLiteral("App"),
                         QStringLiteral("Could not read the sync folder %1: %2")
                             .arg(shown(folder), QString::fromLocal8Bit(error.what())));
    }
}

WispenApp::PendingSyncCopy WispenApp::_prepare_sync_copy(const QByteArray& notes_text, const Json& settings) {
    try {
        const QString folder = stored_sync_folder(settings);
        if (folder.isEmpty()) {
            _missing_sync_folder.clear();
            return {};
        }
        const QFileInfo folder_info(folder);
        if (!folder_info.isDir())
            return {{}, _sync_folder_unusable(folder, folder_info.exists())};
        _missing_sync_folder.clear();

        std::vector<SavedRecord> records = _record_cache.records_of(notes_text, notes);
        // A conflict copy that a cloud client made goes only when nothing of it waited for the
        // user to stop typing.
        QList<FolderCopy> tidied =
            _sync_merged.isEmpty() || !_busy_notes().empty() ? QList<FolderCopy>() : _sync_merged;
        SyncFolder& sync = _sync_folder_files();
        const bool write_shared = !_sync_shared_held;
        return {[&sync, folder, records = std::move(records), notes_text, tidied = std::move(tidied),
                 write_shared]() -> SyncCopyWrite {
                    try {
                        SyncCopyWrite written;
                        written.failure = sync.write(folder, records, notes_text, tidied, write_shared);
                        written.state_failure = sync.save_state();
                        return written;
                    } catch (const std::exception& error) {
                        // Whatever else goes wrong with the mirror must not stop the program,
                        // and the local files are written all the same.
                        return {QStringLiteral("The sync copy: %1").arg(QString::fromLocal8Bit(error.what())),
                                QString()};
                    }
                },
                QString()};
    } catch (const std::exception& error) {
        return {{}, QStringLiteral("The sync copy: %1").arg(QString::fromLocal8Bit(error.what()))};
    }
}

QString WispenApp::_sync_copy_written(const SyncCopyWrite& written) {
    QString error = written.failure;
    if (error.isEmpty() && _sync_shared_held)
        error = _sync_refusal;
    if (!_sync_shared_held)
        _sync_refusal.clear();
    _sync_merged.clear();
    if (!written.state_failure.isEmpty())
        write_diagnostic(QStringLiteral("Storage"),
                         QStringLiteral("Failed to save notes: %1").arg(written.state_failure));
    if (!error.isEmpty())
        write_diagnostic(QStringLiteral("Storage"), QStringLiteral("Failed to save notes: %1").arg(error));
    return error;
}

QString WispenApp::_sync_folder_unusable(const QString& folder, bool is_a_file) {
    const QString problem =
        is_a_file ? QStringLiteral("is a file, not a folder") : QStringLiteral("does not exist");
    // A drive that is not mounted stays so for hours; one line says it, not one per save.
    if (_missing_sync_folder != folder) {
        _missing_sync_folder = folder;
        write_diagnostic(QStringLiteral("App"),
                         QStringLiteral("Sync folder %1 %2; no sync copy is written until it is there")
                             .arg(shown(folder), problem));
    }
    return QStringLiteral("%1: the sync folder %2").arg(shown(folder), problem);
}

bool WispenApp::_keep_before_merging(const FolderCopy& copy) {
    // The notes carry only what they can show; what else the file held must not go with the
    // next write of wispen.json.
    if (copy.left_out.isEmpty() || _sync_copies_kept.contains(copy.path))
        return true;
    const QString kept_as = keep_copy(copy.path, copy.left_out);
    if (kept_as.isEmpty())
        return false;
    _sync_copies_kept << copy.path;
    _sync_kept.append(KeptFile{copy.path, kept_as, QString(), true});
    return true;
}

void WispenApp::_set_aside_sync_copy(const QString& path, const QString& problem) {
    // No write can replace a folder by that name; the write says so when it fails.
    if (QFileInfo(path).isDir())
        return;
    const QString kept_as = set_aside_unreadable(path, problem);
    if (kept_as.isEmpty()) {
        _sync_shared_held = true;
        _refuse_sync_copy(QStringLiteral("%1: %2, and it could not be set aside; it is not replaced")
                              .arg(shown(path), problem));
        return;
    }
    _sync_kept.append(KeptFile{path, kept_as, QString()});
}

void WispenApp::_refuse_sync_copy(const QString& refusal) {
    // The next save reads the copy again; one line says why it is left alone, not one per save.
    if (refusal != _sync_refusal)
        write_diagnostic(QStringLiteral("App"), refusal);
    _sync_refusal = refusal;
}

void WispenApp::_restore_backup_location() {
    // A new computer, or one that joins a folder, takes the notes there by the same merge as
    // every save: nothing there is replaced unread, and nothing is kept twice.
    const Json settings = storage.get_settings();
    _notes_merged = false;
    _merge_sync_folder(settings);
    // Only what the folder brought is saved now; an unchanged start waits for its first save.
    if (_notes_merged)
        _do_save();
}
