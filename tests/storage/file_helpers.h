#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include "platform/platform.h"

#include <cstdint>

inline bool write_bytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// An unreadable file gives a marker text, so a comparison fails visibly instead of passing for an
// empty file.
inline QByteArray read_bytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArrayLiteral("<unreadable>");
    return file.readAll();
}

// Every entry of `folder` except "." and "..", hidden ones included, sorted by name.
inline QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// Which file the name stands for on its volume (the inode; on Windows the file index), or 0.
inline std::uint64_t inode_of(const QString& path) {
    platform::FileStamp stamp;
    return platform::file_stamp(path.toUtf8().toStdString(), stamp) ? stamp.file : 0;
}
