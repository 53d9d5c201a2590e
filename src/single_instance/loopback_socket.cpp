#include "single_instance/loopback_socket.h"

#include <chrono>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#endif

namespace loopback {
namespace {

// ---- What differs between systems -------------------------------------------------------

#ifdef _WIN32

using PollFd = WSAPOLLFD;
using SockLen = int;
// What a wait asks of a socket it waits to read from.
constexpr short READABLE = POLLRDNORM;
constexpr int SEND_FLAGS = 0;

bool start_sockets() {
    // Winsock counts its users, so one start for the life of the process is enough and the
    // matching cleanup is left to the end of the process.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

Socket new_socket(int type) {
    if (!start_sockets())
        return NO_SOCKET;
    const SOCKET s = ::socket(AF_INET, type, 0);
    return s == INVALID_SOCKET ? NO_SOCKET : static_cast<Socket>(s);
}

void close_native(Socket s) {
    ::closesocket(static_cast<SOCKET>(s));
}

bool set_blocking(Socket s, bool blocking) {
    u_long non_blocking = blocking ? 0 : 1;
    return ::ioctlsocket(static_cast<SOCKET>(s), FIONBIO, &non_blocking) == 0;
}

// Without it Windows lets another program bind the same port over ours with SO_REUSEADDR.
bool forbid_shared_binding(Socket s) {
    const BOOL on = TRUE;
    return ::setsockopt(static_cast<SOCKET>(s), SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
                        reinterpret_cast<const char*>(&on), sizeof on) == 0;
}

bool set_send_limit(Socket s, int limit_ms) {
    const DWORD limit = static_cast<DWORD>(limit_ms);
    return ::setsockopt(static_cast<SOCKET>(s), SOL_SOCKET, SO_SNDTIMEO,
                        reinterpret_cast<const char*>(&limit), sizeof limit) == 0;
}

int native_poll(PollFd* fds, unsigned count, int limit_ms) {
    return ::WSAPoll(fds, count, limit_ms);
}

bool poll_interrupted() {
    return false;
}

bool connect_pending() {
    return ::WSAGetLastError() == WSAEWOULDBLOCK;
}

bool accept_may_retry() {
    const int error = ::WSAGetLastError();
    return error == WSAEWOULDBLOCK || error == WSAECONNRESET || error == WSAEINTR || error == WSAENETDOWN;
}

bool receive_interrupted() {
    return ::WSAGetLastError() == WSAEINTR;
}

bool address_in_use() {
    return ::WSAGetLastError() == WSAEADDRINUSE;
}

#else

using PollFd = pollfd;
using SockLen = socklen_t;
constexpr short READABLE = POLLIN;
#ifdef MSG_NOSIGNAL
// A peer that has gone away must not end the whole program with SIGPIPE.
constexpr int SEND_FLAGS = MSG_NOSIGNAL;
#else
constexpr int SEND_FLAGS = 0;
#endif

// The lock must not pass to programs this one starts.
void keep_from_children(int fd) {
    ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
}

Socket new_socket(int type) {
    const int fd = ::socket(AF_INET, type, 0);
    if (fd < 0)
        return NO_SOCKET;
    keep_from_children(fd);
#ifdef SO_NOSIGPIPE
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
#endif
    return fd;
}

void close_native(Socket s) {
    ::close(s);
}

bool set_blocking(Socket s, bool blocking) {
    const int flags = ::fcntl(s, F_GETFL);
    if (flags < 0)
        return false;
    return ::fcntl(s, F_SETFL, blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK)) == 0;
}

// A port held by a listening socket without SO_REUSEPORT cannot be shared here already.
bool forbid_shared_binding(Socket) {
    return true;
}

bool set_send_limit(Socket s, int limit_ms) {
    timeval limit{};
    limit.tv_sec = limit_ms / 1000;
    limit.tv_usec = (limit_ms % 1000) * 1000;
    return ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) == 0;
}

int native_poll(PollFd* fds, unsigned count, int limit_ms) {
    return ::poll(fds, count, limit_ms);
}

bool poll_interrupted() {
    return errno == EINTR;
}

bool connect_pending() {
    return errno == EINPROGRESS;
}

bool accept_may_retry() {
    switch (errno) {
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case EINTR:
    case ECONNABORTED:
    // Linux hands pending network errors of the new connection to accept; they concern that
    // connection only.
    case EPROTO:
    case ENOPROTOOPT:
    case ENETDOWN:
    case ENETUNREACH:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case EOPNOTSUPP:
#ifdef ENONET
    case ENONET:
#endif
        return true;
    default:
        return false;
    }
}

bool receive_interrupted() {
    return errno == EINTR;
}

bool address_in_use() {
    return errno == EADDRINUSE;
}

#endif

// ---- The same on every system ------------------------------------------------------------

sockaddr_in loopback_address(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<unsigned short>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

bool valid_port(int port) {
    return port >= 1 && port <= 65535;
}

// poll() that survives signals without stretching the limit.
int poll_within(PollFd* fds, unsigned count, int limit_ms) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(limit_ms);
    for (;;) {
        int remaining = limit_ms;
        if (limit_ms >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            remaining = left.count() > 0 ? static_cast<int>(left.count()) : 0;
        }
        const int ready = native_poll(fds, count, remaining);
        if (ready >= 0 || !poll_interrupted())
            return ready;
    }
}

// Waits until `socket` has something to read or `wake_end` does; a wake-up wins over a socket
// that is ready at the same time.
Wait wait_readable_or_woken(Socket socket, Socket wake_end, int limit_ms) {
    PollFd fds[2] = {};
    fds[0].fd = socket;
    fds[0].events = READABLE;
    fds[1].fd = wake_end;
    fds[1].events = READABLE;
    const int ready = poll_within(fds, 2, limit_ms);
    if (ready < 0)
        return Wait::failed;
    if (ready == 0)
        return Wait::timed_out;
    if (fds[1].revents != 0)
        return Wait::woken;
    return (fds[0].revents & POLLNVAL) ? Wait::failed : Wait::ready;
}

bool connect_within(Socket s, const sockaddr_in& address, int limit_ms) {
    if (!set_blocking(s, false))
        return false;
    if (::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (!connect_pending())
            return false;
        PollFd fd{};
        fd.fd = s;
        fd.events = POLLOUT;
        if (poll_within(&fd, 1, limit_ms) <= 0)
            return false;
        int error = 0;
        SockLen size = sizeof error;
        if (::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) != 0 || error != 0)
            return false;
    }
    return set_blocking(s, true);
}

