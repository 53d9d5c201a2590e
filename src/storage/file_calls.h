#pragma once

#include <QString>

#include <functional>

class QFile;
class QSaveFile;

// The file operations whose failure decides whether a file the program could not use is moved,
// copied or left alone. Each returns why it failed, or an empty string. Tests put failing
// operations here to see what the program does when the system refuses one.
struct FileCalls {
    // Opens `file` for reading.
    std::function<QString(QFile& file)> open_for_reading;
    // Gives the file at `from` the name `to`, never replacing anything already called `to`.
    std::function<QString(const QString& from, const QString& to)> rename;
    // Copies the file at `from` to `to`, never replacing anything already called `to`.
    std::function<QString(const QString& from, const QString& to)> copy;
    // Puts the new file written through `file` in the place of the old one.
    std::function<QString(QSaveFile& file)> commit;
};

// Replaces the operations in use; an empty member stands for the system's own.
void set_file_calls(FileCalls calls);

QString open_for_reading(QFile& file);
QString rename_file(const QString& from, const QString& to);
QString copy_file(const QString& from, const QString& to);
QString commit_file(QSaveFile& file);
