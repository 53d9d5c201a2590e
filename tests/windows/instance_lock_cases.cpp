/*
 * Checks the single-instance lock from outside, over real loopback sockets and with real second
 * processes. Each case picks a free port, puts a Holder, a lock or a listener of its own on it,
 * acts on the port and then compares events, exit codes or received bytes. A holder reports its
 * raise count only by exiting, so stop comes after all other questions to it. instance_lock_cases
 * builds the list and turns each row of a junk table into a separate case around junk_is_ignored.
 */
#include "case_table.h"
#include "child_modes.h"
#include "single_instance/loopback_socket.h"
#include "single_instance/single_instance.h"
#include "windows_support.h"

#include <functional>
#include <optional>

namespace windows_test {
namespace {

const std::string RAISE_SIGNAL = "WISPEN_RAISE";

// A second copy of the test program that holds the lock on `port` and counts raise signals.
class Holder {
public:
    explicit Holder(int port)
        : _child({"hold", std::to_string(port), _ready.name(), _raised.name(), _stop.name()}) {}

    // True once the holder listens; false when it was refused or never got there.
    bool wait_ready() {
        // Waiting on the process as well ends the wait early when the child exits without the
        // lock. With both signalled, the lowest index is reported, so WAIT_OBJECT_0 means the
        // ready event. The second look at _ready relies on the event staying set after a wait.
        const HANDLE either[] = {_ready.handle(), _child.handle()};
        return _child.started() &&
               WaitForMultipleObjects(2, either, FALSE, PROCESS_LIMIT_MS) == WAIT_OBJECT_0 && _ready.wait(0);
    }
    bool wait_raised() const { return _raised.wait(EVENT_LIMIT_MS); }
    // Looks without waiting, so the answer means something only after the listener has finished
    // with the earlier connections; the callers run send_and_await_drop first for that.
    bool raised_already() const { return _raised.wait(0); }
    // The number of raise signals the holder received, or an exit code above 99.
    long stop() {
        _stop.set();
        return _child.wait_exit();
    }

private:
    // The order of these members matters: the events are constructed before _child, whose
    // arguments carry their names and whose process opens them. Destruction runs the other way
    // round, so the child goes before its events.
    NamedEvent _ready;
    NamedEvent _raised;
    NamedEvent _stop;
    ChildProcess _child;
};

// Words an exit code so that it can follow a subject such as "the first copy". A raise count has
// no wording of its own: a holder raised twice reads "exited with 2", and CHILD_BAD_ARGUMENTS
// reads "exited with 102".
std::string describe_exit(long code) {
    if (code == -1)
        return "did not end";
    if (code == HOLDER_REFUSED)
        return "was refused the lock";
    if (code == HOLDER_NOT_STOPPED)
        return "was never stopped";
    return "exited with " + std::to_string(code);
}

long run_acquiring_copy(int port) {
    ChildProcess copy({"acquire", std::to_string(port)});
    return copy.wait_exit();
}

std::string describe_acquiring_copy(long code) {
    switch (code) {
    case ACQUIRED_OWN_PORT:
        return "took the port in use";
    case ACQUIRED_ELSEWHERE_PORT_IN_USE:
        return "listened on a free port, its own being in use";
    case ACQUIRED_ELSEWHERE_OTHER_REASON:
        return "listened on a free port without finding its own in use";
    case ACQUIRED_NO_PORT:
        return "listened on no port";
    default:
        // Covers -1 for a copy that did not end, and codes that the acquire role does not return.
        return describe_exit(code);
    }
}

// Sends something that is not the raise signal and waits until the listener has dropped it.
std::optional<std::string> send_and_await_drop(int port, const std::string& bytes);

// Tells whether a further socket could bind the loopback port now. On Windows a socket with
// SO_REUSEADDR may bind a port that is already in use unless its holder has claimed it
// exclusively, so the two values of reuse_address ask different questions. A probe that could not
// be created also gives false.
bool can_bind(int port, bool reuse_address) {
    Socket probe;
    const BOOL reuse = reuse_address ? TRUE : FALSE;
    ::setsockopt(probe.get(), SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&reuse), sizeof reuse);
    const sockaddr_in address = loopback(port);
    return probe.valid() &&
           ::bind(probe.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

Outcome first_copy_takes_the_port() {
    const int port = free_port();
    Holder holder(port);
    if (!holder.wait_ready())
        return fail("the first copy " + describe_exit(holder.stop()));
    if (can_bind(port, false))
        return fail("the port is free while the first copy runs");
    // Nobody sent a signal, so 0 is the one good result; -1 and the codes from 100 up fail by the
    // same comparison.
    const long raises = holder.stop();
    return raises == 0 ? pass() : fail("the first copy " + describe_exit(raises));
}

Outcome second_copy_listens_elsewhere_and_raises_nobody() {
    const int port = free_port();
    Holder holder(port);
    if (!holder.wait_ready())
        return fail("the first copy " + describe_exit(holder.stop()));
    const long second = run_acquiring_copy(port);
    if (second != ACQUIRED_ELSEWHERE_PORT_IN_USE) {
        // Setting the stop event lets the holder release the lock and end by its normal path
        // before the failure is returned.
        holder.stop();
        return fail("the second copy " + describe_acquiring_copy(second));
    }
    // The holder serves connections in order: once this one is dropped, anything the second
    // copy sent has been judged.
    if (const auto problem = send_and_await_drop(port, "x")) {
        holder.stop();
        return fail(*problem);
    }
    if (holder.raised_already()) {
        holder.stop();
        return fail("the first copy was raised");
    }
    const long raises = holder.stop();
    return raises == 0 ? pass() : fail("the first copy " + describe_exit(raises));
}

// Every byte the peer sends on one connection until it closes.
std::optional<std::string> receive_all(SOCKET listener) {
    // No value comes back when nobody connects in time, accept fails, or the peer falls silent
    // without closing. An empty string is different: the peer connected and closed without
    // sending.
    WSAPOLLFD entry{};
    entry.fd = listener;
    entry.events = POLLRDNORM;
    if (WSAPoll(&entry, 1, EVENT_LIMIT_MS) != 1)
        return std::nullopt;
    Socket connection(::accept(listener, nullptr, nullptr));
    if (!connection.valid())
        return std::nullopt;
    std::string bytes;
    char buffer[256];
    for (;;) {
        entry.fd = connection.get();
        // The limit applies to each wait and not to the whole transfer, so every chunk gets a
        // fresh EVENT_LIMIT_MS.
        if (WSAPoll(&entry, 1, EVENT_LIMIT_MS) != 1)
            return std::nullopt;
        // recv gives 0 for an orderly close and a negative value for an error. Both end the loop
        // with the bytes gathered so far, so a reset after the data does not lose it.
        const int received = ::recv(connection.get(), buffer, sizeof buffer, 0);
        if (received <= 0)
            return bytes;
        bytes.append(buffer, static_cast<size_t>(received));
    }
}

Outcome raise_signal_is_exactly_the_12_bytes() {
    const int port = free_port();
    Socket listener;
    const sockaddr_in address = loopback(port);
    if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener.get(), 5) != 0)
        return fail("cannot listen on a free port");
    // The socket already listens, so the system completes the connection and queues it. That is
    // why accept can follow on this same thread after send_raise has returned.
    SingleInstance::send_raise(port);
    const auto bytes = receive_all(listener.get());
    if (!bytes)
        return fail("nothing arrived");
    // The comparison covers the whole stream up to the close, so extra bytes fail as well: the
    // signal with a line end would be 13 bytes.
    if (*bytes != RAISE_SIGNAL)
        return fail("received " + std::to_string(bytes->size()) + " bytes [" + *bytes + "]");
    return pass();
}

Outcome copy_beside_another_program_sends_it_nothing() {
    const int port = free_port();
    // Another program on the port: a plain listener.
    Socket listener;
    const sockaddr_in address = loopback(port);
    if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener.get(), 5) != 0)
        return fail("cannot listen on a free port");
    // The copy must have exited with the expected code before the listener is examined; a copy
    // still running could connect after the check.
    const long copy = run_acquiring_copy(port);
    if (copy != ACQUIRED_ELSEWHERE_PORT_IN_USE)
        return fail("the copy " + describe_acquiring_copy(copy));
    // The system completes a connection to a listening socket before the sender goes on, so
    // anything the copy sent would be waiting by now.
    WSAPOLLFD entry{};
    entry.fd = listener.get();
    entry.events = POLLRDNORM;
    // A zero timeout suffices, because the copy has already ended. A pending connection fails the
    // case even if it carried no bytes.
    if (WSAPoll(&entry, 1, 0) != 0)
        return fail("the copy connected to the other program");
    return pass();
}

