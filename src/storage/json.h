#pragma once

#include <nlohmann/json.hpp>

// Records keep the key order they were read or built in, which both files depend on.
using Json = nlohmann::ordered_json;

// How a stored value that is used as a condition (`visible`, `startup`, `sync_path`) reads:
// false, null, zero, "" and empty arrays or objects are false; everything else is true.
bool counts_as_true(const Json& value);
