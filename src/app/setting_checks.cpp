#include "app/setting_checks.h"

#include <cmath>
#include <optional>

namespace {

// A JSON number with no fractional part (21 or 21.0) inside [low, high]; booleans, text and
// null are not numbers here, even where a scripting language would convert them.
std::optional<int> whole_number_within(const Json& value, int low, int high) {
    if (value.is_number_integer()) {
        if (value.is_number_unsigned()) {
            const auto number = value.get<std::uint64_t>();
            if (number >= static_cast<std::uint64_t>(low) && number <= static_cast<std::uint64_t>(high))
                return static_cast<int>(number);
            return std::nullopt;
        }
        const auto number = value.get<std::int64_t>();
        if (number >= low && number <= high)
            return static_cast<int>(number);
        return std::nullopt;
    }
    if (value.is_number_float()) {
        const double number = value.get<double>();
        if (std::isfinite(number) && std::floor(number) == number && number >= low && number <= high)
            return static_cast<int>(number);
    }
    return std::nullopt;
}

} // namespace

int autosave_interval_ms(const Json& sync_interval) {
    // Zero or a negative period would make the timer fire on every pass of the event loop and
    // rewrite the files without pause.
    const int seconds = whole_number_within(sync_interval, MIN_SYNC_INTERVAL_S, MAX_SYNC_INTERVAL_S)
                            .value_or(DEFAULT_SYNC_INTERVAL_S);
    return seconds * 1000;
}

int checked_instance_port(const Json& instance_port) {
    return whole_number_within(instance_port, MIN_INSTANCE_PORT, MAX_INSTANCE_PORT)
        .value_or(DEFAULT_INSTANCE_PORT);
}

QString stored_sync_folder(const Json& settings) {
    const auto found = settings.find("sync_path");
    if (found == settings.end() || !counts_as_true(*found) || !found->is_string())
        return QString();
    return stored_text(found->get_ref<const std::string&>());
}
