#pragma once

#include "support/environment_value.h"

#include <QByteArray>

// The folders a session gives a user's programs for what outlives no log-in, as each system
// names them. Only Linux gives a runtime folder (XDG_RUNTIME_DIR): on Windows what a run puts
// aside goes to the temporary folder, and a test of the runtime folder says so instead of
// passing untried.
#ifdef _WIN32
constexpr bool HAS_RUNTIME_FOLDER = false;
#else
constexpr bool HAS_RUNTIME_FOLDER = true;
#endif

constexpr char NO_RUNTIME_FOLDER[] = "this system gives a session no runtime folder (XDG_RUNTIME_DIR); what "
                                     "a run puts aside goes to the temporary folder, as the other rows try";

// Points the temporary folder at `path` while it lives, through every variable a system reads
// it from: TMPDIR on Linux, TMP and then TEMP on Windows. Each system ignores the others' names.
class TemporaryFolderValue {
public:
    explicit TemporaryFolderValue(const QByteArray& path)
        : _tmpdir("TMPDIR", path), _tmp("TMP", path), _temp("TEMP", path) {}

private:
    EnvironmentValue _tmpdir;
    EnvironmentValue _tmp;
    EnvironmentValue _temp;
};
