// The sync folder: the copy of the notes that every save writes there, and what the program
// does when a folder becomes the one in force: it reads the copy the folder holds before it
// writes anything there, restores from it when it has no notes of its own, and otherwise keeps
// it under a name of its own, so that a computer joining a folder never wipes it.
#include "app/wispen_app.h"

#include "main_window/main_window.h"
#include "storage/atomic_write.h"
#include "storage/diagnostic.h"
#include "storage/json_reading.h"
#include "storage/set_aside.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <exception>

namespace {

// The folder `sync_path` names as stored, or an empty string when no sync folder is set. The
// path is handed on unchanged, so a relative one counts from the working folder.
QString stored_sync_folder(const Json& settings) {
    const auto found = settings.find("sync_path");
    if (found == settings.end() || !counts_as_true(*found) || !found->is_string())
        return QString();
    return stored_text(found->get_ref<const std::string&>());
}

QString sync_file_in(const QString& folder) {
    return QDir(folder).filePath(WispenApp::SYNC_FILE);
}

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

void report_restore_failure(const QString& problem) {
    write_diagnostic(QStringLiteral("App"), QStringLiteral("Failed to restore from backup: ") + problem);
}

// Whether every element of a sync copy is a record that this run writes just as it is: then
// writing over the copy loses nothing, whatever its layout, and whatever notes were made since.
bool holds_only_records_of(const Json& records, const QByteArray& notes_text) {
    const JsonRead ours = parse_json_document(notes_text);
    if (ours.outcome != JsonRead::Outcome::Parsed || !ours.value.is_array())
        return false;
    return std::all_of(records.begin(), records.end(), [&ours](const Json& record) {
        return std::find(ours.value.begin(), ours.value.end(), record) != ours.value.end();
    });
}

bool holds_elements_that_are_not_notes(const Json& records) {
    return std::any_of(records.begin(), records.end(),
                       [](const Json& record) { return !record.is_object(); });
}

} // namespace

QString WispenApp::_write_sync_copy(const QByteArray& notes_text, const Json& settings) {
    try {
        const QString folder = stored_sync_folder(settings);
        if (folder.isEmpty()) {
            _sync_folder.clear();
            _missing_sync_folder.clear();
            return QString();
        }
        const QFileInfo folder_info(folder);
        if (!folder_info.isDir())
            return _sync_folder_unusable(folder, folder_info.exists());
        _missing_sync_folder.clear();

        if (folder_info.canonicalFilePath() != _sync_folder) {
            const SyncJoin join = _join_sync_folder(folder, notes_text);
            // A balloon now rather than at the next start: the user who just chose this folder
            // wants to know what became of the notes in it.
            if (!_sync_kept.isEmpty())
                _announce_kept_files();
            if (join == SyncJoin::refused)
                return _sync_refusal;
            if (join == SyncJoin::restored)
                return QString();
        }
        const QString error = storage.save_notes_text(notes_text, sync_file_in(folder));
        if (error.isEmpty())
            _sync_written.insert(_sync_folder, notes_text);
        return error;
    } catch (const std::exception& error) {
        // The writer reports its own failures; whatever else goes wrong with the mirror must
        // not stop the program, and the local files are already written.
        return QStringLiteral("The sync copy: %1").arg(QString::fromLocal8Bit(error.what()));
    }
}

