#include "storage/storage.h"

#include "platform/platform.h"
#include "storage/diagnostic.h"
#include "storage/json_reading.h"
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
    QDir().mkpath(_dir);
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

void Storage::_keep_before_leaving_out(const QString& path, const Json& records) const {
    const auto not_a_record = [](const Json& record) { return !record.is_object(); };
    if (std::none_of(records.begin(), records.end(), not_a_record))
        return;
    const QString copy =
        keep_copy(path, QStringLiteral("holds elements that are not notes, which the next save leaves out"));
    if (copy.isEmpty()) {
        _leave_in_place(NOTES_FILE, path);
        return;
    }
    _kept_files.append(KeptFile{path, copy, QString(), true});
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
