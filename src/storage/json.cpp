#include "storage/json.h"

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
        return !value.empty();
    }
    return false;
}
