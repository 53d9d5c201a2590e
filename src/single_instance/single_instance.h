#pragma once

#include <functional>
#include <memory>

// Keeps the program to one running copy per machine and port. The first process binds a
// listening TCP socket on 127.0.0.1 and keeps it for its whole life: that bound port is the
// lock. A later process finds the port taken, sends the holder the raise signal and gives up.
//
// The holder answers on a background thread that never keeps the process alive. The raise
// callback runs on that thread, so it must hand its work over to the GUI thread itself.
// The guard writes no diagnostics.
class SingleInstance {
public:
    static constexpr int DEFAULT_PORT = 47321;

    explicit SingleInstance(int port = DEFAULT_PORT, std::function<void()> on_raise = {});
    // Releases the lock when it is still held.
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this process now holds the lock and listens for the raise signal (also when it
    // held it already). False when the port is held elsewhere or cannot be bound, after the
    // raise signal has been sent to whoever listens there.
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

    int port() const { return _port; }
    bool holds_lock() const { return _server != nullptr; }

private:
    class RaiseSlot;
    class Listener;

    static void _listen(std::shared_ptr<Listener> server);
    void _signal_primary() const;

    int _port;
    // Shared with every listener this object starts, so that a callback installed later
    // reaches the running one.
    std::shared_ptr<RaiseSlot> _on_raise;
    // The listening socket and what the listener thread shares with it; absent while the lock
    // is not held. The thread keeps its own reference, so nothing it touches is freed under it.
    std::shared_ptr<Listener> _server;
};
