// The file of removed notes: a note deleted by a slip of the hand comes back from it.
#include "storage/atomic_write.h"
#include "storage/diagnostic.h"
#include "storage/json_layout.h"
#include "storage/json_reading.h"
#include "storage/storage.h"

#include <QDir>

#include <cstddef>
#include <optional>

namespace {

// The records of the file of removed notes as a JSON array (empty when there is no file), or
// nothing when the file cannot be read; `problem` then says why, naming the file.
std::optional<Json> read_removed_records(const QString& path, QString& problem) {
    JsonRead read = read_json_file(path);
    if (read.outcome == JsonRead::Outcome::Missing)
        return Json::array();
    if (read.outcome == JsonRead::Outcome::Parsed && read.value.is_array())
        return std::move(read.value);
    if (read.outcome == JsonRead::Outcome::Parsed)
        read.problem = QStringLiteral("it does not hold a JSON array");
    problem = QStringLiteral("Could not read %1 (%2)").arg(QDir::toNativeSeparators(path), read.problem);
    return std::nullopt;
}

// Where the newest element that can describe a note stands, or -1; a hand-edited file may hold
// other values, which stay where they are.
std::ptrdiff_t newest_record_index(const Json& records) {
    for (auto i = static_cast<std::ptrdiff_t>(records.size()) - 1; i >= 0; --i)
        if (records[static_cast<std::size_t>(i)].is_object())
            return i;
    return -1;
}

} // namespace

// The records already kept, each laid out again as it was written: reading and laying out a
// record gives back the same bytes, so earlier records stay as they were.
QList<QByteArray> Storage::_removed_record_texts(const QString& path) const {
    JsonRead read = read_json_file(path);
    if (read.outcome == JsonRead::Outcome::Missing)
        return {};
    if (read.outcome == JsonRead::Outcome::Parsed && !read.value.is_array()) {
        read.outcome = JsonRead::Outcome::Unreadable;
        read.problem = QStringLiteral("it does not hold a JSON array");
    }
    if (read.outcome != JsonRead::Outcome::Parsed) {
        // Whatever the file holds may be the only copy of notes removed earlier: it is set
        // aside, or left alone with this run's records written beside it.
        _keep_unread(REMOVED_FILE, path, read);
        return {};
    }
    QList<QByteArray> texts;
    texts.reserve(static_cast<int>(read.value.size()) + 1);
    for (const Json& record : read.value)
        texts.append(json_element_layout(record, TextForm::Utf8));
    return texts;
}

QString Storage::keep_removed_record(const QByteArray& record_text) const {
    QList<QByteArray> texts = _removed_record_texts(_current_path(REMOVED_FILE));
    texts.append(record_text);
    if (texts.size() > REMOVED_KEPT)
        texts.erase(texts.begin(), texts.end() - REMOVED_KEPT);

    // Reading may have sent this file's writes elsewhere.
    const QString target = _current_path(REMOVED_FILE);
    const QString error = write_file_atomically(target, json_array_layout(texts));
    if (!error.isEmpty())
        write_diagnostic(QStringLiteral("Storage"),
                         QStringLiteral("Failed to keep the removed note: %1").arg(error));
    return error;
}

std::optional<Json> Storage::newest_removed_record() const {
    QString problem;
    const std::optional<Json> records = read_removed_records(_current_path(REMOVED_FILE), problem);
    if (!records) {
        // Nothing comes back from a file that cannot be read, and it stays as it is: it may be
        // the only copy of the notes removed before.
        write_diagnostic(QStringLiteral("Storage"), problem + QStringLiteral("; no note was brought back"));
        return std::nullopt;
    }
    const std::ptrdiff_t newest = newest_record_index(*records);
    if (newest < 0)
        return std::nullopt;
    return (*records)[static_cast<std::size_t>(newest)];
}

QString Storage::drop_removed_record(const Json& record) const {
    const QString path = _current_path(REMOVED_FILE);
    QString problem;
    const std::optional<Json> records = read_removed_records(path, problem);
    if (!records) {
        write_diagnostic(QStringLiteral("Storage"), problem);
        return problem;
    }
    std::ptrdiff_t dropped = -1;
    for (auto i = static_cast<std::ptrdiff_t>(records->size()) - 1; i >= 0 && dropped < 0; --i)
        if ((*records)[static_cast<std::size_t>(i)] == record)
            dropped = i;
    if (dropped < 0)
        return QString();

    // Every other record is laid out again the way this file is written, which gives each
    // record the program wrote its own bytes back.
    QList<QByteArray> texts;
    texts.reserve(static_cast<int>(records->size()));
    for (std::size_t i = 0; i < records->size(); ++i)
        if (static_cast<std::ptrdiff_t>(i) != dropped)
            texts.append(json_element_layout((*records)[i], TextForm::Utf8));
    const QString error = write_file_atomically(path, json_array_layout(texts));
    if (!error.isEmpty())
        write_diagnostic(
            QStringLiteral("Storage"),
            QStringLiteral("Failed to take the restored note out of removed notes: %1").arg(error));
    return error;
}
