#pragma once

#include "platform/platform.h"

#include <QByteArray>
#include <QHash>
#include <QString>

// What this program's own last write left in each file, with the file's stamp right after it.
//
// A save with nothing changed must find out whether the file still holds the notes. Reading
// the whole file every few seconds (and the sync copy, which may sit on a slow drive) costs
// more than everything else in such a save; while the file's stamp is the one our write left,
// nothing has touched it since, and a look at the stamp is enough.
class WrittenFiles {
public:
    // Whether `path` still holds `bytes` because this program wrote or found exactly them
    // there, and nothing has written or replaced the file since. False tells nothing: read the
    // file. Right after a write the stamp cannot yet tell a write in the same clock step apart,
    // so the first save after it still reads the file; the saves after that need not.
    bool still_holds(const QString& path, const QByteArray& bytes) const;
    // Records that `path` holds `bytes` now, as a write or a full comparison just found.
    void remember(const QString& path, const QByteArray& bytes);
    void forget(const QString& path);

private:
    struct Written {
        QByteArray bytes;
        platform::FileStamp stamp;
    };
    QHash<QString, Written> _written;
};
