#pragma once

#include <csignal>
#include <vector>

// The requests to end that reach a process as signals, each with the name its test row goes
// by. Windows sends a program none of them: it asks through the desktop session, which the
// tests drive as the session's save request on every system.
struct EndSignal {
    int number;
    const char* row;
};

inline std::vector<EndSignal> end_signals() {
#ifdef _WIN32
    return {};
#else
    return {{SIGTERM, "SIGTERM: log-out, shutdown, kill"},
            {SIGHUP, "SIGHUP: the terminal closed"},
            {SIGINT, "SIGINT: Ctrl+C in the terminal"}};
#endif
}

constexpr char NO_END_SIGNALS[] = "this system sends no signal to end a program; it asks through the "
                                  "desktop session, as the log-out cases play it";
