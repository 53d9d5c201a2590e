/*
 * Runs the guard of the instance port against real loopback sockets: which bytes count as a raise
 * signal, what happens when the port is taken or unusable, and how the lock and its listener end.
 * A test builds a guard on a free port, acquires it, talks to it through a plain client and polls
 * an atomic count that the callback raises on the guard's own thread. The guard serves connections
 * one after another, so a later signal that has been counted also shows that an earlier connection
 * was dealt with. The last test forks, because ending a process cannot be watched from inside it.
 */
#include "single_instance/single_instance.h"
#include "support/loopback_peer.h"

#include <QByteArrayList>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Upper limit for things that should happen soon; the waits return as soon as their condition
// holds. It must stay longer than the time the guard gives a silent peer, or the silent peer test
// would fail on a working guard.
constexpr int WAIT_MS = 5000;

// Waits for `fd` to become readable, at most `limit_ms`.
bool readable_within(int fd, int limit_ms) {
    // poll also reports a hang-up or an error without being asked, so true means a read would not
    // block, not that there are bytes. A timeout gives 0 and a failure -1, and both come out as
    // false.
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, limit_ms) == 1;
}

// A plain client that talks to the guard byte by byte, the way an unrelated program might.
class Peer {
public:
    // _connected keeps the outcome of the constructor and stays true after close() or reset(),
    // which set _fd to -1. The object owns its descriptor, so build it in place; a copy would
    // close the same number twice.
    explicit Peer(int port) : _fd(connect_to(port)), _connected(_fd >= 0) {}
    ~Peer() { close(); }

    bool connected() const { return _connected; }
    // Whether the other side ends the connection within `limit_ms`.
    bool closed_by_other_side_within(int limit_ms) {
        // With _fd at -1 poll ignores the entry, waits out the limit and the answer is false.
        pollfd entry{_fd, POLLIN, 0};
        if (::poll(&entry, 1, limit_ms) != 1)
            return false;
        char byte = 0;
        // recv gives 0 for an orderly end and -1 for a reset, so both count as closed. A byte from
        // the other side would be consumed here and give false. MSG_DONTWAIT keeps the call from
        // blocking.
        return (entry.revents & (POLLHUP | POLLERR)) || ::recv(_fd, &byte, 1, MSG_DONTWAIT) <= 0;
    }
    // The guard may already have closed its side, so a failing send is no test failure.
    void send(const QByteArray& bytes) { ::send(_fd, bytes.constData(), bytes.size(), MSG_NOSIGNAL); }
    void reset() {
        if (_fd >= 0)
            close_with_reset(_fd);
        // Forgetting the number keeps the destructor from closing it again, when it may already
        // stand for a connection the guard has opened in this same process.
        _fd = -1;
    }
    void close() {
        if (_fd >= 0)
            ::close(_fd);
        _fd = -1;
    }

private:
    int _fd;
    bool _connected = false;
};

// The peer closes as it goes out of scope, right after sending. A failing QVERIFY leaves just this
// helper, so the calling test goes on and then fails at its own wait.
void send_signal(int port) {
    Peer peer(port);
    QVERIFY(peer.connected());
    peer.send("WISPEN_RAISE");
}

// Counts calls across threads: the guard's thread adds while the test's thread reads, hence the
// atomic. The callback holds its own share of the number, so a late call never touches a destroyed
// Counter.
struct Counter {
    std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
    std::function<void()> callback() const {
        // The local copy is what the lambda captures; naming the member there would capture `this`
        // and tie the callback to the Counter's lifetime.
        auto shared = calls;
        return [shared] { ++*shared; };
    }
    int count() const { return calls->load(); }
};

} // namespace