Outcome copy_whose_port_is_held_answers_on_its_own() {
    const int port = free_port();
    Socket other;
    const sockaddr_in address = loopback(port);
    if (::bind(other.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(other.get(), 5) != 0)
        return fail("cannot listen on a free port");
    // Declared before the lock because the callback refers to it: the lock is destroyed first,
    // while the event still exists.
    const NamedEvent raised;
    SingleInstance lock(port, [&raised] { raised.set(); });
    if (!lock.acquire())
        return fail("the copy listens on no port");
    // The held port here would mean that two sockets share it; 0 or less would mean that acquire
    // succeeded without a port.
    if (lock.listening_port() == port || lock.listening_port() <= 0)
        return fail("the copy listens on port " + std::to_string(lock.listening_port()));
    if (lock.port_problem() != SingleInstance::PortProblem::in_use)
        return fail("the copy does not tell that its port was in use");
    SingleInstance::send_raise(lock.listening_port());
    return raised.wait(EVENT_LIMIT_MS) ? pass()
                                       : fail("the raise signal on the copy's own port was not taken");
}

using Junk = std::function<std::optional<std::string>(int port)>;

// No value means that the listener closed the connection within the limit; otherwise the text
// names the step that failed. Besides delivering junk, this serves as a barrier: with connections
// handled in order, a dropped "x" shows that the earlier ones are done.
std::optional<std::string> send_and_await_drop(int port, const std::string& bytes) {
    Socket peer(connect_to(port));
    if (!peer.valid())
        return std::string("cannot connect");
    if (!send_bytes(peer.get(), bytes))
        return std::string("cannot send");
    if (!closed_by_peer(peer.get(), EVENT_LIMIT_MS))
        return std::string("the listener kept the connection open");
    return std::nullopt;
}

// Splits the 12 bytes into "WISPEN_" (7) and "RAISE" (5). A listener that gathered several
// receives would keep the connection open for the rest and fail the wait below.
std::optional<std::string> two_pieces(int port) {
    Socket peer(connect_to(port));
    if (!peer.valid() || !send_bytes(peer.get(), RAISE_SIGNAL.substr(0, 7)))
        return std::string("cannot send the first piece");
    // The listener has made its one receive once it drops the connection; the second piece
    // can only come too late.
    if (!closed_by_peer(peer.get(), EVENT_LIMIT_MS))
        return std::string("the listener kept the connection open");
    // The result is ignored because the peer has already closed, so the send may fail or succeed
    // without changing what is tested.
    send_bytes(peer.get(), RAISE_SIGNAL.substr(7));
    return std::nullopt;
}

std::optional<std::string> closed_at_once(int port) {
    Socket peer(connect_to(port));
    if (!peer.valid())
        return std::string("cannot connect");
    // No byte was sent, so the listener meets the end of the stream instead of data.
    peer.close();
    return std::nullopt;
}

// Keeps one connection open without sending and queues a second one behind it. The second is
// dropped only after the listener has given up on the first, so EVENT_LIMIT_MS has to be longer
// than the listener's patience.
std::optional<std::string> silent_and_open(int port) {
    Socket peer(connect_to(port));
    if (!peer.valid())
        return std::string("cannot connect");
    // The next connection waits behind the silent peer until the listener gives up on it.
    if (const auto problem = send_and_await_drop(port, "x"))
        return "behind the silent peer: " + *problem;
    // A zero wait, since the silent peer should have been dropped before the connection behind it
    // was served.
    if (!closed_by_peer(peer.get(), 0))
        return std::string("the listener went on without dropping the silent peer");
    return std::nullopt;
}

// Runs one kind of junk against a live holder, then checks that it raised nobody and that a real
// signal still gets through. The final count has to be exactly 1: junk that was also counted would
// make it 2.
Outcome junk_is_ignored(const Junk& junk) {
    const int port = free_port();
    Holder holder(port);
    if (!holder.wait_ready())
        return fail("the first copy " + describe_exit(holder.stop()));
    const auto stop_with = [&holder](const std::string& problem) {
        holder.stop();
        return fail(problem);
    };
    if (const auto problem = junk(port))
        return stop_with(*problem);
    // The listener takes one connection after another and finishes each, its raise callback
    // included, before it takes the next: once this one is dropped, the junk has been judged.
    if (const auto problem = send_and_await_drop(port, "x"))
        return stop_with("after the junk: " + *problem);
    if (holder.raised_already())
        return stop_with("the junk counted as the raise signal");
    SingleInstance::send_raise(port);
    if (!holder.wait_raised())
        return stop_with("the raise signal after the junk was not taken");
    const long raises = holder.stop();
    return raises == 1 ? pass() : fail("the first copy " + describe_exit(raises) + ", not one raise");
}

Outcome listener_holds_exclusive_address_option() {
    // Winsock has to be running before free_port and open_listener create sockets.
    if (!start_winsock())
        return fail("no sockets");
    const int port = free_port();
    const loopback::Socket listener = loopback::open_listener(port, 5);
    if (listener == loopback::NO_SOCKET)
        return fail("cannot open the listener");
    BOOL exclusive = FALSE;
    int size = sizeof exclusive;
    const int result = ::getsockopt(static_cast<SOCKET>(listener), SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
                                    reinterpret_cast<char*>(&exclusive), &size);
    // Read before the socket is closed, since a later socket call may replace the thread's last
    // error.
    const int error = WSAGetLastError();
    // Closed before the results are told apart, so none of the returns below leaves it open.
    loopback::close_socket(listener);
    if (result != 0 && error == WSAENOPROTOOPT)
        return skip("the system does not report SO_EXCLUSIVEADDRUSE back");
    if (result != 0)
        return fail("getsockopt failed with " + std::to_string(error));
    return exclusive ? pass() : fail("SO_EXCLUSIVEADDRUSE is off on the listening socket");
}

// The refused bind is the main check. The raise afterwards shows that the attempt left the
// listener working, and the count of 1 that the signal arrived once.
Outcome address_reuse_cannot_share_the_port() {
    const int port = free_port();
    Holder holder(port);
    if (!holder.wait_ready())
        return fail("the first copy " + describe_exit(holder.stop()));
    if (can_bind(port, true)) {
        holder.stop();
        return fail("a socket with SO_REUSEADDR bound the held port");
    }
    SingleInstance::send_raise(port);
    if (!holder.wait_raised()) {
        holder.stop();
        return fail("the first copy lost its signal to the other socket");
    }
    const long raises = holder.stop();
    return raises == 1 ? pass() : fail("the first copy " + describe_exit(raises) + ", not one raise");
}

Outcome next_copy_takes_the_port_after_release() {
    const int port = free_port();
    const NamedEvent raised;
    SingleInstance lock(port, [&raised] { raised.set(); });
    if (!lock.acquire())
        return fail("this process cannot take a free port");
    // A connection that has come and gone leaves traces on the port; they must not hold it.
    SingleInstance::send_raise(port);
    if (!raised.wait(EVENT_LIMIT_MS))
        return fail("the lock was not working before the release");
    // The lock object stays alive, so the port has to come free through release itself and not
    // through the destructor.
    lock.release();
    const long next = run_acquiring_copy(port);
    if (next != ACQUIRED_OWN_PORT)
        return fail("the next copy " + describe_acquiring_copy(next));
    // The copy has exited by now, so its hold on the port is over and this process can try the
    // same port a second time.
    SingleInstance again(port);
    if (!again.acquire())
        return fail("the port could not be taken again in this process");
    return pass();
}

} // namespace

