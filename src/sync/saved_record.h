#pragma once

#include "storage/json.h"

#include <QtGlobal>

#include <memory>

// A note as a save writes it: its record, and a number that is new whenever the record is. What
// the sync folder makes of a record (its layout in this computer's file, its digest) is made
// once per version of it, so a save after one edit makes it for one note.
struct SavedRecord {
    std::shared_ptr<const Json> record;
    quint64 version = 0;
};
