#pragma once

#include <string>
#include <vector>

// The roles a copy of the test program plays when a case starts it as a second process.
namespace windows_test {

// Exit codes of the holder beyond its count of raise signals.
constexpr int HOLDER_REFUSED = 100;
constexpr int HOLDER_NOT_STOPPED = 101;
constexpr int CHILD_BAD_ARGUMENTS = 102;

// Exit codes of `acquire`.
constexpr int ACQUIRED_OWN_PORT = 0;
constexpr int ACQUIRED_ELSEWHERE_PORT_IN_USE = 1;
constexpr int ACQUIRED_ELSEWHERE_OTHER_REASON = 2;
constexpr int ACQUIRED_NO_PORT = 3;

// `hold <port> <ready> <raised> <stop>`: takes the lock, sets the event `ready`, sets `raised`
// at every raise signal, and once `stop` is set exits with the number of signals.
// `acquire <port>`: takes the lock and exits with one of the ACQUIRED_ codes: on its port, on a
// free port because its own was in use, on a free port for another reason, or on none.
// Returns the exit code, or -1 when `arguments` name no role.
int run_child_mode(const std::vector<std::string>& arguments);

} // namespace windows_test
