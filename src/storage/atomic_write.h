#pragma once

#include <QByteArray>
#include <QString>

// Replaces the file at `path` with `bytes` in one step: the bytes go to a temporary file in the
// same folder, which is synced and then renamed over the target, and the folder is synced
// after the rename. On any failure the previous file stays whole and the temporary file is
// removed. Returns a description of the failure, or an empty string.
QString write_file_atomically(const QString& path, const QByteArray& bytes);

// Makes the folder at `path` with any missing parents, and keeps it to its owner alone: a new
// folder and one already there alike. Returns a description of the failure, naming the folder,
// or an empty string.
QString make_private_folder(const QString& path);

// Whether the file at `path` already holds exactly `bytes`.
bool file_holds(const QString& path, const QByteArray& bytes);
