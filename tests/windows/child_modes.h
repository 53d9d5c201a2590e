#pragma once

#include <string>
#include <vector>

// The roles a copy of the test program plays when a case starts it as a second process.
namespace windows_test {

// Exit codes of the holder beyond its count of raise signals.
constexpr int HOLDER_REFUSED = 100;
constexpr int HOLDER_NOT_STOPPED = 101;
constexpr int CHILD_BAD_ARGUMENTS = 102;

// `hold <port> <ready> <raised> <stop>`: takes the lock, sets the event `ready`, sets `raised`
// at every raise signal, and once `stop` is set exits with the number of signals.
// `acquire <port>`: exits 0 when it took the lock, 1 when it was refused.
// Returns the exit code, or -1 when `arguments` name no role.
int run_child_mode(const std::vector<std::string>& arguments);

} // namespace windows_test
