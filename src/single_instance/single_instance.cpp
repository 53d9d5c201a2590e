#include "single_instance/single_instance.h"

#include "single_instance/loopback_socket.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace {

// The whole raise signal on the wire: no length, no terminator, no line end.
constexpr char RAISE_SIGNAL[] = "WISPEN_RAISE";
constexpr std::size_t RAISE_SIGNAL_SIZE = sizeof(RAISE_SIGNAL) - 1;
constexpr int LISTEN_BACKLOG = 5;
constexpr std::size_t RECEIVE_SIZE = 64;
constexpr int SENDER_LIMIT_MS = 500;
// A peer that connects and then stays silent holds up later raise signals for at most this
// long.
constexpr int RECEIVE_LIMIT_MS = 1000;
// How long release waits for the listener to leave its wait once woken; it leaves at once,
// the bound only keeps a stuck system from holding up the caller for good.
constexpr std::chrono::seconds STOP_LIMIT(1);

bool is_raise_signal(const char* bytes, long size) {
    return size == static_cast<long>(RAISE_SIGNAL_SIZE) &&
           std::memcmp(bytes, RAISE_SIGNAL, RAISE_SIGNAL_SIZE) == 0;
}

} // namespace

class SingleInstance::RaiseSlot {
public:
    using Callback = std::function<void()>;

    void set(Callback callback) {
        auto published = std::make_shared<const Callback>(std::move(callback));
        std::lock_guard<std::mutex> lock(_mutex);
        _callback = std::move(published);
    }

    std::shared_ptr<const Callback> get() const {
        std::lock_guard<std::mutex> lock(_mutex);
        return _callback;
    }

private:
    mutable std::mutex _mutex;
    std::shared_ptr<const Callback> _callback;
};

class SingleInstance::Listener {
public:
    Listener(loopback::Socket socket, std::shared_ptr<RaiseSlot> on_raise)
        : _socket(socket), _on_raise(std::move(on_raise)) {}

    ~Listener() { stop(); }

    bool can_start() const { return _wake.valid(); }

    // Ends every present and future wait of the listener and closes the listening socket.
    // Waits only until a running callback returns and the listener has let go of the socket,
    // never for the thread itself.
    void stop() {
        std::lock_guard<std::recursive_mutex> lock(_mutex);
        if (_stopped)
            return;
        _stopped = true;
        _wake.fire();
        // A thread waiting on a socket holds the system's reference to it, and the port stays
        // bound until the last reference goes; the next start must find the port free as
        // soon as this returns.
        {
            std::unique_lock<std::mutex> waiting(_wait_mutex);
            _left_wait.wait_for(waiting, STOP_LIMIT, [this] { return !_waiting_on_socket; });
        }
        loopback::close_socket(_socket);
    }

    loopback::Wait wait_for_connection() {
        {
            std::lock_guard<std::mutex> waiting(_wait_mutex);
            if (_stopped)
                return loopback::Wait::woken;
            _waiting_on_socket = true;
        }
        const loopback::Wait result = _wake.wait_readable(_socket, -1);
        {
            std::lock_guard<std::mutex> waiting(_wait_mutex);
            _waiting_on_socket = false;
        }
        _left_wait.notify_all();
        return result;
    }

    loopback::Wait wait_for_bytes(loopback::Socket connection) const {
        return _wake.wait_readable(connection, RECEIVE_LIMIT_MS);
    }

    // Accepting and closing are kept apart so that the socket number is never used after a
    // close, when the system may already have given it to another file.
    loopback::Accepted accept_next() {
        std::lock_guard<std::recursive_mutex> lock(_mutex);
        if (_stopped)
            return {loopback::NO_SOCKET, true};
        return loopback::accept_connection(_socket);
    }

    // False once the lock has been released.
    bool deliver_raise() {
        // Held during the call so that release() returns only when no callback is running;
        // recursive so that the callback itself may release the lock.
        std::lock_guard<std::recursive_mutex> lock(_mutex);
        if (_stopped)
            return false;
        const auto callback = _on_raise->get();
        try {
            if (callback && *callback)
                (*callback)();
        } catch (...) {
            // A failing callback costs this one raise, not every later one.
        }
        return !_stopped;
    }

private:
    const loopback::Socket _socket;
    const std::shared_ptr<RaiseSlot> _on_raise;
    loopback::WakeUp _wake;
    std::recursive_mutex _mutex;
    std::atomic<bool> _stopped{false};
    std::mutex _wait_mutex;
    std::condition_variable _left_wait;
    bool _waiting_on_socket = false;
};

SingleInstance::SingleInstance(int port, std::function<void()> on_raise)
    : _port(port), _on_raise(std::make_shared<RaiseSlot>()) {
    _on_raise->set(std::move(on_raise));
}

SingleInstance::~SingleInstance() {
    release();
}

bool SingleInstance::acquire() {
    if (_server)
        return true;
    bool in_use = false;
    loopback::Socket socket = loopback::open_listener(_port, LISTEN_BACKLOG, &in_use);
    _port_problem = PortProblem::none;
    if (socket == loopback::NO_SOCKET) {
        // Whoever holds the port is not asked to come forward: it may be another user's copy,
        // whose window would then come up on that user's screen, or a program that knows
        // nothing of the signal.
        _port_problem = in_use ? PortProblem::in_use : PortProblem::unusable;
        socket = loopback::open_listener_on_free_port(LISTEN_BACKLOG);
    }
    if (socket == loopback::NO_SOCKET)
        return false;
    return _start_listener(std::make_shared<Listener>(socket, _on_raise), loopback::bound_port(socket));
}

bool SingleInstance::_start_listener(std::shared_ptr<Listener> server, int port) {
    // A port nobody can be told of is as good as none.
    if (port != 0 && server->can_start()) {
        try {
            std::thread(&SingleInstance::_listen, server).detach();
            _listening_port = port;
            _server = std::move(server);
            return true;
        } catch (const std::system_error&) {
            // No thread to listen with; the socket is worthless, so let it go below.
        }
    }
    server->stop();
    return false;
}

void SingleInstance::release() {
    if (!_server)
        return;
    _server->stop();
    _server.reset();
}

void SingleInstance::set_on_raise(std::function<void()> on_raise) {
    _on_raise->set(std::move(on_raise));
}

void SingleInstance::_listen(std::shared_ptr<Listener> server) {
    for (;;) {
        if (server->wait_for_connection() != loopback::Wait::ready)
            return;
        const loopback::Accepted accepted = server->accept_next();
        if (accepted.listener_failed)
            return;
        if (accepted.connection == loopback::NO_SOCKET)
            continue;

        char bytes[RECEIVE_SIZE] = {};
        long size = -1;
        const loopback::Wait wait = server->wait_for_bytes(accepted.connection);
        if (wait == loopback::Wait::ready)
            size = loopback::receive_once(accepted.connection, bytes, sizeof bytes);
        loopback::abort_connection(accepted.connection);
        if (wait == loopback::Wait::woken)
            return;

        // Anything else (fewer bytes, more, other bytes, a silent or vanished peer) is dropped
        // without a trace and the next connection is awaited.
        if (is_raise_signal(bytes, size) && !server->deliver_raise())
            return;
    }
}

void SingleInstance::send_raise(int port) {
    loopback::send_to_port(port, RAISE_SIGNAL, RAISE_SIGNAL_SIZE, SENDER_LIMIT_MS);
}