bool send_all(Socket s, const char* data, std::size_t size) {
    while (size > 0) {
        const auto sent = ::send(s, data, static_cast<int>(size), SEND_FLAGS);
        if (sent <= 0)
            return false;
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

// Port 0 asks the system for a free port.
Socket listen_on(int port, int backlog, bool* in_use) {
    if (in_use)
        *in_use = false;
    const Socket s = new_socket(SOCK_STREAM);
    if (s == NO_SOCKET)
        return NO_SOCKET;
    // Off by choice, not by default: address reuse would let a second copy bind the port while
    // the first copy's connections linger.
    const int off = 0;
    const sockaddr_in address = loopback_address(port);
    const bool options_set =
        ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&off), sizeof off) == 0 &&
        forbid_shared_binding(s);
    const bool bound =
        options_set && ::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (options_set && !bound && in_use)
        *in_use = address_in_use();
    // Non-blocking, so that a connection that is reset between the wait and the accept does not
    // leave the listener blocked in accept.
    const bool listening = bound && ::listen(s, backlog) == 0 && set_blocking(s, false);
    if (!listening) {
        close_native(s);
        return NO_SOCKET;
    }
    return s;
}

} // namespace

Socket open_listener(int port, int backlog, bool* in_use) {
    if (!valid_port(port)) {
        if (in_use)
            *in_use = false;
        return NO_SOCKET;
    }
    return listen_on(port, backlog, in_use);
}

