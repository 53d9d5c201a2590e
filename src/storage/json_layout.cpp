#include "storage/json_layout.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

// One code point from `text` at `pos`, advancing `pos`; an ill-formed sequence yields U+FFFD
// and consumes one byte, so that nothing that follows it is lost.
char32_t next_code_point(const std::string& text, size_t& pos) {
    // The cast keeps bytes from 0x80 up from turning negative where char is signed, which would
    // spoil the range tests below. `pos` must lie inside the text on entry.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    int length = 0;
    char32_t code = 0;
    char32_t minimum = 0;
    // 0xC0 and 0xC1 could only begin an overlong form, 0x80 to 0xBF are continuation bytes, and
    // 0xF5 and up would pass U+10FFFF, so none of them is accepted as a lead.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        minimum = 0x10000;
    } else {
        ++pos;
        return REPLACEMENT_CHARACTER;
    }
    // A sequence cut off by the end of the text is caught here, before the loop reads its
    // continuation bytes.
    if (pos + static_cast<size_t>(length) > text.size()) {
        ++pos;
        return REPLACEMENT_CHARACTER;
    }
    for (int i = 1; i < length; ++i) {
        const unsigned char continuation = byte(pos + static_cast<size_t>(i));
        if ((continuation & 0xC0) != 0x80) {
            ++pos;
            return REPLACEMENT_CHARACTER;
        }
        // Each continuation byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82, then 0x20AC,
        // the euro sign.
        code = (code << 6) | (continuation & 0x3F);
    }
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    // The bit patterns alone let some bad values through: E0 80 80 decodes to 0, below the
    // three-byte minimum of 0x800, and ED A0 80 to the surrogate 0xD800.
    if (code < minimum || code > 0x10FFFF || surrogate) {
        ++pos;
        return REPLACEMENT_CHARACTER;
    }
    pos += static_cast<size_t>(length);
    return code;
}

void append_utf8(QByteArray& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

void append_u_escape(QByteArray& out, unsigned unit) {
    // Backslash, u, four hex digits and the closing zero take seven bytes, so `unit` must not
    // exceed 0xFFFF; larger code points come here as two surrogates.
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "\\u%04x", unit);
    out += buffer;
}

bool is_plain_ascii(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte <= 0x7E && byte != '"' && byte != '\\';
}

void append_string(QByteArray& out, const std::string& text, TextForm form) {
    out += '"';
    for (size_t pos = 0; pos < text.size();) {
        // Most of a note is plain ASCII, which both forms write as it is: copy a whole run at
        // once, since saving goes through every character of every note.
        size_t run_end = pos;
        while (run_end < text.size() && is_plain_ascii(text[run_end]))
            ++run_end;
        if (run_end > pos) {
            out.append(text.data() + pos, static_cast<qsizetype>(run_end - pos));
            pos = run_end;
            continue;
        }
        // What stops a run is a quote, a backslash, a control character, 0x7F or a byte of a
        // longer sequence. next_code_point moves `pos` by at least one, so the loop always ends.
        const char32_t code = next_code_point(text, pos);
        switch (code) {
        case U'"':
            out += "\\\"";
            // This continues the outer loop, past the general cases below the switch.
            continue;
        case U'\\':
            out += "\\\\";
            continue;
        case U'\n':
            out += "\\n";
            continue;
        case U'\r':
            out += "\\r";
            continue;
        case U'\t':
            out += "\\t";
            continue;
        case U'\b':
            out += "\\b";
            continue;
        case U'\f':
            out += "\\f";
            continue;
        default:
            break;
        }
        // JSON forbids raw control characters in a string, so those without a short escape are
        // escaped in both forms.
        if (code < 0x20) {
            append_u_escape(out, code);
        } else if (form == TextForm::Utf8 || code <= 0x7E) {
            append_utf8(out, code);
        } else if (code < 0x10000) {
            append_u_escape(out, code);
        } else {
            // Beyond 0xFFFF an escape needs a surrogate pair. For U+1F600 the offset is 0xF600:
            // its upper ten bits, 0x3D, give d83d and its lower ten, 0x200, give de00.
            const char32_t offset = code - 0x10000;
            append_u_escape(out, 0xD800 + (offset >> 10));
            append_u_escape(out, 0xDC00 + (offset & 0x3FF));
        }
    }
    out += '"';
}

void append_indent(QByteArray& out, int depth) {
    out += '\n';
    out.append(depth * 2, ' ');
}

