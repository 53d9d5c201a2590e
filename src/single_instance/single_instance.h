#pragma once

#include <functional>
#include <memory>

// Listens on 127.0.0.1 for the raise signal with which a later start asks this copy to come
// forward. The copy binds its port and keeps it for its whole life. When the port is held by
// something else, the guard listens on a free port that the system chooses instead: whatever
// holds the port may be another user's copy or an unrelated program, so the guard neither
// gives up nor sends it anything. Which copy a later start should raise is the data folder's
// business (it records the port this copy listens on).
//
// The guard answers on a background thread that never keeps the process alive. The raise
// callback runs on that thread, so it must hand its work over to the GUI thread itself.
// The guard writes no diagnostics.
class SingleInstance {
public:
    static constexpr int DEFAULT_PORT = 47321;

    // Why the guard listens on another port than the one it was given.
    enum class PortProblem {
        none,     // it listens on its own port, or has not tried yet
        in_use,   // another socket, of this user or another, holds the port
        unusable, // the port could not be bound for any other reason
    };

    explicit SingleInstance(int port = DEFAULT_PORT, std::function<void()> on_raise = {});
    // Releases the lock when it is still held.
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this process now listens for the raise signal (also when it did already): on
    // its port, or, when that port cannot be had, on a free one the system chooses. False only
    // when it can listen on no port at all. Sends nothing to anyone.
    bool acquire();

    // Frees the port, so that the next start can take it at once, and ends the listener. Never
    // fails. Waits for a raise callback that is already running, never for the listener
    // thread; once it returns the callback of this lock never runs again.
    void release();

    // Replaces the raise callback; the listener sees either the old or the new one, whole.
    // An empty function does nothing when called.
    void set_on_raise(std::function<void()> on_raise);

    // Sends the raise signal to whoever listens on `port`. Nobody there, a refusal or a
    // time-out is no error.
    static void send_raise(int port);

    // The port the guard was given.
    int port() const { return _port; }
    // The port it listens on while it holds the lock; 0 otherwise.
    int listening_port() const { return _server ? _listening_port : 0; }
    // Why the listening port is not the given one; `none` when it is.
    PortProblem port_problem() const { return _port_problem; }
    bool holds_lock() const { return _server != nullptr; }

private:
    class RaiseSlot;
    class Listener;

    static void _listen(std::shared_ptr<Listener> server);
    bool _start_listener(std::shared_ptr<Listener> server, int port);

    int _port;
    int _listening_port = 0;
    PortProblem _port_problem = PortProblem::none;
    // Shared with every listener this object starts, so that a callback installed later
    // reaches the running one.
    std::shared_ptr<RaiseSlot> _on_raise;
    // The listening socket and what the listener thread shares with it; absent while the lock
    // is not held. The thread keeps its own reference, so nothing it touches is freed under it.
    std::shared_ptr<Listener> _server;
};