Socket open_listener_on_free_port(int backlog) {
    return listen_on(0, backlog, nullptr);
}

int bound_port(Socket socket) {
    sockaddr_in address{};
    SockLen size = sizeof address;
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
        address.sin_family != AF_INET)
        return 0;
    return ntohs(address.sin_port);
}

Accepted accept_connection(Socket listener) {
    Accepted result;
    const auto connection = ::accept(listener, nullptr, nullptr);
    if (static_cast<Socket>(connection) != NO_SOCKET) {
        result.connection = static_cast<Socket>(connection);
#ifndef _WIN32
        keep_from_children(result.connection);
#endif
        return result;
    }
    result.listener_failed = !accept_may_retry();
    return result;
}

long receive_once(Socket connection, char* buffer, std::size_t capacity) {
    for (;;) {
        const auto received = ::recv(connection, buffer, static_cast<int>(capacity), 0);
        if (received >= 0 || !receive_interrupted())
            return received < 0 ? -1 : static_cast<long>(received);
    }
}

void close_socket(Socket socket) {
    if (socket != NO_SOCKET)
        close_native(socket);
}

void abort_connection(Socket connection) {
    if (connection == NO_SOCKET)
        return;
    linger reset{};
    reset.l_onoff = 1;
    reset.l_linger = 0;
    ::setsockopt(connection, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&reset), sizeof reset);
    close_native(connection);
}

bool send_to_port(int port, const char* data, std::size_t size, int limit_ms) {
    if (!valid_port(port))
        return false;
    const Socket s = new_socket(SOCK_STREAM);
    if (s == NO_SOCKET)
        return false;
    const bool sent = connect_within(s, loopback_address(port), limit_ms) && set_send_limit(s, limit_ms) &&
                      send_all(s, data, size);
    close_native(s);
    return sent;
}

// ---- WakeUp -------------------------------------------------------------------------------

#ifdef _WIN32

// Windows has no pipe that its socket wait accepts, so the wake-up is a datagram socket that
// sends one byte to itself.
WakeUp::WakeUp() {
    const Socket s = new_socket(SOCK_DGRAM);
    if (s == NO_SOCKET)
        return;
    sockaddr_in address = loopback_address(0);
    SockLen size = sizeof address;
    const bool connected = ::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                           ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) == 0 &&
                           ::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                           set_blocking(s, false);
    if (!connected) {
        close_native(s);
        return;
    }
    _socket = s;
}

WakeUp::~WakeUp() {
    close_socket(_socket);
}

bool WakeUp::valid() const {
    return _socket != NO_SOCKET;
}

void WakeUp::fire() {
    const char byte = 1;
    ::send(_socket, &byte, 1, 0);
}

Wait WakeUp::wait_readable(Socket socket, int limit_ms) const {
    return wait_readable_or_woken(socket, _socket, limit_ms);
}

#else

WakeUp::WakeUp() {
    int ends[2];
    if (::pipe(ends) != 0)
        return;
    keep_from_children(ends[0]);
    keep_from_children(ends[1]);
    // Firing twice must never block the thread that fires.
    set_blocking(ends[1], false);
    _read_end = ends[0];
    _write_end = ends[1];
}

WakeUp::~WakeUp() {
    if (_read_end >= 0)
        ::close(_read_end);
    if (_write_end >= 0)
        ::close(_write_end);
}

bool WakeUp::valid() const {
    return _read_end >= 0;
}

void WakeUp::fire() {
    // The byte is never read back, so the pipe stays readable and every later wait ends too.
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(_write_end, &byte, 1);
}

Wait WakeUp::wait_readable(Socket socket, int limit_ms) const {
    return wait_readable_or_woken(socket, _read_end, limit_ms);
}

#endif

} // namespace loopback
