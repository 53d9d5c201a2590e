#include "storage/storage.h"

#include <QDir>

namespace {

QString base_folder() {
    const QString app_data = qEnvironmentVariable("APPDATA");
    return app_data.isEmpty() ? QDir::homePath() : app_data;
}

} // namespace

Storage::Storage() : _dir(QDir(base_folder()).filePath(QStringLiteral("Wispen"))) {
    // A folder that cannot be made shows up as the failure of the first write, which logs it.
    QDir().mkpath(_dir);
}

QString Storage::_path(const QString& name) const {
    return QDir(_dir).filePath(name);
}
