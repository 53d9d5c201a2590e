#include "storage/json.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstdint>
#include <cstring>

bool counts_as_true(const Json& value) {
    switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
        return false;
    case Json::value_t::boolean:
        return value.get<bool>();
    case Json::value_t::number_integer:
        return value.get<Json::number_integer_t>() != 0;
    case Json::value_t::number_unsigned:
        return value.get<Json::number_unsigned_t>() != 0;
    case Json::value_t::number_float:
        // NaN is not zero, so it is true, as in every language that tests numbers this way.
        return value.get<Json::number_float_t>() != 0.0;
    case Json::value_t::string:
        return !value.get_ref<const Json::string_t&>().empty();
    case Json::value_t::array:
    case Json::value_t::object:
    case Json::value_t::binary:
        // A long number held as digits is binary, and the library calls no binary value empty, so
        // it reads as true.
        return !value.empty();
    }
    return false;
}

bool written_alike(const Json& a, const Json& b) {
    // A whole number read from a file is unsigned, one a note writes is signed: both are
    // written as the same digits.
    if (a.is_number_integer() && b.is_number_integer())
        return a == b;
    if (a.type() != b.type() || a.size() != b.size())
        return false;
    switch (a.type()) {
    case Json::value_t::number_float: {
        const double x = a.get<double>();
        const double y = b.get<double>();
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    case Json::value_t::array:
        return std::equal(a.begin(), a.end(), b.begin(), written_alike);
    case Json::value_t::object:
        for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y) {
            if (x.key() != y.key() || !written_alike(*x, *y))
                return false;
        }
        return true;
    default:
        return a == b;
    }
}

namespace {
// Marks the binary values that hold a long number's digits; no file this program reads has
// any other binary value.
constexpr std::uint8_t LONG_NUMBER_SUBTYPE = 'd';
} // namespace

Json long_whole_number(const std::string& digits) {
    return Json::binary(Json::binary_t::container_type(digits.begin(), digits.end()), LONG_NUMBER_SUBTYPE);
}

std::string long_whole_number_digits(const Json& value) {
    if (!value.is_binary())
        return {};
    const Json::binary_t& bytes = value.get_binary();
    // The subtype is checked so that other binary data is not mistaken for digits.
    if (!bytes.has_subtype() || bytes.subtype() != LONG_NUMBER_SUBTYPE)
        return {};
    return std::string(bytes.begin(), bytes.end());
}

QString stored_text(const std::string& utf8) {
    QStringDecoder decode(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decode(QByteArrayView(utf8.data(), static_cast<qsizetype>(utf8.size())));
}
