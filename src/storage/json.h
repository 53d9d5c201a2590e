#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <string>

// Records keep the key order they were read or built in, which both files depend on.
using Json = nlohmann::ordered_json;

// How a stored value that is used as a condition (`visible`, `startup`, `sync_path`) reads:
// false, null, zero, "" and empty arrays or objects are false; everything else is true.
bool counts_as_true(const Json& value);

// Whether `a` and `b` are written to a file as the same bytes: of the same kind (a whole 1 is
// written "1", a real 1.0 "1.0") and equal, reals bit for bit (0.0 and -0.0 differ), members in
// the same order. JSON's own equality calls 1 and 1.0 equal, which a file does not.
bool written_alike(const Json& a, const Json& b);

// A whole number too long for 64 bits, as a file wrote it: the JSON library reads one as a real
// and would write it back rounded ("1e+20"). It is held as its digits instead, in a value that no
// reader takes for a number (a hand-edited value that large fits no field anyway), and the
// files' layout writes those digits back.
Json long_whole_number(const std::string& digits);
// The digits of such a number, with its sign; empty for any other value.
std::string long_whole_number_digits(const Json& value);

// A stored text as the user wrote it. Qt's usual UTF-8 decoding drops a leading U+FEFF as if it
// marked the byte order, but inside a record it is the text's own first character.
QString stored_text(const std::string& utf8);
