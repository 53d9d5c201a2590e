#pragma once

#include "storage/json.h"

#include <QString>

// The two values the controller itself takes from a stored note record before it builds the
// window. A hand-edited file can hold anything there.

// `color` when it is exactly "#" and six hexadecimal digits, otherwise `fallback`.
QString record_color(const Json& record, const QString& fallback);

// `opacity` exactly as stored, whole or real (and even when it is no number, which the window
// shows at its default opacity), so that it is written back as it was read; `fallback` when the
// record has no opacity.
Json record_opacity(const Json& record, const Json& fallback);