QString WispenApp::_sync_folder_unusable(const QString& folder, bool is_a_file) {
    // Whatever is there when the folder comes back is read again before it is written.
    _sync_folder.clear();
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

void WispenApp::_restore_backup_location() {
    const QString folder = stored_sync_folder(storage.get_settings());
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    _join_sync_folder(folder, _record_cache.notes_file(notes));
}

WispenApp::SyncJoin WispenApp::_join_sync_folder(const QString& folder, const QByteArray& notes_text) {
    const QString path = sync_file_in(folder);
    const SyncJoin join = _sync_copy_has_nothing_to_lose(folder, path, notes_text)
                              ? SyncJoin::write
                              : _take_over_sync_copy(path, notes_text);
    _sync_folder = join == SyncJoin::refused ? QString() : QFileInfo(folder).canonicalFilePath();
    if (join != SyncJoin::refused)
        _sync_refusal.clear();
    return join;
}

WispenApp::SyncJoin WispenApp::_take_over_sync_copy(const QString& path, const QByteArray& notes_text) {
    const JsonRead read = read_json_file(path);
    if (read.outcome == JsonRead::Outcome::Parsed && read.value.is_array())
        return _take_over_sync_records(path, read.value, notes_text);
    if (notes.isEmpty() && read.outcome != JsonRead::Outcome::Parsed)
        report_restore_failure(read.outcome == JsonRead::Outcome::Missing
                                   ? QStringLiteral("the file disappeared before it could be read")
                                   : read.problem);
    switch (read.outcome) {
    case JsonRead::Outcome::Missing:
        return SyncJoin::write;
    case JsonRead::Outcome::Unopenable:
        // Nothing is known of what it holds, and a sync tool may hold it only for a while: the
        // next save reads it again.
        return _refuse_sync_copy(QStringLiteral("%1: %2; it is not replaced before it can be read")
                                     .arg(shown(path), read.problem));
    case JsonRead::Outcome::Unreadable:
        return _set_aside_sync_copy(path, read.problem);
    case JsonRead::Outcome::Parsed:
        break;
    }
    return _set_aside_sync_copy(path, QStringLiteral("it does not hold a JSON array"));
}

WispenApp::SyncJoin WispenApp::_take_over_sync_records(const QString& path, const Json& records,
                                                       const QByteArray& notes_text) {
    if (notes.isEmpty()) {
        if (records.empty())
            return SyncJoin::write;
        if (!_restore_from_sync_copy(path, records))
            return _refuse_sync_copy(
                QStringLiteral("%1: no copy of it could be kept; it is not replaced").arg(shown(path)));
        return SyncJoin::restored;
    }
    if (holds_only_records_of(records, notes_text))
        return SyncJoin::write;
    return _keep_sync_copy_before_replacing(path);
}

bool WispenApp::_sync_copy_has_nothing_to_lose(const QString& folder, const QString& path,
                                               const QByteArray& notes_text) const {
    // Nothing there, exactly the notes this save writes, or what this run itself wrote there
    // last (the user went back to a folder used before): no note can be lost by writing.
    if (!QFileInfo::exists(path))
        return true;
    if (file_holds(path, notes_text))
        return true;
    const auto written = _sync_written.constFind(QFileInfo(folder).canonicalFilePath());
    return written != _sync_written.constEnd() && file_holds(path, *written);
}

WispenApp::SyncJoin WispenApp::_set_aside_sync_copy(const QString& path, const QString& problem) {
    // No write can replace a folder by that name; the write says so when it fails.
    if (QFileInfo(path).isDir())
        return SyncJoin::write;
    const QString kept_as = set_aside_unreadable(path, problem);
    if (kept_as.isEmpty())
        return _refuse_sync_copy(QStringLiteral("%1: %2, and it could not be set aside; it is not replaced")
                                     .arg(shown(path), problem));
    _sync_kept.append(KeptFile{path, kept_as, QString()});
    return SyncJoin::write;
}

WispenApp::SyncJoin WispenApp::_keep_sync_copy_before_replacing(const QString& path) {
    // Another computer's notes, or this computer's from before a save that never reached the
    // folder: the mirror is about to take this run's notes, and this may be their only copy.
    const QString kept_as = keep_earlier_copy(
        path,
        QStringLiteral("holds other notes than the ones open in this run, which its notes now replace"));
    if (kept_as.isEmpty())
        return _refuse_sync_copy(
            QStringLiteral("%1: no copy of it could be kept; it is not replaced").arg(shown(path)));
    KeptFile kept{path, kept_as, QString()};
    kept.replaced = true;
    _sync_kept.append(kept);
    return SyncJoin::write;
}

WispenApp::SyncJoin WispenApp::_refuse_sync_copy(const QString& refusal) {
    // The next save reads the copy again; one line says why it is left alone, not one per save.
    if (refusal != _sync_refusal)
        write_diagnostic(QStringLiteral("App"), refusal);
    _sync_refusal = refusal;
    return SyncJoin::refused;
}

bool WispenApp::_restore_from_sync_copy(const QString& path, const Json& records) {
    // The next save writes the restored notes back without what is not a note; loading keeps
    // the notes file in that case, and the restore keeps the copy the same way.
    bool kept = true;
    if (holds_elements_that_are_not_notes(records)) {
        const QString kept_as = keep_copy(
            path, QStringLiteral("holds elements that are not notes, which the next save leaves out"));
        kept = !kept_as.isEmpty();
        if (kept)
            _sync_kept.append(KeptFile{path, kept_as, QString(), true});
    }

    // The local file is written first, so that the notes survive even when making one of
    // them fails below. A local file that could not be read was already set aside, or left
    // alone with its writes sent beside it, by the loading, so this write cannot destroy it.
    storage.save_notes(records);
    // As in loading, an element that is not a note is skipped: the notes after it are
    // restored all the same.
    _create_notes_from(records, QStringLiteral("restored"));
    return kept;
}
