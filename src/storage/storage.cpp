#include "storage/storage.h"

#include "platform/platform.h"

#include <QDir>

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