// Qt Test runs a slot ending in _data first and then its partner once per row. QFETCH finds a
// column by the variable's name and type, so both must match addColumn.
class TestSingleInstance : public QObject {
    Q_OBJECT

private slots:
    void exact_signal_calls_back_once_per_connection();
    void other_bytes_are_ignored_data();
    void other_bytes_are_ignored();
    void reset_connection_is_ignored();
    void silent_peer_does_not_hold_up_later_signals();
    void callback_installed_later_replaces_the_first();
    void failing_callback_keeps_the_listener();
    void callback_may_release_the_lock();
    void guard_listens_on_its_port_or_a_free_one_data();
    void guard_listens_on_its_port_or_a_free_one();
    void port_outside_the_range_moves_the_guard_data();
    void port_outside_the_range_moves_the_guard();
    void different_ports_are_separate_locks();
    void release_frees_the_port_data();
    void release_frees_the_port();
    void release_ends_the_listener_data();
    void release_ends_the_listener();
    void process_exit_does_not_wait_for_the_listener_data();
    void process_exit_does_not_wait_for_the_listener();
};

void TestSingleInstance::exact_signal_calls_back_once_per_connection() {
    const int port = free_port();
    Counter counter;
    SingleInstance guard(port, counter.callback());
    QVERIFY(guard.acquire());

    send_signal(port);
    QTRY_COMPARE_WITH_TIMEOUT(counter.count(), 1, WAIT_MS);
    send_signal(port);
    QTRY_COMPARE_WITH_TIMEOUT(counter.count(), 2, WAIT_MS);
    // The count is read once more after the release, so a second call for the last connection
    // would show as 3 if it came by then.
    guard.release();

    QCOMPARE(counter.count(), 2);
}

// Each list entry is sent by a separate send; an empty list connects and closes without a byte.
void TestSingleInstance::other_bytes_are_ignored_data() {
    QTest::addColumn<QByteArrayList>("pieces");

    QTest::newRow("line feed after") << QByteArrayList{"WISPEN_RAISE\n"};
    QTest::newRow("carriage return and line feed after") << QByteArrayList{"WISPEN_RAISE\r\n"};
    QTest::newRow("lower case") << QByteArrayList{"wispen_raise"};
    QTest::newRow("space before") << QByteArrayList{" WISPEN_RAISE"};
    QTest::newRow("cut short") << QByteArrayList{"WISPEN_RAIS"};
    // Joined, the pieces are the exact signal. The row holds because the guard judges what a
    // single receive brings and does not collect the rest.
    QTest::newRow("in two pieces") << QByteArrayList{"WISPEN", "_RAISE"};
    QTest::newRow("empty connection") << QByteArrayList{};
    QTest::newRow("100 bytes") << QByteArrayList{QByteArray(100, 'A')};
    QTest::newRow("signal then more, 100 bytes") << QByteArrayList{"WISPEN_RAISE" + QByteArray(88, 'x')};
    // The explicit size of 13 takes in the literal's terminating zero; without it the array would
    // stop at 12 bytes and be the real signal.
    QTest::newRow("signal and a terminating zero") << QByteArrayList{QByteArray("WISPEN_RAISE", 13)};
}

// Expects 1 in every row, from the valid signal sent at the end; 2 would mean the row's bytes were
// accepted as well.
void TestSingleInstance::other_bytes_are_ignored() {
    QFETCH(QByteArrayList, pieces);
    const int port = free_port();
    Counter counter;
    SingleInstance guard(port, counter.callback());
    QVERIFY(guard.acquire());

    {
        // The block closes this peer before the signal is sent. Otherwise the row without bytes
        // would leave a silent peer in front of it.
        Peer peer(port);
        QVERIFY(peer.connected());
        for (int i = 0; i < pieces.size(); ++i) {
            // The guard's one receive has happened once it has closed its end.
            if (i > 0)
                QVERIFY(peer.closed_by_other_side_within(WAIT_MS));
            peer.send(pieces[i]);
        }
    }
    // Connections are served in order, so once this one counts the one before was judged.
    send_signal(port);
    QTRY_COMPARE_WITH_TIMEOUT(counter.count(), 1, WAIT_MS);
    guard.release();

    QCOMPARE(counter.count(), 1);
}

void TestSingleInstance::reset_connection_is_ignored() {
    const int port = free_port();
    Counter counter;
    SingleInstance guard(port, counter.callback());
    QVERIFY(guard.acquire());

    Peer peer(port);
    QVERIFY(peer.connected());
    // Nothing is sent before the reset, so the guard meets a connection that fails instead of one
    // that ends in order. Two signals afterwards show that the listener goes on serving.
    peer.reset();
    send_signal(port);
    QTRY_COMPARE_WITH_TIMEOUT(counter.count(), 1, WAIT_MS);
    send_signal(port);
    QTRY_COMPARE_WITH_TIMEOUT(counter.count(), 2, WAIT_MS);
}

