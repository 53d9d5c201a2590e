#pragma once

#include "storage/file_calls.h"

#include <QFile>
#include <QSaveFile>
#include <QString>

// Makes the storage code's file operations fail the way a system can refuse them, for as long
// as it lives; the system's own operations come back when it ends.
class FileFaults {
public:
    explicit FileFaults(FileCalls calls) { set_file_calls(std::move(calls)); }
    ~FileFaults() { set_file_calls({}); }
    FileFaults(const FileFaults&) = delete;
    FileFaults& operator=(const FileFaults&) = delete;

    // Every rename is refused, as when another program holds the file open on Windows.
    static FileCalls refused_rename() {
        FileCalls calls;
        calls.rename = [](const QString&, const QString&) { return QStringLiteral("Access is denied"); };
        return calls;
    }

    // The first `refusals` replacements of the file at `path` by its new copy are refused, as
    // when another program holds the old file open on Windows for a moment; every attempt on it
    // is counted in `attempts`. Other files are written as usual.
    static FileCalls refused_replacement(const QString& path, int refusals, int& attempts) {
        FileCalls calls;
        calls.commit = [path, refusals, &attempts](QSaveFile& file) {
            if (file.fileName() == path && ++attempts <= refusals) {
                file.cancelWriting();
                return QStringLiteral("Access is denied");
            }
            return file.commit() ? QString() : file.errorString();
        };
        return calls;
    }

    // Every copy fails, as on a full disk.
    static FileCalls failed_copy() {
        FileCalls calls;
        calls.copy = [](const QString&, const QString&) { return QStringLiteral("No space left on device"); };
        return calls;
    }

    // The first `refusals` opens for reading are refused (all of them when negative); every
    // attempt is counted in `attempts`.
    static FileCalls refused_open(int refusals, int& attempts) {
        FileCalls calls;
        calls.open_for_reading = [refusals, &attempts](QFile& file) {
            ++attempts;
            if (refusals < 0 || attempts <= refusals)
                return QStringLiteral("Permission denied");
            return file.open(QIODevice::ReadOnly) ? QString() : file.errorString();
        };
        return calls;
    }
};
