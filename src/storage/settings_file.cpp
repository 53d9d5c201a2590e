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

// Known keys keep the defaults' order, unknown ones follow in the file's order; a file that
// gave nothing gives the defaults.
Json merged_over_defaults(const JsonRead& read) {
    Json settings = Storage::_default_settings();
    if (read.outcome != JsonRead::Outcome::Parsed)
        return settings;
    for (const auto& [key, value] : read.value.items())
        settings[key] = value;
    return settings;
}

} // namespace

Json Storage::get_settings() const {
    const QString path = _current_path(SETTINGS_FILE);
    const JsonRead read = read_settings_file(path);
    // The next save would replace the file whole; keep what the user had in it.
    if (read.outcome != JsonRead::Outcome::Parsed && read.outcome != JsonRead::Outcome::Missing)
        _keep_unread(SETTINGS_FILE, path, read);
    return merged_over_defaults(read);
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
        return error;
    }
    const auto startup = settings.find("startup");
    _apply_startup(startup != settings.end() ? *startup : Json(false));
    return QString();
}