std::vector<Case> instance_lock_cases() {
    std::vector<Case> cases = {
        {"instance lock: the first copy takes a free port", first_copy_takes_the_port},
        {"instance lock: a second copy on a held port listens elsewhere and raises nobody",
         second_copy_listens_elsewhere_and_raises_nobody},
        {"instance lock: a copy beside another program on its port sends that program nothing",
         copy_beside_another_program_sends_it_nothing},
        {"instance lock: a copy whose port is held answers the raise signal on its own port",
         copy_whose_port_is_held_answers_on_its_own},
        {"instance lock: the raise signal is exactly the 12 signal bytes",
         raise_signal_is_exactly_the_12_bytes},
    };
    // Each row gives the middle of a case name and the function that sends the junk. In the
    // 100-byte row, the 12 signal bytes and 88 filler bytes make up the 100.
    const struct {
        const char* name;
        Junk junk;
    } junk_table[] = {
        {"the signal with a line end",
         [](int port) { return send_and_await_drop(port, RAISE_SIGNAL + "\n"); }},
        {"the signal in lower case", [](int port) { return send_and_await_drop(port, "wispen_raise"); }},
        {"the signal in two pieces", two_pieces},
        {"100 bytes starting with the signal",
         [](int port) { return send_and_await_drop(port, RAISE_SIGNAL + std::string(88, 'x')); }},
        {"a connection closed at once", closed_at_once},
        {"a silent connection kept open", silent_and_open},
    };
    for (const auto& row : junk_table) {
        // Copied so that the lambda owns it: the table is local and gone by the time the case
        // runs.
        const Junk junk = row.junk;
        cases.push_back({std::string("instance lock: ignores ") + row.name + " and goes on",
                         [junk] { return junk_is_ignored(junk); }});
    }
    cases.push_back({"instance lock: the listening socket holds the exclusive-address option",
                     listener_holds_exclusive_address_option});
    cases.push_back({"instance lock: a socket asking for address reuse cannot bind the held port",
                     address_reuse_cannot_share_the_port});
    cases.push_back({"instance lock: after release the next copy takes the port at once",
                     next_copy_takes_the_port_after_release});
    return cases;
}

} // namespace windows_test
