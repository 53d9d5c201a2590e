#include "storage/atomic_write.h"
#include "storage/diagnostic.h"
#include "storage/json_layout.h"
#include "storage/json_reading.h"
#include "storage/storage.h"

#include <QDir>

namespace {

constexpr int DEFAULT_INSTANCE_PORT = 47321;
constexpr int DEFAULT_SYNC_INTERVAL = 21;

void log_save_failure(const QString& error) {
    write_diagnostic(QStringLiteral("Storage"), QStringLiteral("Failed to save settings: %1").arg(error));
}

} // namespace

Json Storage::_default_settings() {
    Json settings = Json::object();
    settings["autosave"] = true;
    settings["startup"] = false;
    settings["sync_path"] = "";
    settings["instance_port"] = DEFAULT_INSTANCE_PORT;
    settings["sync_interval"] = DEFAULT_SYNC_INTERVAL;
    settings["last_saved"] = nullptr;
    settings["tray_hint_shown"] = false;
    return settings;
}

namespace {

JsonRead read_settings_file(const QString& path) {
    JsonRead read = read_json_file(path);
    if (read.outcome == JsonRead::Outcome::Parsed && !read.value.is_object()) {
        read.outcome = JsonRead::Outcome::Unreadable;
        read.problem = QStringLiteral("it does not hold a JSON object");
    }
    return read;
}

// Known keys keep the defaults' order, unknown ones follow in the given order.
Json merged_over_defaults(const Json& values) {
    Json settings = Storage::_default_settings();
    for (const auto& [key, value] : values.items())
        settings[key] = value;
    return settings;
}

// A file that gave nothing gives the defaults.
Json merged_over_defaults(const JsonRead& read) {
    return read.outcome == JsonRead::Outcome::Parsed ? merged_over_defaults(read.value)
                                                     : Storage::_default_settings();
}

} // namespace

Json Storage::get_settings() const {
    // The file still holds what the user replaced; reading it would undo the choice at the
    // next save.
    if (_settings_unwritten && _settings_in_force)
        return *_settings_in_force;
    const QString path = _current_path(SETTINGS_FILE);
    const JsonRead read = read_settings_file(path);
    if (read.outcome == JsonRead::Outcome::Parsed) {
        _settings_in_force = merged_over_defaults(read);
        return *_settings_in_force;
    }
    // The next save would replace the file whole; keep what the user had in it.
    if (read.outcome != JsonRead::Outcome::Missing)
        _keep_unread(SETTINGS_FILE, path, read);
    // A read that fails while the program runs (a sync tool or an editor half-way through
    // writing the file, a lock held a moment too long), or a file gone from under it, must not
    // turn the sync folder, the port and start at login back to their defaults, which the next
    // save would then write.
    if (_settings_in_force)
        return *_settings_in_force;
    if (read.outcome == JsonRead::Outcome::Missing)
        return _default_settings();
    // Nothing was ever read in this run. Whether the program starts at login is still known to
    // the system's own list, and the defaults must not take it out of there.
    Json settings = _default_settings();
    settings["startup"] = _in_startup_list();
    _settings_in_force = settings;
    return settings;
}

Json Storage::peek_settings() const {
    return merged_over_defaults(read_settings_file(_path(SETTINGS_FILE)));
}

QString Storage::save_settings(const Json& settings) const {
    const QString target = _current_path(SETTINGS_FILE);
    if (!settings.is_object()) {
        const QString problem = QStringLiteral("the settings are not a JSON object");
        log_save_failure(problem);
        return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(target), problem);
    }
    const QString error = write_file_atomically(target, json_layout(settings, TextForm::AsciiOnly));
    if (!error.isEmpty()) {
        log_save_failure(error);
        // What a save sets in the chosen settings (the time of the last save) waits with them.
        if (_settings_unwritten)
            _settings_in_force = merged_over_defaults(settings);
        return error;
    }
    _settings_unwritten = false;
    _settings_in_force = merged_over_defaults(settings);
    const auto startup = settings.find("startup");
    _apply_startup(startup != settings.end() ? *startup : Json(false));
    return QString();
}

QString Storage::choose_settings(const Json& chosen) const {
    if (chosen.is_object()) {
        _settings_unwritten = true;
        _settings_in_force = merged_over_defaults(chosen);
    }
    return save_settings(chosen);
}
