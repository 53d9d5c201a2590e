#include "storage/atomic_write.h"
#include "storage/diagnostic.h"
#include "storage/json_layout.h"
#include "storage/json_reading.h"
#include "storage/storage.h"

#include <QDir>

namespace {

void log_save_failure(const QString& error) {
    write_diagnostic(QStringLiteral("Storage"), QStringLiteral("Failed to save notes: %1").arg(error));
}

} // namespace

Json Storage::load_notes() const {
    if (std::optional<Json> newer = _bring_back_unsaved_notes())
        return std::move(*newer);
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
            _finish_bringing_back();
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
        _finish_bringing_back();
    return error;
}
