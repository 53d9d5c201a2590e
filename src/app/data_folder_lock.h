#pragma once

#include <QLockFile>
#include <QString>

// Keeps the program to one running copy per data folder. The port lock alone lets two copies
// with different ports share one folder, and each would then overwrite the other's notes.
//
// The copy that holds the folder records beside the lock the port it listens on, so that a
// later start can ask that copy to come forward instead. The lock is a QLockFile: a lock left
// by a copy that crashed names a process that is gone (or, from another computer, is older
// than STALE_AFTER_MS and held by nobody), and the next start takes it over.
class DataFolderLock {
public:
    static inline const QString LOCK_FILE = QStringLiteral("instance.lock");
    static inline const QString PORT_FILE = QStringLiteral("instance.port");
    // A live holder keeps a system lock on the file however old it is, so age only ever
    // frees a lock that nobody holds any more, such as one from a computer that crashed.
    static constexpr int STALE_AFTER_MS = 30000;
    // How long a start waits for a holder that has only just taken the folder to record its
    // port.
    static constexpr int RECORD_WAIT_MS = 1000;

    enum class Outcome {
        taken,       // this process holds the folder and has recorded its port
        held,        // another running copy holds the folder
        unavailable, // no lock can be made in the folder (it cannot be written, for one)
    };

    explicit DataFolderLock(const QString& folder);
    // Releases the folder when it is still held.
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    // Takes the folder for this process, which listens on `port`.
    Outcome acquire(int port);

    // Once `acquire` found the folder held: the port its holder recorded, or 0 when there is
    // none to trust (none recorded in time, or the holder runs on another computer).
    int holder_port() const { return _holder_port; }

    // Lets the folder go for the next start. Never fails.
    void release();

    bool holds_lock() const { return _lock.isLocked(); }

private:
    Outcome _take(int port);
    bool _holder_is_elsewhere(const QString& host) const;
    void _record_port(int port) const;

    QString _folder;
    QLockFile _lock;
    int _holder_port = 0;
};
