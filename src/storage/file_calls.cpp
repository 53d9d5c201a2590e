#include "storage/file_calls.h"

#include "platform/platform.h"

#include <QFile>
#include <QSaveFile>

#include <mutex>

namespace {

FileCalls& installed() {
    static FileCalls calls;
    return calls;
}

// A save writes the sync folder's files on a thread of its own: the operations put in place of
// the system's are called one at a time, as they are written to be.
std::mutex& installed_lock() {
    static std::mutex lock;
    return lock;
}

} // namespace

void set_file_calls(FileCalls calls) {
    const std::lock_guard<std::mutex> hold(installed_lock());
    installed() = std::move(calls);
}

QString open_for_reading(QFile& file) {
    {
        const std::lock_guard<std::mutex> hold(installed_lock());
        if (installed().open_for_reading)
            return installed().open_for_reading(file);
    }
    return file.open(QIODevice::ReadOnly) ? QString() : file.errorString();
}

QString rename_file(const QString& from, const QString& to) {
    {
        const std::lock_guard<std::mutex> hold(installed_lock());
        if (installed().rename)
            return installed().rename(from, to);
    }
    QFile file(from);
    return file.rename(to) ? QString() : file.errorString();
}

QString copy_file(const QString& from, const QString& to) {
    {
        const std::lock_guard<std::mutex> hold(installed_lock());
        if (installed().copy)
            return installed().copy(from, to);
    }
    QFile file(from);
    if (!file.copy(to))
        return file.errorString();
    // The copy takes the mode of the file it copies, which may be an older, readable one.
    platform::make_file_private(to.toUtf8().toStdString());
    return QString();
}

QString commit_file(QSaveFile& file) {
    {
        const std::lock_guard<std::mutex> hold(installed_lock());
        if (installed().commit)
            return installed().commit(file);
    }
    // commit() syncs the temporary file to disk before it renames it over the target.
    return file.commit() ? QString() : file.errorString();
}
