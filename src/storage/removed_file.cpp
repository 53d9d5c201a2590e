// The file of removed notes: a note deleted by a slip of the hand can be copied back from it.
#include "storage/atomic_write.h"
#include "storage/diagnostic.h"
#include "storage/json_layout.h"
#include "storage/json_reading.h"
#include "storage/storage.h"

#include <QDir>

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
