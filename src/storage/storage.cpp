#include "storage/storage.h"

#include "platform/platform.h"
#include "storage/diagnostic.h"
#include "storage/json_reading.h"
#include "storage/record_check.h"
#include "storage/set_aside.h"

#include <QDir>

#include <algorithm>
#include <string>

namespace {

QString base_folder() {
    const QString app_data = qEnvironmentVariable("APPDATA");
    if (!app_data.isEmpty())
        return app_data;
    // Qt falls back to the root folder without HOME; the account's own home keeps the notes
    // where the same user finds them again.
    const std::string home = platform::home_folder();
    return home.empty() ? QDir::homePath() : QString::fromStdString(home);
}

} // namespace

QString data_folder_path() {
    return QDir(base_folder()).filePath(QStringLiteral("Wispen"));
}

Storage::Storage() : _dir(data_folder_path()) {
    // A folder that cannot be made shows up as the failure of the first write, which logs it.
    if (!QDir().mkpath(_dir))
        return;
    // A folder made by an earlier version, or under a lax umask, lets other accounts on the
    // computer read the notes; from this start on it is the user's alone.
    const std::string refusal = platform::make_folder_private(_dir.toUtf8().toStdString());
    if (!refusal.empty())
        write_diagnostic(QStringLiteral("Storage"),
                         QStringLiteral("Could not keep the data folder to its owner: %1")
                             .arg(QString::fromStdString(refusal)));
}

QString Storage::_path(const QString& name) const {
    return QDir(_dir).filePath(name);
}

QString Storage::_current_path(const QString& name) const {
    return _written_instead.value(name, _path(name));
}

QList<KeptFile> Storage::take_kept_files() const {
    QList<KeptFile> kept;
    kept.swap(_kept_files);
    return kept;
}

void Storage::_keep_unread(const QString& name, const QString& path, const JsonRead& read) const {
    // A file that could not even be opened may hold good data that another program has locked
    // for a moment or that only lacks a permission: it is neither bad nor ours to move.
    if (read.outcome == JsonRead::Outcome::Unopenable) {
        write_diagnostic(
            QStringLiteral("Storage"),
            QStringLiteral("Could not read %1 (%2)").arg(QDir::toNativeSeparators(path), read.problem));
        _leave_in_place(name, path);
        return;
    }
    const QString kept_as = set_aside_unreadable(path, read.problem);
    if (kept_as.isEmpty()) {
        _leave_in_place(name, path);
        return;
    }
    _kept_files.append(KeptFile{path, kept_as, QString(), false});
}

namespace {

// What of `records` the next save leaves out, as the user is told and as the diagnostic line
// says it; both empty when the notes carry every record whole.
struct LeftOut {
    QString told;
    QString reason;
};

LeftOut left_out_of(const JsonRead& read) {
    const Json& records = read.value;
    const auto not_a_record = [](const Json& record) { return !record.is_object(); };
    if (std::any_of(records.begin(), records.end(), not_a_record))
        return {QString(),
                QStringLiteral("holds elements that are not notes, which the next save leaves out")};
    for (size_t index = 0; index < records.size(); ++index) {
        const QString part = part_left_out(records[index]);
        if (!part.isEmpty())
            return {QStringLiteral("parts of notes that Wispen cannot show"),
                    QStringLiteral("holds parts of notes that the next save leaves out (note %1: %2)")
                        .arg(index + 1)
                        .arg(part)};
    }
    if (read.halves_replaced)
        return {
            QStringLiteral("broken characters"),
            QStringLiteral("holds text escapes of half a character, which the next save writes as U+FFFD")};
    return {};
}

} // namespace

void Storage::_keep_before_leaving_out(const QString& path, const JsonRead& read) const {
    const LeftOut left_out = left_out_of(read);
    if (left_out.reason.isEmpty())
        return;
    const QString copy = keep_copy(path, left_out.reason);
    if (copy.isEmpty()) {
        _leave_in_place(NOTES_FILE, path);
        return;
    }
    _kept_files.append(KeptFile{path, copy, QString(), true, left_out.told});
}

void Storage::_leave_in_place(const QString& name, const QString& path) const {
    _kept_files.append(KeptFile{path, path, _write_beside(name, path), false});
}

QString Storage::_write_beside(const QString& name, const QString& path) const {
    const QString instead = unsaved_name(_path(name));
    _written_instead.insert(name, instead);
    write_diagnostic(QStringLiteral("Storage"),
                     QStringLiteral("Left %1 as it is; this run saves it as %2 instead")
                         .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(instead)));
    return instead;
}
