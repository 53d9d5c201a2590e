#pragma once

#include <QString>

// Moves an existing file that could not be read out of the way, so that the next write cannot
// destroy what it holds: it becomes "<name>.unreadable-YYYYMMDD-HHMMSS" in the same folder,
// with "-2", "-3", … added when that name is taken. Writes one diagnostic line naming the new
// file (or saying why it could not be moved). Returns the new path, or an empty string.
QString set_aside_unreadable(const QString& path, const QString& problem);
