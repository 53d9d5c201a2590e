#pragma once

#include "storage/json.h"

#include <QString>

// How the settings dialog turns stored values into field texts and field texts back into
// values. Stored values may have been edited by hand, so any JSON type is accepted.

// The "Last saved" text: "Never" when there is no value, "Unknown" when it is not a readable
// local ISO 8601 date-time, otherwise e.g. "March 05, 2024 at 02:07 PM" in English whatever
// the user's language.
QString last_saved_text(const Json* last_saved);

// A number field's text for a stored value: whole numbers in decimal, text as it is, and
// `fallback` for anything that cannot be shown as a number.
QString number_field_text(const Json* value, const QString& fallback);

// A trimmed decimal whole number with an optional sign inside [low, high], else `fallback`.
int read_number_in_range(const QString& text, int low, int high, int fallback);