void TestSingleInstance::silent_peer_does_not_hold_up_later_signals() {
    const int port = free_port();
    Counter counter;
    SingleInstance guard(port, counter.callback());
    QVERIFY(guard.acquire());

    // Connected first, so it stands ahead of the signal in the guard's queue.
    Peer silent(port);
    QVERIFY(silent.connected());
    send_signal(port);

    // The silent peer stays connected throughout; only the guard's own bound can let the
    // signal behind it through.
    QTRY_COMPARE_WITH_TIMEOUT(counter.count(), 1, WAIT_MS);
}

void TestSingleInstance::callback_installed_later_replaces_the_first() {
    const int port = free_port();
    Counter first;
    Counter second;
    SingleInstance guard(port, first.callback());
    QVERIFY(guard.acquire());

    // Replaced after acquire(), while the listener is already running, so the new callback has to
    // reach a live thread.
    guard.set_on_raise(second.callback());
    send_signal(port);
    QTRY_COMPARE_WITH_TIMEOUT(second.count(), 1, WAIT_MS);
    guard.release();

    QCOMPARE(first.count(), 0);
}

void TestSingleInstance::failing_callback_keeps_the_listener() {
    const int port = free_port();
    auto calls = std::make_shared<std::atomic<int>>(0);
    // An exception leaving the function of a std::thread ends the whole process. The second signal
    // shows that the listener outlived the first throw.
    SingleInstance guard(port, [calls] {
        ++*calls;
        throw std::runtime_error("the window is gone");
    });
    QVERIFY(guard.acquire());

    send_signal(port);
    QTRY_COMPARE_WITH_TIMEOUT(calls->load(), 1, WAIT_MS);
    send_signal(port);

    QTRY_COMPARE_WITH_TIMEOUT(calls->load(), 2, WAIT_MS);
}

void TestSingleInstance::callback_may_release_the_lock() {
    const int port = free_port();
    std::atomic<bool> released{false};
    // Built without a callback because the callback needs a reference to the guard. `released` is
    // declared earlier and so outlives it.
    SingleInstance guard(port);
    guard.set_on_raise([&guard, &released] {
        // This release runs inside the listener's own call, where waiting for the listener to end
        // would mean waiting for itself. The flag is set only after release() returns, so a hang
        // shows as a timeout.
        guard.release();
        released = true;
    });
    QVERIFY(guard.acquire());

    send_signal(port);
    QTRY_VERIFY_WITH_TIMEOUT(released.load(), WAIT_MS);

    SingleInstance next(port);
    QVERIFY(next.acquire());
}

// "copy" is a second SingleInstance in this process, "program" a bare listening socket, and
// "bound" a socket that holds the port but accepts no connections.
void TestSingleInstance::guard_listens_on_its_port_or_a_free_one_data() {
    QTest::addColumn<QString>("holder");
    QTest::newRow("port free") << "nobody";
    QTest::newRow("another copy, of this user or another") << "copy";
    QTest::newRow("another program listening") << "program";
    QTest::newRow("another program, bound without listening") << "bound";
}

