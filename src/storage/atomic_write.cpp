#include "storage/atomic_write.h"

#include "platform/platform.h"
#include "storage/file_calls.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>

#include <cerrno>
#include <cstring>

namespace {

QString failure(const QString& path, const QString& error) {
    return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), error);
}

// Qt reports a short write (a full disk, a file size limit) as "Unknown error" or not at all,
// while the system's own reason is still in errno.
QString write_failure_reason(const QSaveFile& file, int error_number, qint64 written, qint64 wanted) {
    if (error_number != 0)
        return QString::fromLocal8Bit(std::strerror(error_number));
    if (file.error() != QFileDevice::NoError)
        return file.errorString();
    return QStringLiteral("only %1 of %2 bytes could be written").arg(written).arg(wanted);
}

enum class Step { written, failed, replacement_refused };

Step write_once(const QString& path, const QByteArray& bytes, QString& error) {
    QSaveFile file(path);
    // Writing in place would truncate the only good copy before the new one is complete.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
        error = failure(path, file.errorString());
        return Step::failed;
    }
    // Notes are private, whatever the umask and whatever mode an earlier file had: the new file
    // is its owner's alone before a byte goes in. A drive without file modes (a memory stick,
    // some cloud mounts) refuses, and the save goes on all the same.
    platform::make_open_file_private(file.handle());
    errno = 0;
    const qint64 written = file.write(bytes);
    if (written != bytes.size() || !file.flush()) {
        const QString reason = write_failure_reason(file, errno, written, bytes.size());
        file.cancelWriting();
        error = failure(path, reason);
        return Step::failed;
    }
    const QString refusal = commit_file(file);
    if (!refusal.isEmpty()) {
        error = failure(path, refusal);
        return Step::replacement_refused;
    }
    platform::sync_folder(QFileInfo(path).absolutePath().toUtf8().toStdString());
    return Step::written;
}

} // namespace

QString write_file_atomically(const QString& path, const QByteArray& bytes) {
    const platform::ReplaceRetries retries = platform::replace_retries();
    QString error;
    Step step = write_once(path, bytes, error);
    for (int retry = 0; step == Step::replacement_refused && retry < retries.times; ++retry) {
        QThread::msleep(static_cast<unsigned long>(retries.apart_ms));
        error.clear();
        step = write_once(path, bytes, error);
    }
    return error;
}

QString make_private_folder(const QString& path) {
    if (!QDir().mkpath(path))
        return failure(path, QStringLiteral("the folder cannot be made"));
    const std::string refusal = platform::make_folder_private(path.toUtf8().toStdString());
    return refusal.empty() ? QString() : failure(path, QString::fromStdString(refusal));
}

bool file_holds(const QString& path, const QByteArray& bytes) {
    const QFileInfo info(path);
    if (!info.isFile() || info.size() != bytes.size())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return file.readAll() == bytes && file.error() == QFileDevice::NoError;
}
