// Reads arbitrary bytes as the settings file, the way every reader of the settings does, and
// holds the reader to its rules: defaults first and in order, the file's keys merged over them,
// an unreadable file set aside whole, the controller's guards giving usable numbers, and a
// written record reading back the same.

#include "fuzz_support.h"

#include "app/setting_checks.h"
#include "storage/json_reading.h"
#include "storage/storage.h"

#include <cstddef>
#include <cstdint>

namespace {

QString g_data_folder;

const char* const KNOWN_KEYS[] = {"autosave",      "startup",    "sync_path",      "instance_port",
                                  "sync_interval", "last_saved", "tray_hint_shown"};

void check_known_keys_lead(const Json& settings) {
    FUZZ_CHECK(settings.is_object(), "the settings are not an object");
    FUZZ_CHECK(settings.size() >= 7, "a default key is missing");
    auto item = settings.begin();
    for (const char* key : KNOWN_KEYS) {
        FUZZ_CHECK(item.key() == key, "the seven keys are not first and in order");
        ++item;
    }
}

void check_guards(const Json& settings) {
    const int interval_ms = autosave_interval_ms(settings["sync_interval"]);
    FUZZ_CHECK(interval_ms >= MIN_SYNC_INTERVAL_S * 1000 && interval_ms <= MAX_SYNC_INTERVAL_S * 1000,
               "the autosave period is out of range");
    const int port = checked_instance_port(settings["instance_port"]);
    FUZZ_CHECK(port >= MIN_INSTANCE_PORT && port <= MAX_INSTANCE_PORT, "the instance port is out of range");
    counts_as_true(settings["startup"]);
    counts_as_true(settings["sync_path"]);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_support::make_private_world();
    fuzz_support::silence_standard_output();
    g_data_folder = Storage()._dir;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    fuzz_support::empty_folder(g_data_folder);
    Storage storage;
    const QString path = storage._path(Storage::SETTINGS_FILE);
    fuzz_support::write_bytes(path, bytes);

    const Json settings = storage.get_settings();
    check_known_keys_lead(settings);

    const JsonRead parsed = parse_json_document(bytes);
    if (parsed.outcome == JsonRead::Outcome::Parsed && parsed.value.is_object()) {
        FUZZ_CHECK(fuzz_support::read_bytes(path) == bytes, "reading changed a readable file");
        for (const auto& [key, value] : parsed.value.items())
            FUZZ_CHECK(settings.at(key) == value, "a key of the file was not carried into the settings");
    } else {
        FUZZ_CHECK(settings == Storage::_default_settings(), "an unreadable file did not give the defaults");
        fuzz_support::check_set_aside(g_data_folder, Storage::SETTINGS_FILE, bytes);
    }
    check_guards(settings);

    storage.save_settings(settings);
    FUZZ_CHECK(storage.get_settings() == settings, "written settings do not read back the same");
    return 0;
}