void TestSingleInstance::guard_listens_on_its_port_or_a_free_one() {
    QFETCH(QString, holder);
    const int port = free_port();
    Counter holder_calls;
    std::optional<SingleInstance> holding_copy;
    int other = -1;
    if (holder == "copy") {
        holding_copy.emplace(port, holder_calls.callback());
        QVERIFY(holding_copy->acquire());
    } else if (holder != "nobody") {
        other = ::socket(AF_INET, SOCK_STREAM, 0);
        const sockaddr_in address = loopback_address(port);
        QCOMPARE(::bind(other, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        if (holder == "program")
            QCOMPARE(::listen(other, 5), 0);
    }
    Counter calls;
    SingleInstance guard(port, calls.callback());

    const bool acquired = guard.acquire();

    // The holder is told nothing: a signal would be in its queue by now, since the system
    // completes a connection to a listening socket before the sender goes on.
    const bool other_got_a_connection = holder == "program" && readable_within(other, 0);
    // Closed before the checks, since a failing QVERIFY returns at once and would leave the
    // descriptor open.
    if (other >= 0)
        ::close(other);
    QVERIFY(!other_got_a_connection);
    QVERIFY(acquired);
    QVERIFY(guard.holds_lock());
    // port() keeps the number asked for even when the guard listens elsewhere; listening_port() is
    // the one to connect to, and it is 0 after release.
    QCOMPARE(guard.port(), port);
    if (holder == "nobody") {
        QCOMPARE(guard.listening_port(), port);
        QCOMPARE(guard.port_problem(), SingleInstance::PortProblem::none);
    } else {
        QVERIFY(guard.listening_port() != port);
        QVERIFY(guard.listening_port() > 0);
        QCOMPARE(guard.port_problem(), SingleInstance::PortProblem::in_use);
    }
    send_signal(guard.listening_port());
    QTRY_COMPARE_WITH_TIMEOUT(calls.count(), 1, WAIT_MS);
    if (holding_copy) {
        // Connections are served in order: once this one is dropped, any signal sent before it
        // has been counted.
        Peer probe(port);
        QVERIFY(probe.connected());
        probe.send("x");
        QVERIFY(probe.closed_by_other_side_within(WAIT_MS));
        QCOMPARE(holder_calls.count(), 0);
    }
    guard.release();
    QCOMPARE(guard.listening_port(), 0);
}

void TestSingleInstance::port_outside_the_range_moves_the_guard_data() {
    QTest::addColumn<int>("port");
    QTest::newRow("zero") << 0;
    QTest::newRow("negative") << -1;
    // 65536 + 47321 is 112857; cut to 16 bits it would become 47321, a valid port nobody asked
    // for.
    QTest::newRow("above 65535, which would wrap") << 65536 + 47321;
}

void TestSingleInstance::port_outside_the_range_moves_the_guard() {
    QFETCH(int, port);
    Counter calls;
    SingleInstance guard(port, calls.callback());

    QVERIFY(guard.acquire());

    QCOMPARE(guard.port_problem(), SingleInstance::PortProblem::unusable);
    QVERIFY(guard.listening_port() > 0);
    // The mask gives the port that plain truncation would pick: 0 for 0, 65535 for -1 and 47321
    // for 112857. The guard must have taken a different one.
    QVERIFY(guard.listening_port() != (port & 0xffff));
    send_signal(guard.listening_port());
    QTRY_COMPARE_WITH_TIMEOUT(calls.count(), 1, WAIT_MS);
}

void TestSingleInstance::different_ports_are_separate_locks() {
    const int first_port = free_port();
    int second_port = free_port();
    // Nothing holds the first number yet, so free_port may return it again.
    while (second_port == first_port)
        second_port = free_port();
    SingleInstance first(first_port);
    SingleInstance second(second_port);

    QVERIFY(first.acquire());
    QVERIFY(second.acquire());
}

void TestSingleInstance::release_frees_the_port_data() {
    QTest::addColumn<bool>("served_a_signal");
    QTest::newRow("fresh lock") << false;
    // The peer keeps its end open, so the guard closes first; the port must still come free.
    QTest::newRow("after a signal whose sender stayed connected") << true;
}

void TestSingleInstance::release_frees_the_port() {
    QFETCH(bool, served_a_signal);
    const int port = free_port();
    Counter counter;
    SingleInstance first(port, counter.callback());
    QVERIFY(first.acquire());
    // The TCP end that closes first keeps the address in TIME_WAIT for a while, which can make a
    // plain bind to the port fail. The peer therefore stays open until its signal has been
    // counted.
    if (served_a_signal) {
        Peer peer(port);
        QVERIFY(peer.connected());
        peer.send("WISPEN_RAISE");
        QTRY_COMPARE_WITH_TIMEOUT(counter.count(), 1, WAIT_MS);
    }

    first.release();
    QVERIFY(!first.holds_lock());

    SingleInstance next(port);
    QVERIFY(next.acquire());
}

void TestSingleInstance::release_ends_the_listener_data() {
    QTest::addColumn<bool>("peer_waiting");
    QTest::newRow("waiting for a connection") << false;
    QTest::newRow("waiting for a silent peer's bytes") << true;
}

void TestSingleInstance::release_ends_the_listener() {
    QFETCH(bool, peer_waiting);
    const int port = free_port();
    // The listener thread is the last holder of the callback once the guard is gone, so the
    // token expires only when the thread has ended.
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> watch = token;
    auto guard = std::make_unique<SingleInstance>(port, [token] {});
    // Drops the test's own share, leaving only those inside the callback. The weak pointer watches
    // without keeping the token alive.
    token.reset();
    QVERIFY(guard->acquire());
    std::optional<Peer> silent;
    if (peer_waiting) {
        silent.emplace(port);
        QVERIFY(silent->connected());
        QTest::qWait(100); // the listener has taken the connection and waits for its bytes
    }

    // Destroyed without a call to release(), so the destructor alone has to end the listener. The
    // silent peer is still connected, so its closing cannot be what wakes the thread.
    guard.reset();

    QTRY_VERIFY_WITH_TIMEOUT(watch.expired(), WAIT_MS);
}

void TestSingleInstance::process_exit_does_not_wait_for_the_listener_data() {
    QTest::addColumn<bool>("released_at_exit");
    QTest::newRow("lock still held") << false;
    QTest::newRow("guard destroyed at exit") << true;
}

// The child holds the lock and reports 'h', then 'r' once its callback runs, and exits when the
// parent writes a byte. The 'r' proves that its listener is running before the exit begins.
void TestSingleInstance::process_exit_does_not_wait_for_the_listener() {
    QFETCH(bool, released_at_exit);
    const int port = free_port();
    int to_parent[2];
    int to_child[2];
    QCOMPARE(::pipe(to_parent), 0);
    QCOMPARE(::pipe(to_child), 0);

    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        const int report = to_parent[1];
        auto on_raise = [report] {
            const char raised = 'r';
            [[maybe_unused]] auto written = ::write(report, &raised, 1);
        };
        static SingleInstance kept(port, on_raise);
        // The static guard is destroyed by std::exit; the heap one is never deleted, so its lock
        // is still held as the process ends. In that row `kept` exists but is never acquired.
        SingleInstance* guard = released_at_exit ? &kept : new SingleInstance(port, on_raise);
        if (!guard->acquire())
            ::_exit(3);
        const char holding = 'h';
        [[maybe_unused]] auto written = ::write(report, &holding, 1);
        char go = 0;
        [[maybe_unused]] auto read = ::read(to_child[0], &go, 1);
        std::exit(0); // with the listener still waiting for its next connection
    }

    char byte = 0;
    // The parent has its own copy of the write end, so a child that dies early gives no end of
    // file here; it shows as a timeout.
    QVERIFY(readable_within(to_parent[0], WAIT_MS));
    QCOMPARE(::read(to_parent[0], &byte, 1), 1);
    QCOMPARE(byte, 'h');
    send_signal(port);
    QVERIFY(readable_within(to_parent[0], WAIT_MS));
    QCOMPARE(::read(to_parent[0], &byte, 1), 1);
    QCOMPARE(byte, 'r');

    QCOMPARE(::write(to_child[1], "x", 1), 1);
    int status = 0;
    pid_t ended = 0;
    // waitpid with WNOHANG gives 0 while the child runs, so this polls up to 500 times, 10 ms
    // apart, instead of blocking for good on a child that hangs.
    for (int waited = 0; waited < WAIT_MS && ended == 0; waited += 10) {
        ended = ::waitpid(child, &status, WNOHANG);
        if (ended == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A hung child is killed and reaped, but `ended` stays 0, so the comparison with `child` below
    // still fails the test.
    if (ended == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    for (int fd : {to_parent[0], to_parent[1], to_child[0], to_child[1]})
        ::close(fd);

    QCOMPARE(ended, child);
    // False when a signal ended the child, as with the abort that follows destroying a std::thread
    // that is still joinable.
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    SingleInstance next(port);
    QVERIFY(next.acquire());
}

// Runs under QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(TestSingleInstance)
#include "test_single_instance.moc"
