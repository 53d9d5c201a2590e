#include "app/data_folder_lock.h"

#include "platform/platform.h"
#include "storage/atomic_write.h"
#include "storage/diagnostic.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QList>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>

namespace {

constexpr int POLL_MS = 20;
// A record is two short lines; anything longer is not one.
constexpr qint64 MAX_RECORD_SIZE = 64;
constexpr int MAX_PORT = 65535;

struct PortRecord {
    qint64 pid = 0;
    int port = 0;
};

// The port first, then the process that listens on it, which ties the record to the lock: a
// record left by an earlier holder names another process.
QByteArray record_bytes(int port) {
    return QByteArray::number(port) + '\n' + QByteArray::number(QCoreApplication::applicationPid()) + '\n';
}

// Anything but the two lines of a record, with a port a process can listen on, gives none.
PortRecord read_record(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.read(MAX_RECORD_SIZE + 1);
    if (bytes.size() > MAX_RECORD_SIZE || !bytes.endsWith('\n'))
        return {};
    const QList<QByteArray> lines = bytes.chopped(1).split('\n');
    if (lines.size() != 2)
        return {};
    bool port_ok = false;
    bool pid_ok = false;
    const int port = lines[0].toInt(&port_ok);
    const qint64 pid = lines[1].toLongLong(&pid_ok);
    if (!port_ok || !pid_ok || port < 1 || port > MAX_PORT || pid <= 0)
        return {};
    return {pid, port};
}

QString lock_problem(QLockFile::LockError error) {
    switch (error) {
    case QLockFile::PermissionError:
        return QStringLiteral("permission denied");
    case QLockFile::LockFailedError:
        return QStringLiteral("held by another process");
    case QLockFile::NoError:
    case QLockFile::UnknownError:
        break;
    }
    return QStringLiteral("the lock file cannot be made");
}

void log_line(const QString& message) {
    write_diagnostic(QStringLiteral("App"), message);
}

// This computer's name as a lock file records it. That is not always the host name the rest of
// Qt reports: on Windows a lock names the computer as VM where the host name is vm, and the
// computer name is cut to fifteen characters where the host name is not. A lock of our own,
// read back, names it exactly as the holder's lock does.
QString name_in_lock_files() {
    static const QString name = [] {
        QTemporaryDir folder;
        QLockFile probe(folder.filePath(QStringLiteral("probe.lock")));
        qint64 pid = 0;
        QString host;
        QString application;
        if (folder.isValid() && probe.tryLock(0) && probe.getLockInfo(&pid, &host, &application))
            return host;
        return QSysInfo::machineHostName();
    }();
    return name;
}

// Computer names are names without case on every system a data folder is shared between.
bool same_computer(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

DataFolderLock::DataFolderLock(const QString& folder)
    : _folder(folder), _lock(QDir(folder).filePath(LOCK_FILE)) {
    _lock.setStaleLockTime(STALE_AFTER_MS);
}

DataFolderLock::~DataFolderLock() {
    release();
}

DataFolderLock::Outcome DataFolderLock::acquire(int port) {
    if (_lock.isLocked())
        return Outcome::taken;
    _holder_port = 0;
    const Outcome outcome = _take(port);
    if (outcome == Outcome::unavailable)
        log_line(QStringLiteral("Could not lock the data folder %1 (%2); starting all the same")
                     .arg(QDir::toNativeSeparators(_folder), lock_problem(_lock.error())));
    return outcome;
}

DataFolderLock::Outcome DataFolderLock::_take(int port) {
    const QDeadlineTimer deadline(RECORD_WAIT_MS);
    for (;;) {
        if (_lock.tryLock(0)) {
            // The lock names this computer and process; like every file here it is the user's.
            platform::make_file_private(QDir(_folder).filePath(LOCK_FILE).toUtf8().toStdString());
            _record_port(port);
            return Outcome::taken;
        }
        if (_lock.error() != QLockFile::LockFailedError)
            return Outcome::unavailable;
        qint64 pid = 0;
        QString host;
        QString application;
        // A holder that has only just made the lock file may not have filled it in yet.
        if (_lock.getLockInfo(&pid, &host, &application)) {
            if (_holder_is_elsewhere(host))
                return Outcome::held;
            const PortRecord record = read_record(QDir(_folder).filePath(PORT_FILE));
            if (record.pid == pid) {
                _holder_port = record.port;
                return Outcome::held;
            }
        }
        // Held, but its port is not recorded yet, or the lock was let go meanwhile: look again.
        if (deadline.hasExpired())
            return Outcome::held;
        QThread::msleep(POLL_MS);
    }
}

bool DataFolderLock::_holder_is_elsewhere(const QString& host) const {
    if (host.isEmpty() || same_computer(host, name_in_lock_files()) ||
        same_computer(host, QSysInfo::machineHostName()))
        return false;
    // Its port is on that computer, so there is nobody here to bring forward; at least say why
    // this start ends.
    log_line(QStringLiteral("The data folder %1 is in use by Wispen on %2; not starting a second copy on it")
                 .arg(QDir::toNativeSeparators(_folder), host));
    return true;
}

void DataFolderLock::_record_port(int port) const {
    const QString error = write_file_atomically(QDir(_folder).filePath(PORT_FILE), record_bytes(port));
    if (!error.isEmpty())
        log_line(QStringLiteral("Could not record the instance port: %1").arg(error));
}

void DataFolderLock::release() {
    if (!_lock.isLocked())
        return;
    // The record goes first: while the lock stays, a start that finds no record waits for one
    // and then takes the folder once the lock is gone.
    QFile::remove(QDir(_folder).filePath(PORT_FILE));
    _lock.unlock();
}
