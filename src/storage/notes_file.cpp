#include "storage/atomic_write.h"
#include "storage/diagnostic.h"
#include "storage/json_layout.h"
#include "storage/json_reading.h"
#include "storage/set_aside.h"
#include "storage/storage.h"

#include <QFile>
#include <QFileInfo>

#include <QDir>

namespace {

void log_save_failure(const QString& error) {
    write_diagnostic(QStringLiteral("Storage"), QStringLiteral("Failed to save notes: %1").arg(error));
}

} // namespace

Json Storage::load_notes() const {
    const QString path = _current_path(NOTES_FILE);
    JsonRead read = read_json_file(path, LoneSurrogates::replaced);
    if (read.outcome == JsonRead::Outcome::Missing)
        return Json::array();
    if (read.outcome == JsonRead::Outcome::Parsed && !read.value.is_array()) {
        read.outcome = JsonRead::Outcome::Unreadable;
        read.problem = QStringLiteral("it does not hold a JSON array");
    }
    if (read.outcome != JsonRead::Outcome::Parsed) {
        // The first save after start-up writes the notes in memory over this file; whatever
        // it holds is kept under another name, or left alone, instead of being lost.
        _keep_unread(NOTES_FILE, path, read);
        return Json::array();
    }
    _keep_before_leaving_out(path, read);
    _remember_agreed_notes(path);
    return std::move(read.value);
}

void Storage::_remember_agreed_notes(const QString& path) const {
    if (path != _path(NOTES_FILE))
        return;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        _notes_agreed = file.readAll();
}

std::optional<Json> Storage::notes_agreed() const {
    if (!_notes_agreed)
        return std::nullopt;
    const JsonRead read = parse_json_document(*_notes_agreed, LoneSurrogates::replaced);
    if (read.outcome != JsonRead::Outcome::Parsed || !read.value.is_array())
        return std::nullopt;
    return read.value;
}

std::optional<Json> Storage::notes_file_change() const {
    const QString path = _path(NOTES_FILE);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    file.close();
    if (_notes_agreed && bytes == *_notes_agreed)
        return std::nullopt;
    JsonRead read = parse_json_document(bytes, LoneSurrogates::replaced);
    if (read.outcome == JsonRead::Outcome::Parsed && !read.value.is_array()) {
        read.outcome = JsonRead::Outcome::Unreadable;
        read.problem = QStringLiteral("it does not hold a JSON array");
    }
    if (read.outcome != JsonRead::Outcome::Parsed) {
        // The next save would write over whatever was put there.
        if (_current_path(NOTES_FILE) == path) {
            const QString kept_as = set_aside_unreadable(path, read.problem);
            if (kept_as.isEmpty())
                _leave_in_place(NOTES_FILE, path);
            else
                _kept_files.append(KeptFile{path, kept_as, QString(), false});
        }
        return std::nullopt;
    }
    // A run that could not read the notes file at its start saved beside it; now that it can,
    // the notes file takes the merged notes again, and the file beside it goes once it does.
    const QString beside = _current_path(NOTES_FILE);
    if (beside != path) {
        _written_instead.remove(NOTES_FILE);
        if (QFileInfo::exists(beside) && !_merged_files.contains(beside))
            _merged_files << beside;
    }
    _keep_before_leaving_out(path, read);
    return std::move(read.value);
}

QString Storage::save_notes(const Json& records, const QString& path) const {
    if (!records.is_array()) {
        const QString target = path.isEmpty() ? _current_path(NOTES_FILE) : path;
        const QString problem = QStringLiteral("the notes are not a JSON array");
        log_save_failure(problem);
        return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(target), problem);
    }
    return save_notes_text(json_layout(records, TextForm::Utf8), path);
}

QString Storage::save_notes_text(const QByteArray& bytes, const QString& path) const {
    const QString target = path.isEmpty() ? _current_path(NOTES_FILE) : path;
    // Saves come every few seconds whether or not anything changed; leaving an identical file
    // alone keeps a cloud drive watching the folder from uploading it again each time.
    if (_written_files.still_holds(target, bytes))
        return QString();
    if (file_holds(target, bytes)) {
        _written_files.remember(target, bytes);
        if (path.isEmpty())
            _saved_notes_file(target, bytes);
        return QString();
    }
    if (path.isEmpty())
        _keep_day_start(target);
    const QString error = write_file_atomically(target, bytes);
    if (!error.isEmpty()) {
        _written_files.forget(target);
        log_save_failure(error);
        return error;
    }
    _written_files.remember(target, bytes);
    if (path.isEmpty())
        _saved_notes_file(target, bytes);
    return error;
}

void Storage::_saved_notes_file(const QString& target, const QByteArray& bytes) const {
    if (target != _path(NOTES_FILE))
        return;
    _notes_agreed = bytes;
    _remove_merged_files();
}
