#pragma once

#include <QString>

// Moves an existing file that could not be read out of the way, so that the next write cannot
// destroy what it holds: it becomes "<name>.unreadable-YYYYMMDD-HHMMSS" in the same folder,
// with "-2", "-3", … added when that name is taken. Writes one diagnostic line naming the new
// file (or saying why it could not be moved). Returns the new path, or an empty string.
QString set_aside_unreadable(const QString& path, const QString& problem);

// Keeps a copy of the file at `path` under the same kind of name, because the next write will
// leave out part of what it holds (`reason` says which part). Writes one diagnostic line naming
// the copy (or saying why none could be made). Returns the copy's path, or an empty string.
QString keep_copy(const QString& path, const QString& reason);

// Keeps a copy of the file at `path` as "<name>.before-YYYYMMDD-HHMMSS" (with "-2", "-3", …
// when taken), because this run is about to replace what it holds (`reason` says why). Writes
// one diagnostic line naming the copy (or saying why none could be made). Returns the copy's
// path, or an empty string.
QString keep_before_replacing(const QString& path, const QString& reason);

// A free name beside `path` for what this run would have written to it, while `path` itself
// must stay as it is: "<name>.unsaved-YYYYMMDD-HHMMSS", with "-2", "-3", … when taken. Empty
// when no free name is found.
QString unsaved_name(const QString& path);
