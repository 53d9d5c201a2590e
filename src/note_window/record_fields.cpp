/*
 * Reads single fields out of a note's JSON record without ever converting between types, apart
 * from rounding real numbers. The readers that take a key look it up through `field`, then test
 * the value's type before getting it, because a get of the wrong type would throw.
 * `window_opacity` is handed the value itself and always yields a number.
 */
#include "note_window/record_fields.h"

#include <cmath>
#include <limits>

namespace record_fields {

namespace {
// The pointer leads into `record` itself, so it is good only while the record lives unchanged;
// `array` hands the same pointer on to its caller.
const Json* field(const Json& record, const char* key) {
    if (!record.is_object())
        return nullptr;
    const auto found = record.find(key);
    return found == record.end() ? nullptr : &*found;
}

// The range is tested before rounding, so the cast cannot overflow: 12.5 gives 13, -12.5 gives
// -13, and 2147483647.4 gives nothing.
std::optional<int> within_int_range(double value) {
    if (!std::isfinite(value) || value < std::numeric_limits<int>::min() ||
        value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(std::lround(value));
}
} // namespace

std::optional<Json> stored(const Json& record, const char* key) {
    const Json* value = field(record, key);
    return value ? std::optional<Json>(*value) : std::nullopt;
}

double window_opacity(const Json& opacity) {
    // A number too long for 64 bits is still a number, however far outside the range.
    const std::string digits = long_whole_number_digits(opacity);
    if (!digits.empty())
        return digits.front() == '-' ? 0.0 : 1.0;
    if (!opacity.is_number())
        return DEFAULT_OPACITY;
    // Not clamped: 1.5 comes back as 1.5.
    const double value = opacity.get<double>();
    return std::isfinite(value) ? value : DEFAULT_OPACITY;
}

std::optional<QString> text(const Json& record, const char* key) {
    const Json* value = field(record, key);
    if (!value || !value->is_string())
        return std::nullopt;
    return stored_text(value->get_ref<const std::string&>());
}

std::optional<int> whole_number(const Json& record, const char* key) {
    const Json* value = field(record, key);
    if (!value)
        return std::nullopt;
    // Unsigned goes first because `is_number_integer` holds for it too: read as signed,
    // 18446744073709551615 would turn into -1 and pass the range test.
    if (value->is_number_unsigned()) {
        const auto number = value->get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
            return std::nullopt;
        return static_cast<int>(number);
    }
    if (value->is_number_integer()) {
        const auto number = value->get<std::int64_t>();
        if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
            return std::nullopt;
        return static_cast<int>(number);
    }
    if (value->is_number_float())
        return within_int_range(value->get<double>());
    return std::nullopt;
}

// A 0, a 1 or the text "true" gives nothing.
std::optional<bool> flag(const Json& record, const char* key) {
    const Json* value = field(record, key);
    if (!value || !value->is_boolean())
        return std::nullopt;
    return value->get<bool>();
}

const Json* array(const Json& record, const char* key) {
    const Json* value = field(record, key);
    return value && value->is_array() ? value : nullptr;
}

} // namespace record_fields
