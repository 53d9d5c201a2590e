// Abuse of the instance port by local programs: many connections at once, slow and silent
// peers, random bytes, peers that reset. The guard must still answer a real raise signal
// within a bounded time, and its process must not gain threads or open files for good.

#include "single_instance/single_instance.h"
#include "support/loopback_peer.h"

#include <QDir>
#include <QTest>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <random>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr char RAISE[] = "WISPEN_RAISE";
constexpr std::size_t RAISE_SIZE = sizeof(RAISE) - 1;
// Silent peers are each given a second by the guard; a handful of them in the backlog, plus
// the raise itself, is well within this. It only turns a hang into a failure.
constexpr auto ANSWER_LIMIT = std::chrono::seconds(30);

int count_entries(const char* folder) {
    return QDir(QString::fromLatin1(folder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size();
}

int open_files() { return count_entries("/proc/self/fd"); }
int threads() { return count_entries("/proc/self/task"); }

class RaiseCounter {
public:
    void raised() {
        std::lock_guard<std::mutex> lock(_mutex);
        ++_count;
        _changed.notify_all();
    }
    int count() {
        std::lock_guard<std::mutex> lock(_mutex);
        return _count;
    }
    bool wait_for(int count) {
        std::unique_lock<std::mutex> lock(_mutex);
        return _changed.wait_for(lock, ANSWER_LIMIT, [&] { return _count >= count; });
    }

private:
    std::mutex _mutex;
    std::condition_variable _changed;
    int _count = 0;
};

// Sends the real raise signal and waits for the guard to act on it.
bool raise_is_answered(int port, RaiseCounter& counter) {
    const int before = counter.count();
    const int fd = connect_to(port);
    if (fd < 0)
        return false;
    const bool sent = ::send(fd, RAISE, RAISE_SIZE, MSG_NOSIGNAL) == static_cast<ssize_t>(RAISE_SIZE);
    ::close(fd);
    return sent && counter.wait_for(before + 1);
}

} // namespace

class TestPortAbuse : public QObject {
    Q_OBJECT

private slots:
    void abuse_leaves_the_guard_answering_data();
    void abuse_leaves_the_guard_answering();
    void open_files_and_threads_stay_bounded_over_many_rounds();
};

void TestPortAbuse::abuse_leaves_the_guard_answering_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("peers");
    QTest::newRow("50 connections at once, random bytes") << "random" << 50;
    QTest::newRow("50 connections at once, closed at once") << "empty" << 50;
    QTest::newRow("50 peers that reset after sending") << "reset" << 50;
    QTest::newRow("5 silent peers that stay connected") << "silent" << 5;
    QTest::newRow("5 slow peers, one byte of the signal at a time") << "slow" << 5;
    QTest::newRow("50 peers sending the signal twice over") << "double" << 50;
    QTest::newRow("20 peers sending a megabyte each") << "flood" << 20;
}

void TestPortAbuse::abuse_leaves_the_guard_answering() {
    QFETCH(QString, kind);
    QFETCH(int, peers);
    const int port = free_port();
    RaiseCounter counter;
    SingleInstance guard(port, [&counter] { counter.raised(); });
    QVERIFY(guard.acquire());
    std::mt19937 random(static_cast<unsigned>(peers));

    std::vector<int> open_peers;
    std::vector<std::thread> senders;
    for (int i = 0; i < peers; ++i) {
        const int fd = connect_to(port);
        if (fd < 0)
            continue; // a full backlog may refuse; that is the system's right, not a fault
        if (kind == QLatin1String("random")) {
            std::vector<char> bytes(random() % 100);
            for (char& b : bytes)
                b = static_cast<char>(random());
            ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            ::close(fd);
        } else if (kind == QLatin1String("empty")) {
            ::close(fd);
        } else if (kind == QLatin1String("reset")) {
            ::send(fd, "WISPEN_", 7, MSG_NOSIGNAL);
            close_with_reset(fd);
        } else if (kind == QLatin1String("double")) {
            ::send(fd, "WISPEN_RAISEWISPEN_RAISE", 24, MSG_NOSIGNAL);
            ::close(fd);
        } else if (kind == QLatin1String("flood")) {
            senders.emplace_back([fd] {
                const std::vector<char> megabyte(1 << 20, 'W');
                ::send(fd, megabyte.data(), megabyte.size(), MSG_NOSIGNAL);
                ::close(fd);
            });
        } else if (kind == QLatin1String("slow")) {
            senders.emplace_back([fd] {
                for (std::size_t b = 0; b < RAISE_SIZE; ++b) {
                    if (::send(fd, RAISE + b, 1, MSG_NOSIGNAL) != 1)
                        break;
                    std::this_thread::sleep_for(std::chrono::milliseconds(150));
                }
                ::close(fd);
            });
        } else {
            open_peers.push_back(fd);
        }
    }

    QVERIFY(raise_is_answered(port, counter));
    for (std::thread& sender : senders)
        sender.join();
    for (int fd : open_peers)
        ::close(fd);
    // None of the abuse counts as a raise: only the one real signal did.
    QVERIFY(raise_is_answered(port, counter));
    QCOMPARE(counter.count(), 2);
}

void TestPortAbuse::open_files_and_threads_stay_bounded_over_many_rounds() {
    const int port = free_port();
    RaiseCounter counter;
    SingleInstance guard(port, [&counter] { counter.raised(); });
    QVERIFY(guard.acquire());
    QVERIFY(raise_is_answered(port, counter));
    const int files_before = open_files();
    const int threads_before = threads();

    int connections = 0;
    for (int round = 0; round < 10; ++round) {
        for (int i = 0; i < 30; ++i) {
            const int fd = connect_to(port);
            if (fd < 0)
                continue;
            ++connections;
            if (i % 2)
                close_with_reset(fd);
            else
                ::close(fd);
        }
        QVERIFY(raise_is_answered(port, counter));
    }

    QVERIFY(connections > 250);
    QCOMPARE(open_files(), files_before);
    QCOMPARE(threads(), threads_before);
    qInfo("connections made: %d, raises answered: %d", connections, counter.count());
}

QTEST_GUILESS_MAIN(TestPortAbuse)
#include "test_port_abuse.moc"
