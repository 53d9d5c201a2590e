#pragma once

#include "storage/json.h"

#include <QByteArray>
#include <QList>

// How characters beyond ASCII appear in a written file.
enum class TextForm {
    AsciiOnly, // \uXXXX escapes, surrogate pairs beyond U+FFFF (the settings file)
    Utf8,      // the characters themselves (the notes file and its sync copy)
};

// The exact bytes of `value` as the program's files hold it: two-space indentation, one
// element or member per line, ": " between key and value, "[]" and "{}" for empty containers,
// reals in their shortest round-trip form with ".0" for whole values, whole numbers too long for
// 64 bits (long_whole_number) in the digits they were read with, no final line break.
// Text that is not valid UTF-8 is written with U+FFFD in place of each bad byte; NaN and the
// infinities, which JSON cannot hold, are written as null.
QByteArray json_layout(const Json& value, TextForm form);

// `value` laid out as an element of a top-level array, as json_layout writes it inside that
// array: one level deeper, without the line break and indentation that lead up to it.
QByteArray json_element_layout(const Json& value, TextForm form);

// The top-level array whose elements are laid out in `element_texts` (each as
// json_element_layout gives it): the same bytes as json_layout of the array itself.
QByteArray json_array_layout(const QList<QByteArray>& element_texts);

// The shortest text that reads back as `number`, laid out the way the files have always held
// reals: plain decimals while the point sits within 16 digits of the first one, otherwise an
// exponent ("1e+16", "1e-05"); a whole value keeps ".0".
QByteArray real_text(double number);
