// Sends arbitrary bytes to a real single-instance guard over loopback, as any local program
// could, and holds the guard to its rules: the raise callback runs for exactly the twelve
// bytes "WISPEN_RAISE" and for nothing else, and the guard still answers a real raise signal
// after every input. The first input byte chooses whether the peer ends its connection in
// order or with a reset; the rest is what it sends.

#include "fuzz_support.h"

#include "single_instance/single_instance.h"
#include "support/loopback_peer.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>

namespace {

constexpr char RAISE[] = "WISPEN_RAISE";
constexpr std::size_t RAISE_SIZE = sizeof(RAISE) - 1;
// Generous: the guard answers within milliseconds, but on a loaded machine the system may drop
// a handshake while the guard's backlog of five is full and only retry it after 1, 3 and 7
// seconds. This only turns a real hang into a finding.
constexpr auto ANSWER_LIMIT = std::chrono::seconds(30);

std::mutex g_mutex;
long g_raises = 0;
std::unique_ptr<SingleInstance> g_guard;
int g_port = 0;

void send_as_peer(const char* bytes, std::size_t size, bool reset) {
    const int fd = connect_to(g_port);
    FUZZ_CHECK(fd >= 0, "the guard no longer accepts connections");
    std::size_t sent = 0;
    while (sent < size) {
        const ssize_t n = ::send(fd, bytes + sent, size - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break; // the guard may cut a long message short; that is its right
        sent += static_cast<std::size_t>(n);
    }
    if (reset)
        close_with_reset(fd);
    else
        ::close(fd);
}

long raises() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_raises;
}

// The guard deals with one connection after the other and runs the raise callback before it
// accepts the next one. So once it has ended a probe connection, every connection before the
// probe has been dealt with in full, callback included.
void wait_until_guard_is_past_earlier_connections() {
    const int fd = connect_to(g_port);
    FUZZ_CHECK(fd >= 0, "the guard no longer accepts connections");
    FUZZ_CHECK(::send(fd, "x", 1, MSG_NOSIGNAL) == 1, "cannot send the probe byte");
    pollfd entry{fd, POLLIN, 0};
    // libFuzzer's own timer interrupts the wait now and then; only the limit ends it.
    const auto deadline = std::chrono::steady_clock::now() + ANSWER_LIMIT;
    int ready = -1;
    do {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        ready = ::poll(&entry, 1, static_cast<int>(std::max<long long>(0, left.count())));
    } while (ready < 0 && errno == EINTR);
    FUZZ_CHECK(ready == 1, "the guard hangs on a connection");
    char byte = 0;
    FUZZ_CHECK(::recv(fd, &byte, 1, 0) <= 0, "the guard sent something back");
    ::close(fd);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_port = free_port();
    g_guard = std::make_unique<SingleInstance>(g_port, [] {
        std::lock_guard<std::mutex> lock(g_mutex);
        ++g_raises;
    });
    FUZZ_CHECK(g_guard->acquire(), "the guard cannot take a free port");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const bool reset = (data[0] & 1) != 0;
    const char* payload = reinterpret_cast<const char*>(data + 1);
    const std::size_t payload_size = size - 1;
    const bool is_signal = payload_size == RAISE_SIZE && std::memcmp(payload, RAISE, RAISE_SIZE) == 0;

    const long before = raises();
    send_as_peer(payload, payload_size, reset);
    // A real raise signal after every input proves that the input did not break the guard.
    send_as_peer(RAISE, RAISE_SIZE, false);
    wait_until_guard_is_past_earlier_connections();

    const long from_input = raises() - before - 1;
    FUZZ_CHECK(from_input >= 0, "the guard ignored a real raise signal after an input");
    if (is_signal && !reset)
        FUZZ_CHECK(from_input == 1, "the raise signal did not raise");
    else if (is_signal)
        // A reset may reach the guard before the bytes do; then there is nothing to read.
        FUZZ_CHECK(from_input <= 1, "a reset raise signal raised more than once");
    else
        FUZZ_CHECK(from_input == 0, "bytes other than the raise signal raised");
    return 0;
}
