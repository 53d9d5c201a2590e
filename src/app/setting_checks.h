#pragma once

#include "storage/json.h"

#include <QString>

// The settings dialog only ever stores whole numbers in range, but the settings file can be
// edited by hand. These readers turn anything else into the defaults, so that a stray value can
// neither spin the autosave timer nor point the instance lock at a port it cannot use.

inline constexpr int DEFAULT_SYNC_INTERVAL_S = 21;
inline constexpr int MIN_SYNC_INTERVAL_S = 5;
inline constexpr int MAX_SYNC_INTERVAL_S = 3600;

inline constexpr int DEFAULT_INSTANCE_PORT = 47321;
inline constexpr int MIN_INSTANCE_PORT = 1024;
inline constexpr int MAX_INSTANCE_PORT = 65535;

// The autosave period in milliseconds for a stored `sync_interval` value.
int autosave_interval_ms(const Json& sync_interval);

// The loopback port of the instance lock for a stored `instance_port` value.
int checked_instance_port(const Json& instance_port);

// The folder a stored `sync_path` names, or an empty string when no sync folder is set. The
// path is handed on unchanged, so a relative one counts from the working folder.
QString stored_sync_folder(const Json& settings);