// `depth` is the level of the value itself: members go one level deeper and the closing bracket
// returns to it. The first line gets no indentation here, since the caller has already written
// what precedes it.
void append_value(QByteArray& out, const Json& value, TextForm form, int depth) {
    switch (value.type()) {
    case Json::value_t::object: {
        if (value.empty()) {
            out += "{}";
            return;
        }
        out += '{';
        bool first = true;
        for (const auto& [key, member] : value.items()) {
            if (!first)
                out += ',';
            first = false;
            append_indent(out, depth + 1);
            append_string(out, key, form);
            out += ": ";
            append_value(out, member, form, depth + 1);
        }
        append_indent(out, depth);
        out += '}';
        return;
    }
    case Json::value_t::array: {
        if (value.empty()) {
            out += "[]";
            return;
        }
        out += '[';
        bool first = true;
        for (const Json& element : value) {
            if (!first)
                out += ',';
            first = false;
            append_indent(out, depth + 1);
            append_value(out, element, form, depth + 1);
        }
        append_indent(out, depth);
        out += ']';
        return;
    }
    case Json::value_t::string:
        append_string(out, value.get_ref<const Json::string_t&>(), form);
        return;
    case Json::value_t::boolean:
        out += value.get<bool>() ? "true" : "false";
        return;
    case Json::value_t::number_integer:
        out += QByteArray::number(static_cast<qlonglong>(value.get<Json::number_integer_t>()));
        return;
    case Json::value_t::number_unsigned:
        out += QByteArray::number(static_cast<qulonglong>(value.get<Json::number_unsigned_t>()));
        return;
    case Json::value_t::number_float:
        out += real_text(value.get<Json::number_float_t>());
        return;
    case Json::value_t::binary: {
        const std::string digits = long_whole_number_digits(value);
        // Binary data that holds no long number has no JSON form and becomes null.
        out += digits.empty() ? QByteArray("null") : QByteArray::fromStdString(digits);
        return;
    }
    case Json::value_t::null:
    case Json::value_t::discarded:
        out += "null";
        return;
    }
}

} // namespace

QByteArray real_text(double number) {
    // JSON has no spelling for NaN or the infinities.
    if (!std::isfinite(number))
        return QByteArrayLiteral("null");

    // The shortest round-trip digits in scientific form, e.g. "-1.2345e+15", taken apart
    // into sign, significant digits and the decimal exponent of the first digit.
    char buffer[64];
    // The shortest scientific form of a double takes at most 24 characters, so the buffer
    // suffices. to_chars writes no closing zero, hence the string built from `result.ptr`.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::scientific);
    const std::string scientific(buffer, result.ptr);
    const size_t e_pos = scientific.find('e');
    std::string mantissa = scientific.substr(0, e_pos);
    const int exponent = std::stoi(scientific.substr(e_pos + 1));

    QByteArray out;
    // The sign is taken from the text, so -0.0 keeps it and comes out as "-0.0".
    if (!mantissa.empty() && mantissa[0] == '-') {
        out += '-';
        mantissa.erase(0, 1);
    }
    std::string digits;
    for (char c : mantissa) {
        if (c != '.')
            digits += c;
    }
    const int point = exponent + 1; // digits before the decimal point
    const int count = static_cast<int>(digits.size());

    // Decimal exponents from -4 to 15 are written out in full: 1e15 gets all its zeros, while 1e16
    // becomes "1e+16" and 0.00001 becomes "1e-05".
    if (point > -4 && point <= 16) {
        if (point <= 0) {
            out += "0.";
            // 0.00012 has the digits "12" and point -3, so three zeros go between "0." and the
            // digits.
            out.append(-point, '0');
            out += digits.c_str();
        } else if (point >= count) {
            out += digits.c_str();
            out.append(point - count, '0');
            // The ".0" keeps a whole real apart from an integer when the file is read again.
            out += ".0";
        } else {
            // 1234.5 has the digits "12345" and point 4, which splits them into "1234" and "5".
            out += QByteArray(digits.c_str(), point);
            out += '.';
            out += digits.c_str() + point;
        }
        return out;
    }

    out += digits[0];
    if (count > 1) {
        out += '.';
        out += digits.c_str() + 1;
    }
    char exponent_text[16];
    // The exponent has a sign and at least two digits; 1e100 takes three.
    std::snprintf(exponent_text, sizeof exponent_text, "e%c%02d", exponent < 0 ? '-' : '+',
                  std::abs(exponent));
    out += exponent_text;
    return out;
}

QByteArray json_layout(const Json& value, TextForm form) {
    QByteArray out;
    append_value(out, value, form, 0);
    return out;
}

QByteArray json_element_layout(const Json& value, TextForm form) {
    QByteArray out;
    // Depth 1 indents the inner lines as for an element of a top-level array; the element's own
    // first line is left to json_array_layout.
    append_value(out, value, form, 1);
    return out;
}

QByteArray json_array_layout(const QList<QByteArray>& element_texts) {
    if (element_texts.isEmpty())
        return QByteArrayLiteral("[]");
    // The sum is exact: the comma the first element lacks makes up for the line break before the
    // closing bracket. Two texts of 5 bytes give 2 + 9 + 9 = 20.
    qsizetype size = 2;
    for (const QByteArray& text : element_texts)
        size += text.size() + 4; // the comma, the line break and the indentation before it
    QByteArray out;
    out.reserve(size);
    out += '[';
    bool first = true;
    for (const QByteArray& text : element_texts) {
        if (!first)
            out += ',';
        first = false;
        append_indent(out, 1);
        // The text goes in unchanged, so it must already be indented for depth 1.
        out += text;
    }
    append_indent(out, 0);
    out += ']';
    return out;
}
