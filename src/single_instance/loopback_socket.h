#pragma once

#include <cstddef>
#include <cstdint>

// The few socket calls the single-instance guard needs, over IPv4 loopback only. This file
// pair is the one place in the module that knows which system it runs on.
namespace loopback {

#ifdef _WIN32
using Socket = std::uintptr_t;
#else
using Socket = int;
#endif
// The value of an absent socket on every system (INVALID_SOCKET on Windows, -1 elsewhere).
constexpr Socket NO_SOCKET = static_cast<Socket>(-1);

// A non-blocking socket listening on 127.0.0.1 at `port` that no other socket can share, or
// NO_SOCKET when any step fails (nothing is left open then). When the port could not be had,
// `in_use` (if given) tells whether it was because another socket holds it.
Socket open_listener(int port, int backlog, bool* in_use = nullptr);

// The same on a free port that the system chooses; bound_port tells which.
Socket open_listener_on_free_port(int backlog);

// The local port `socket` is bound to, or 0 when the system cannot say.
int bound_port(Socket socket);

struct Accepted {
    Socket connection = NO_SOCKET;
    // True when the listening socket itself failed; false when only this attempt came to
    // nothing (the peer went away, nothing was pending) and the next one may succeed.
    bool listener_failed = false;
};
Accepted accept_connection(Socket listener);

// One receive into `buffer`; the number of bytes, 0 when the peer closed, -1 on an error.
long receive_once(Socket connection, char* buffer, std::size_t capacity);

// Closes without error checks.
void close_socket(Socket socket);

// Closes with a reset rather than an orderly end: the side that closes first in order keeps
// its port in TIME_WAIT, and a listening port with such entries cannot be bound again
// without address reuse, which the guard must not allow.
void abort_connection(Socket connection);

// Connects to 127.0.0.1 at `port` and sends all `size` bytes, each of the two steps limited to
// `limit_ms`, then closes. True when every byte went out.
bool send_to_port(int port, const char* data, std::size_t size, int limit_ms);

enum class Wait { ready, woken, timed_out, failed };

// Lets one thread end another thread's wait on a socket: once fired, every wait made through
// it returns `woken`, now and later.
class WakeUp {
public:
    WakeUp();
    ~WakeUp();
    WakeUp(const WakeUp&) = delete;
    WakeUp& operator=(const WakeUp&) = delete;

    bool valid() const;
    void fire();
    // Waits until `socket` has something to read (a connection, bytes, an end) or the wake-up
    // fires. A negative `limit_ms` waits without limit.
    Wait wait_readable(Socket socket, int limit_ms) const;

private:
#ifdef _WIN32
    Socket _socket = NO_SOCKET;
#else
    int _read_end = -1;
    int _write_end = -1;
#endif
};

} // namespace loopback
