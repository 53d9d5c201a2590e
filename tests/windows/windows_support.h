#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
// Winsock must come before windows.h, which would otherwise pull in the old socket header.
#include <winsock2.h>

#include <windows.h>

#include <string>
#include <vector>

// What the cases share: text conversion, copies of this program started as child processes,
// named events between them, and plain loopback sockets that behave like any other program.
namespace windows_test {

// Limits on waits for another process or thread, so that a broken case ends instead of
// hanging the run; they are generous because Wine starts processes slowly.
constexpr DWORD PROCESS_LIMIT_MS = 30000;
constexpr DWORD EVENT_LIMIT_MS = 15000;

std::wstring widen(const std::string& utf8);
std::string narrow(const std::wstring& wide);

// A handle closed on destruction.
class Handle {
public:
    explicit Handle(HANDLE handle = nullptr) : _handle(handle) {}
    ~Handle();
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return _handle; }
    void reset(HANDLE handle);
    explicit operator bool() const { return _handle && _handle != INVALID_HANDLE_VALUE; }

private:
    HANDLE _handle;
};

// A manual-reset event with a name unique to this run, so that a child can open it by name.
class NamedEvent {
public:
    NamedEvent();
    const std::string& name() const { return _name; }
    bool wait(DWORD limit_ms) const;
    HANDLE handle() const { return _event.get(); }
    void set() const;

private:
    std::string _name;
    Handle _event;
};

// Opens an event that the parent made (child side).
HANDLE open_event(const std::string& name);

// A copy of this program started with `arguments`; killed on destruction when still running.
class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& arguments);
    ~ChildProcess();
    bool started() const { return static_cast<bool>(_process); }
    HANDLE handle() const { return _process.get(); }
    // The exit code, or -1 when the process did not end within `limit_ms`.
    long wait_exit(DWORD limit_ms = PROCESS_LIMIT_MS);

private:
    Handle _process;
    bool _ended = false;
};

// Plain loopback sockets, closed on destruction.
class Socket {
public:
    Socket();
    explicit Socket(SOCKET socket) : _socket(socket) {}
    ~Socket();
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    SOCKET get() const { return _socket; }
    bool valid() const { return _socket != INVALID_SOCKET; }
    void close();

private:
    SOCKET _socket;
};

bool start_winsock();
sockaddr_in loopback(int port);
// A port that nothing listens on right now.
int free_port();
// Connects to 127.0.0.1 at `port`; an invalid socket when that fails.
SOCKET connect_to(int port);
bool send_bytes(SOCKET socket, const std::string& bytes);
// Waits until the other side ends the connection (an end or a reset); false on a time-out.
bool closed_by_peer(SOCKET socket, int limit_ms);

} // namespace windows_test
