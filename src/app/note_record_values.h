#pragma once

#include "storage/json.h"

#include <QString>

// The two values the controller itself takes from a stored note record before it builds the
// window. A hand-edited file can hold anything there; what cannot be used gives the defaults.

// `color` when it is "#" and six hexadecimal digits, otherwise `fallback`.
QString record_color(const Json& record, const QString& fallback);

// `opacity` when it is a number, otherwise `fallback`.
double record_opacity(const Json& record, double fallback);
