#pragma once

#include <QString>

#include <optional>

#include "storage/json.h"

// Lenient reads of one field of a stored note record. A record can be edited by hand, so each
// read gives nothing when the field is missing or holds a value of another type, and the caller
// falls back to that field's default while keeping the rest of the record.
namespace record_fields {

// The opacity a note shows when it is given none, or a stored one that is no number.
inline constexpr double DEFAULT_OPACITY = 0.92;

// The field exactly as stored, whatever its type (null included), or nothing when it is missing.
// For the fields a note carries unchanged from the file back to the file.
std::optional<Json> stored(const Json& record, const char* key);

// A stored or chosen opacity as the window applies it: a finite number as it stands, anything
// else the default.
double window_opacity(const Json& opacity);

std::optional<QString> text(const Json& record, const char* key);

// Whole numbers as they are; a real number is rounded to the nearest whole one. Values beyond
// the range of a screen coordinate (or not finite) give nothing.
std::optional<int> whole_number(const Json& record, const char* key);

std::optional<bool> flag(const Json& record, const char* key);

// The field when it is an array, otherwise nothing.
const Json* array(const Json& record, const char* key);

} // namespace record_fields
