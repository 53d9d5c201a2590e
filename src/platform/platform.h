#pragma once

#include <QString>

// Everything this program needs from the operating system beyond Qt. One implementation per
// system, chosen at build time; nothing outside this seam asks which system it runs on.
namespace platform {

// Whether this system has a per-user list of programs started at log-in.
bool has_startup_list();

// Adds (`enabled`) or removes the program, started as `program_path` (absolute, links
// resolved), in the per-user start-at-login list. Removing an absent entry is no error.
// Returns a description of the failure, or an empty string on success.
QString set_start_at_login(bool enabled, const QString& program_path);

// Gives the process an explicit application identity for the task bar; failures are ignored.
void set_app_user_model_id(const QString& id);

// Shows and brings a native top-level window to the front. Returns a description of the
// failure (including "not available on this system"), or an empty string on success.
QString bring_to_foreground(quintptr native_window);

} // namespace platform
