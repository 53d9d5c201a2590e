/*
 * Implements the helpers the cases share: text conversion, events, child processes and loopback
 * TCP sockets. Text stays UTF-8 in the interfaces and is widened right before a Windows call. A
 * parent passes a NamedEvent's name to a ChildProcess, which reaches the same event through
 * open_event. Handle and Socket own what they hold, while open_event and connect_to return raw
 * values that the caller must close.
 */
#include "windows_support.h"

#include <ws2tcpip.h>

#include <atomic>

namespace windows_test {

// Converts in two passes, one for the length and one for the text. Empty input returns early
// because MultiByteToWideChar rejects a length of 0. Passing the size explicitly keeps zeros
// inside the text and adds none at the end.
std::wstring widen(const std::string& utf8) {
    if (utf8.empty())
        return {};
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
    return wide;
}

std::string narrow(const std::wstring& wide) {
    if (wide.empty())
        return {};
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string utf8(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), length, nullptr,
                        nullptr);
    return utf8;
}

Handle::~Handle() {
    reset(nullptr);
}

// Takes ownership of the new handle after closing the old one, so it must not be given the handle
// it already holds.
void Handle::reset(HANDLE handle) {
    if (*this)
        CloseHandle(_handle);
    _handle = handle;
}

namespace {

// The process id separates concurrent runs and the counter separates names within one, as in
// Local\wispen-windows-test-1234-event-1.
std::string unique_name(const char* what) {
    static std::atomic<int> counter{0};
    return std::string("Local\\wispen-windows-test-") + std::to_string(GetCurrentProcessId()) + "-" + what +
           "-" + std::to_string(++counter);
}

// Adds quotes but escapes nothing: an argument must not contain a quote or end in a backslash,
// which would swallow the closing quote.
std::wstring quoted(const std::string& argument) {
    return L"\"" + widen(argument) + L"\"";
}

} // namespace

// _event is built from _name, so _name must stay declared first in the class. Being manual-reset,
// the event stays set, and a wait that begins after set() still succeeds.
NamedEvent::NamedEvent()
    : _name(unique_name("event")), _event(CreateEventW(nullptr, TRUE, FALSE, widen(_name).c_str())) {}

bool NamedEvent::wait(DWORD limit_ms) const {
    return WaitForSingleObject(_event.get(), limit_ms) == WAIT_OBJECT_0;
}

void NamedEvent::set() const {
    SetEvent(_event.get());
}

HANDLE open_event(const std::string& name) {
    return OpenEventW(EVENT_MODIFY_STATE | SYNCHRONIZE, FALSE, widen(name).c_str());
}

ChildProcess::ChildProcess(const std::vector<std::string>& arguments) {
    wchar_t program[MAX_PATH] = {};
    if (GetModuleFileNameW(nullptr, program, MAX_PATH) == 0)
        return;
    std::wstring command_line = L"\"" + std::wstring(program) + L"\"";
    for (const std::string& argument : arguments)
        command_line += L" " + quoted(argument);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, hence the mutable data(). No handles are
    // inherited.
    if (!CreateProcessW(program, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return;
    CloseHandle(process.hThread);
    _process.reset(process.hProcess);
}

ChildProcess::~ChildProcess() {
    if (_process && !_ended && WaitForSingleObject(_process.get(), 0) != WAIT_OBJECT_0) {
        TerminateProcess(_process.get(), 255);
        // TerminateProcess only starts the termination, so this waits for the process to be gone.
        WaitForSingleObject(_process.get(), PROCESS_LIMIT_MS);
    }
}

// Also returns -1 when the process never started. Codes above 0x7FFFFFFF come out negative, since
// long has 32 bits on Windows.
long ChildProcess::wait_exit(DWORD limit_ms) {
    if (!_process || WaitForSingleObject(_process.get(), limit_ms) != WAIT_OBJECT_0)
        return -1;
    DWORD code = 0;
    if (!GetExitCodeProcess(_process.get(), &code))
        return -1;
    _ended = true;
    return static_cast<long>(code);
}

Socket::Socket() : _socket(start_winsock() ? ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP) : INVALID_SOCKET) {}

Socket::~Socket() {
    close();
}

void Socket::close() {
    if (_socket != INVALID_SOCKET)
        ::closesocket(_socket);
    // Makes a second close(), or the destructor after it, do nothing.
    _socket = INVALID_SOCKET;
}

bool start_winsock() {
    // Runs WSAStartup once; a failure is remembered too and not retried.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<unsigned short>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Binds to port 0 so that the system picks one, then reads it back. The probe closes on return, so
// another program could take the port before the caller does. Returns 0 on failure.
int free_port() {
    Socket probe;
    sockaddr_in address = loopback(0);
    int size = sizeof address;
    if (!probe.valid() || ::bind(probe.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(probe.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return 0;
    return ntohs(address.sin_port);
}

SOCKET connect_to(int port) {
    if (!start_winsock())
        return INVALID_SOCKET;
    const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    const sockaddr_in address = loopback(port);
    if (s != INVALID_SOCKET &&
        ::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::closesocket(s);
        return INVALID_SOCKET;
    }
    return s;
}

bool send_bytes(SOCKET socket, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        // send may accept only part: of 10 bytes it might take 4, and the next round offers the
        // other 6.
        const int step = ::send(socket, bytes.data() + sent, static_cast<int>(bytes.size() - sent), 0);
        if (step <= 0)
            return false;
        sent += static_cast<size_t>(step);
    }
    return true;
}

bool closed_by_peer(SOCKET socket, int limit_ms) {
    WSAPOLLFD entry{};
    entry.fd = socket;
    entry.events = POLLRDNORM;
    if (WSAPoll(&entry, 1, limit_ms) != 1)
        return false;
    char byte = 0;
    // recv gives 0 for an orderly end and a negative result for a reset. If data is waiting
    // instead, one byte is consumed and the answer is false.
    return (entry.revents & (POLLHUP | POLLERR)) || ::recv(socket, &byte, 1, 0) <= 0;
}

} // namespace windows_test
