/*
 * Checks that one running copy at a time owns a data folder, and that a later start either goes on
 * or asks the owner to come forward. Tests work in temporary folders: one lock object or planted
 * file plays the holder, then a second lock, claim_data_folder or claim_instance tries the same
 * place. They judge the result by the returned decision, the port record on disk, the diagnostic
 * lines and the bytes that reached a listening socket. One test runs this same program as a child
 * process, which initTestCase diverts into holding a folder until it is killed.
 */
#include "app/data_folder_lock.h"
#include "app/startup.h"
#include "platform/platform.h"
#include "single_instance/loopback_socket.h"
#include "single_instance/single_instance.h"
#include "support/loopback_peer.h"
#include "support/stdout_capture.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

// The upper limit for things that should happen. Checks that nothing arrived pass 0 to
// next_message instead, so they cost no waiting.
constexpr int WAIT_MS = 5000;

QString in_folder(const QTemporaryDir& folder, const QString& name) {
    return QDir(folder.path()).filePath(name);
}

// A file that cannot be opened gives "<missing>", so it never compares equal to an empty one.
QByteArray read_file(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArrayLiteral("<missing>");
}

bool write_file(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The whole port record, compared byte for byte: record_of(50123, 4242) is "50123\n4242\n". Both
// lines carry their line end.
QByteArray record_of(int port, qint64 pid) {
    return QByteArray::number(port) + '\n' + QByteArray::number(pid) + '\n';
}

// A program that listens on a port of its own, the way a running copy's instance lock does.
class Listener {
public:
    Listener() : _socket(loopback::open_listener_on_free_port(5)), _port(loopback::bound_port(_socket)) {}
    ~Listener() { loopback::close_socket(_socket); }

    int port() const { return _port; }

    // The bytes of the next connection, or an empty array when none comes within `limit_ms`.
    QByteArray next_message(int limit_ms) {
        // The system completes a connection to a listening socket before anyone accepts it. A test
        // can therefore let the start under test connect and send first, and call this afterwards
        // on the same thread. With a limit of 0 it only looks at what is already waiting.
        if (_wait.wait_readable(_socket, limit_ms) != loopback::Wait::ready)
            return {};
        const loopback::Socket connection = loopback::accept_connection(_socket).connection;
        QByteArray bytes;
        char buffer[64];
        // A connection taken from a listener that does not block may not block either.
        while (_wait.wait_readable(connection, WAIT_MS) == loopback::Wait::ready) {
            // A message longer than the 64 bytes of the buffer is gathered over several rounds. It
            // ends when a read gives no bytes or fails, or when the peer stays silent for WAIT_MS.
            const long n = loopback::receive_once(connection, buffer, sizeof buffer);
            if (n <= 0)
                break;
            bytes.append(buffer, n);
        }
        // The accepted connection belongs to this call; the destructor closes only the listening
        // socket.
        loopback::close_socket(connection);
        return bytes;
    }

private:
    // Never fired: a wait ends only on the socket or its limit.
    loopback::WakeUp _wait;
    // Must stay declared before _port, whose initialiser asks this socket which port it got.
    loopback::Socket _socket;
    int _port;
};

// A running copy on a data folder of its own, started the way the entry point starts one.
class RunningCopy {
public:
    // The callback takes its own share of the counter instead of `this`, so the count stays valid
    // for as long as the callback exists.
    RunningCopy(int port, const QString& folder)
        : _lock(port, [raises = _raises] { ++*raises; }), _folder_lock(folder) {}

    bool start() { return claim_instance(_lock, _folder_lock); }
    int listening_port() const { return _lock.listening_port(); }
    int raises() const { return _raises->load(); }

    // Returns once the copy has served every connection made to it before: it takes them in
    // order, and drops the bytes of this one.
    bool served_all_before() const {
        const PeerSocket fd = connect_to(listening_port());
        if (fd == NO_PEER)
            return false;
        ::send(fd, "x", 1, 0);
        // When the copy closes its end, this socket becomes readable, and that is how the drop
        // shows. False means the copy did not get to this connection within WAIT_MS.
        const bool dropped = loopback::WakeUp().wait_readable(fd, WAIT_MS) == loopback::Wait::ready;
        close_peer(fd);
        return dropped;
    }

private:
    // Must stay declared before _lock, whose callback copies this pointer while the members are
    // initialised in order. The count is atomic so that it may be raised on another thread than
    // the one that reads it.
    std::shared_ptr<std::atomic<int>> _raises = std::make_shared<std::atomic<int>>(0);
    SingleInstance _lock;
    DataFolderLock _folder_lock;
};

// Set in the environment of the copy of this test that lock_of_a_killed_process_is_taken_over
// starts to hold a folder and be killed.
constexpr char HOLDER_FOLDER_VARIABLE[] = "WISPEN_TEST_HOLD_FOLDER";
// Only a number for the record: the child opens no socket on it. It must differ from the 50124 of
// the start that takes over, or the old record's port could not be told from the new one's.
constexpr int HOLDER_PORT = 50123;

[[noreturn]] void hold_folder_until_killed(const QString& folder) {
    DataFolderLock lock(folder);
    lock.acquire(HOLDER_PORT);
    // Printed only after acquire has returned, so a parent that reads it can go on to check the
    // files. The flush is needed because output to a pipe is held back in a buffer, and a sleeping
    // process would never send it.
    std::puts("holding");
    std::fflush(stdout);
    // Returning would destroy `lock`, and the folder would no longer be left as a killed process
    // leaves it.
    for (;;)
        QThread::sleep(60);
}

} // namespace

// Qt Test runs initTestCase once before the tests, and runs a slot ending in _data before the test
// of the same name to fill its rows.
class TestDataFolderLock : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void first_start_takes_the_folder_and_records_its_port();
    void released_folder_is_free_for_the_next_start();
    void lock_of_a_killed_process_is_taken_over();
    void held_folder_raises_its_holder_and_ends_the_start();
    void untrusted_port_record_is_ignored_data();
    void untrusted_port_record_is_ignored();
    void lock_from_another_computer_data();
    void lock_from_another_computer();
    void lock_naming_this_computer_in_another_case_data();
    void lock_naming_this_computer_in_another_case();
    void folder_that_cannot_hold_a_lock_lets_the_start_go_on();
    void start_goes_on_beside_whatever_holds_the_port_data();
    void start_goes_on_beside_whatever_holds_the_port();
    void second_start_raises_only_the_copy_of_its_folder_data();
    void second_start_raises_only_the_copy_of_its_folder();
};

// Both locks live in this process, so the refusal has to work between two lock objects and not
// just between two processes.
void TestDataFolderLock::first_start_takes_the_folder_and_records_its_port() {
    QTemporaryDir folder;
    DataFolderLock first(folder.path());
    DataFolderLock second(folder.path());

    QCOMPARE(first.acquire(50123), DataFolderLock::Outcome::taken);
    const DataFolderLock::Outcome outcome = second.acquire(50124);

    QVERIFY(first.holds_lock());
    QCOMPARE(outcome, DataFolderLock::Outcome::held);
    QVERIFY(!second.holds_lock());
    // The refused lock reports the port from the holder's record, 50123, and not the 50124 it was
    // offered itself. The record compared next also shows that the failed attempt did not
    // overwrite it.
    QCOMPARE(second.holder_port(), 50123);
    QCOMPARE(read_file(in_folder(folder, DataFolderLock::PORT_FILE)),
             record_of(50123, QCoreApplication::applicationPid()));
}

void TestDataFolderLock::released_folder_is_free_for_the_next_start() {
    QTemporaryDir folder;
    {
        DataFolderLock first(folder.path());
        QCOMPARE(first.acquire(50123), DataFolderLock::Outcome::taken);
        first.release();
        QVERIFY(!first.holds_lock());
        // Checked while `first` still exists, so it is release and not the destructor that took
        // both files away.
        QVERIFY(!QFileInfo::exists(in_folder(folder, DataFolderLock::PORT_FILE)));
        QVERIFY(!QFileInfo::exists(in_folder(folder, DataFolderLock::LOCK_FILE)));
    }
    DataFolderLock next(folder.path());

    QCOMPARE(next.acquire(50124), DataFolderLock::Outcome::taken);
    QCOMPARE(read_file(in_folder(folder, DataFolderLock::PORT_FILE)),
             record_of(50124, QCoreApplication::applicationPid()));
}

void TestDataFolderLock::initTestCase() {
    // A peer that has gone must not end the test with SIGPIPE, as it does not end the program.
    platform::ignore_broken_pipe();
    // The child started by lock_of_a_killed_process_is_taken_over ends up here. This runs before
    // the first test, so the child runs no tests and starts no child of its own. In a normal run
    // the variable is unset and the tests follow.
    const QString folder = qEnvironmentVariable(HOLDER_FOLDER_VARIABLE);
    if (!folder.isEmpty())
        hold_folder_until_killed(folder);
}

void TestDataFolderLock::lock_of_a_killed_process_is_taken_over() {
    QTemporaryDir folder;
    QProcess holder;
    // setProcessEnvironment replaces the child's whole environment, so the variable is added to a
    // copy of this one's.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(HOLDER_FOLDER_VARIABLE), folder.path());
    holder.setProcessEnvironment(environment);
    holder.start(QCoreApplication::applicationFilePath(), {});
    QByteArray said;
    // The output may come in pieces and with the test framework's own lines before the word, so it
    // is collected until the word is in it. Each wait lasts up to 30 seconds, as a whole program
    // has to start; it ends early if the child exits.
    while (!said.contains("holding") && holder.waitForReadyRead(WAIT_MS * 6))
        said += holder.readAllStandardOutput();
    QVERIFY2(said.contains("holding"), said.constData());
    // Read before the kill, since a finished QProcess no longer gives its process id.
    const qint64 child = holder.processId();
    // Dies holding the folder, as a crash, `kill -9` or the Task Manager's End task leaves it.
    holder.kill();
    QVERIFY(holder.waitForFinished(WAIT_MS));
    // A crash exit shows that the child had no chance to tidy up. The two checks after it make
    // sure that its files are still there, so that the next lock really takes over a left lock and
    // not an empty folder.
    QCOMPARE(holder.exitStatus(), QProcess::CrashExit);
    QVERIFY(QFileInfo::exists(in_folder(folder, DataFolderLock::LOCK_FILE)));
    QCOMPARE(read_file(in_folder(folder, DataFolderLock::PORT_FILE)), record_of(HOLDER_PORT, child));

    DataFolderLock next(folder.path());
    StdoutCapture capture;
    const DataFolderLock::Outcome outcome = next.acquire(50124);
    const QStringList lines = capture.diagnostic_lines();

    QCOMPARE(outcome, DataFolderLock::Outcome::taken);
    // Taking over from a dead process is ordinary business and writes no diagnostic line.
    QCOMPARE(lines, QStringList());
    QCOMPARE(read_file(in_folder(folder, DataFolderLock::PORT_FILE)),
             record_of(50124, QCoreApplication::applicationPid()));
}

void TestDataFolderLock::held_folder_raises_its_holder_and_ends_the_start() {
    QTemporaryDir folder;
    Listener holder_port;
    DataFolderLock holder(folder.path());
    QCOMPARE(holder.acquire(holder_port.port()), DataFolderLock::Outcome::taken);

    DataFolderLock second(folder.path());
    StdoutCapture capture;
    // False means that this start must end. The message to the holder has been sent by the time
    // this returns, so the listener can pick it up below.
    const bool go_on = claim_data_folder(second, free_port());
    const QStringList lines = capture.diagnostic_lines();

    QVERIFY(!go_on);
    QCOMPARE(holder_port.next_message(WAIT_MS), QByteArrayLiteral("WISPEN_RAISE"));
    QCOMPARE(lines, QStringList());
    QVERIFY(holder.holds_lock());
}

void TestDataFolderLock::untrusted_port_record_is_ignored_data() {
    const QByteArray pid = QByteArray::number(QCoreApplication::applicationPid());
    QTest::addColumn<QByteArray>("record");
    QTest::newRow("no record") << QByteArray("<none>");
    QTest::newRow("empty") << QByteArray();
    // The small-letter "port" stays as it is, since the replacement of PORT minds the case.
    QTest::newRow("text") << QByteArray("port\n" + pid + "\n");
    QTest::newRow("port zero") << QByteArray("0\n" + pid + "\n");
    QTest::newRow("negative port") << QByteArray("-5\n" + pid + "\n");
    // Cut to 16 bits, 70000 would become 4464, a port that looks valid.
    QTest::newRow("port beyond 65535") << QByteArray("70000\n" + pid + "\n");
    QTest::newRow("port beyond any integer") << QByteArray("99999999999999999999999\n" + pid + "\n");
    // PORT stands for the port the holder really listens on.
    QTest::newRow("no process") << QByteArray("PORT\n");
    QTest::newRow("no line end") << QByteArray("PORT\n" + pid);
    QTest::newRow("a third line") << QByteArray("PORT\n" + pid + "\nmore\n");
    // The port is the real one and only the process id is off by one, so this row fails on the id
    // alone.
    QTest::newRow("another process") << QByteArray("PORT\n" + QByteArray::number(pid.toLongLong() + 1) +
                                                   "\n");
    // The length is given because the text begins with a zero byte, at which it would otherwise
    // end.
    QTest::newRow("binary") << QByteArray("\x00\xff\xfe\n\x01\n", 6);
    QTest::newRow("very long") << QByteArray(100000, '7');
}

void TestDataFolderLock::untrusted_port_record_is_ignored() {
    QFETCH(QByteArray, record);
    QTemporaryDir folder;
    Listener holder_port;
    DataFolderLock holder(folder.path());
    QCOMPARE(holder.acquire(holder_port.port()), DataFolderLock::Outcome::taken);
    const QString record_file = in_folder(folder, DataFolderLock::PORT_FILE);
    // The record is spoilt only after the holder has its lock, so the folder is properly held and
    // only the record is wrong. With a listener on port 40000, the "no process" row writes
    // "40000\n".
    if (record == "<none>")
        QVERIFY(QFile::remove(record_file));
    else
        QVERIFY(write_file(record_file, record.replace("PORT", QByteArray::number(holder_port.port()))));

    DataFolderLock second(folder.path());
    StdoutCapture capture;
    const bool go_on = claim_data_folder(second, free_port());
    const QStringList lines = capture.diagnostic_lines();

    // The lock itself decides that the start ends; the record only tells whom to ask. Without a
    // usable record the holder's port is 0 and nobody is asked.
    QVERIFY(!go_on);
    QCOMPARE(second.holder_port(), 0);
    QCOMPARE(lines, QStringList());
    // A record this start cannot trust is not acted on, even when it names a listening port.
    QCOMPARE(holder_port.next_message(0), QByteArray());
}

void TestDataFolderLock::lock_from_another_computer_data() {
    QTest::addColumn<int>("age_s");
    QTest::addColumn<bool>("taken");
    QTest::newRow("fresh: its copy runs there") << 0 << false;
    // Nobody holds a system lock on it: that computer went down without letting go.
    QTest::newRow("old and held by nobody") << 3600 << true;
}

void TestDataFolderLock::lock_from_another_computer() {
    QFETCH(int, age_s);
    QFETCH(bool, taken);
    QTemporaryDir folder;
    // The suffix makes sure that the name cannot be this computer's own.
    const QString host = QSysInfo::machineHostName() + QStringLiteral("-elsewhere");
    const QString lock_file = in_folder(folder, DataFolderLock::LOCK_FILE);
    // Laid out as a lock file is: process id, program name and host name, each on its own line.
    QVERIFY(write_file(lock_file, "4242\nwispen\n" + host.toUtf8() + "\n"));
    QVERIFY(write_file(in_folder(folder, DataFolderLock::PORT_FILE), record_of(50123, 4242)));
    QFile file(lock_file);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // Set after the content is written, because a write would make the file's time new again.
    QVERIFY(
        file.setFileTime(QDateTime::currentDateTime().addSecs(-age_s), QFileDevice::FileModificationTime));
    file.close();

    DataFolderLock lock(folder.path());
    StdoutCapture capture;
    const DataFolderLock::Outcome outcome = lock.acquire(50124);
    const QStringList lines = capture.diagnostic_lines();

    QCOMPARE(outcome, taken ? DataFolderLock::Outcome::taken : DataFolderLock::Outcome::held);
    if (taken) {
        QCOMPARE(lines, QStringList());
        return;
    }
    // Its port is a port on that computer: nothing here is asked to come forward.
    QCOMPARE(lock.holder_port(), 0);
    // Since no copy here can be raised, the user gets one line that names the other computer
    // instead.
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().startsWith(QStringLiteral("[App] ")), qPrintable(lines.first()));
    QVERIFY2(lines.first().contains(host), qPrintable(lines.first()));
}

void TestDataFolderLock::lock_naming_this_computer_in_another_case_data() {
    QTest::addColumn<QString>("spelling");
    QTest::newRow("as the lock records it") << QString();
    // Windows records the computer name in capitals, and reports the host name in small letters.
    QTest::newRow("capitals") << QStringLiteral("capitals");
    QTest::newRow("small letters") << QStringLiteral("small letters");
}

void TestDataFolderLock::lock_naming_this_computer_in_another_case() {
    QFETCH(QString, spelling);
    QTemporaryDir folder;
    Listener holder_port;
    DataFolderLock holder(folder.path());
    QCOMPARE(holder.acquire(holder_port.port()), DataFolderLock::Outcome::taken);
    const QString lock_file = in_folder(folder, DataFolderLock::LOCK_FILE);
    // Three ended lines split into four pieces, the last one empty, so more than three pieces
    // means that the host line is there and complete.
    QList<QByteArray> lines_of_lock = read_file(lock_file).split('\n');
    QVERIFY(lines_of_lock.size() > 3);
    // A reference into the list, so that the change of case below is part of what join puts
    // together.
    QByteArray& host = lines_of_lock[2];
    if (spelling == QLatin1String("capitals"))
        host = host.toUpper();
    else if (spelling == QLatin1String("small letters"))
        host = host.toLower();
    // Windows keeps a held lock closed to every writer; there the lock's own spelling, which
    // differs from the host name's, is the case that matters.
    if (!spelling.isEmpty() && !write_file(lock_file, lines_of_lock.join('\n')))
        QSKIP("this system lets nobody write to a lock file while it is held");

    DataFolderLock second(folder.path());
    StdoutCapture capture;
    const bool go_on = claim_data_folder(second, free_port());
    const QStringList lines = capture.diagnostic_lines();

    QVERIFY(!go_on);
    QCOMPARE(lines, QStringList());
    // Had the spelling made the lock look like another computer's, the holder would not have been
    // asked to come forward.
    QCOMPARE(holder_port.next_message(WAIT_MS), QByteArrayLiteral("WISPEN_RAISE"));
}

void TestDataFolderLock::folder_that_cannot_hold_a_lock_lets_the_start_go_on() {
    QTemporaryDir root;
    // A file where the folder should be: nothing can be made inside it, whoever runs the test.
    const QString folder = in_folder(root, QStringLiteral("Wispen"));
    QVERIFY(write_file(folder, "not a folder"));
    DataFolderLock lock(folder);

    StdoutCapture capture;
    const bool go_on = claim_data_folder(lock, free_port());
    const QStringList lines = capture.diagnostic_lines();

    // A folder that cannot be locked does not stop the program: it starts without the lock and
    // says so in one line.
    QVERIFY(go_on);
    QVERIFY(!lock.holds_lock());
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().startsWith(QStringLiteral("[App] Could not lock the data folder ")),
             qPrintable(lines.first()));
    QCOMPARE(read_file(folder), QByteArrayLiteral("not a folder"));
}

void TestDataFolderLock::start_goes_on_beside_whatever_holds_the_port_data() {
    QTest::addColumn<bool>("port_held");
    QTest::newRow("port free") << false;
    // To this start another user's copy on the port is just as foreign as any other program.
    QTest::newRow("port held by another program or another user's copy") << true;
}

void TestDataFolderLock::start_goes_on_beside_whatever_holds_the_port() {
    QFETCH(bool, port_held);
    QTemporaryDir folder;
    Listener other_program;
    const int port = port_held ? other_program.port() : free_port();
    SingleInstance lock(port);
    DataFolderLock folder_lock(folder.path());

    StdoutCapture capture;
    const bool go_on = claim_instance(lock, folder_lock);
    const QStringList lines = capture.diagnostic_lines();

    QVERIFY(go_on);
    QVERIFY(lock.holds_lock());
    QVERIFY(folder_lock.holds_lock());
    // The program that holds the port must not receive a raise message meant for a copy of this
    // one.
    QCOMPARE(other_program.next_message(0), QByteArray());
    // The record names the port really listened on, which differs from the requested one when that
    // was taken. A later start finds this copy through it.
    QCOMPARE(read_file(in_folder(folder, DataFolderLock::PORT_FILE)),
             record_of(lock.listening_port(), QCoreApplication::applicationPid()));
    if (!port_held) {
        QCOMPARE(lock.listening_port(), port);
        QCOMPARE(lines, QStringList());
        return;
    }
    QVERIFY(lock.listening_port() != port);
    QCOMPARE(lines, QStringList{QStringLiteral("[App] Port %1 is in use by another program; listening on "
                                               "127.0.0.1:%2 instead")
                                    .arg(port)
                                    .arg(lock.listening_port())});
}

void TestDataFolderLock::second_start_raises_only_the_copy_of_its_folder_data() {
    QTest::addColumn<QString>("port_holder");
    QTest::newRow("its copy holds the port") << "its copy";
    QTest::newRow("another program holds the port") << "another program";
    QTest::newRow("another data folder's copy holds the port") << "another folder";
}

void TestDataFolderLock::second_start_raises_only_the_copy_of_its_folder() {
    QFETCH(QString, port_holder);
    QTemporaryDir folder;
    QTemporaryDir other_folder;
    Listener other_program;
    const int port = port_holder == "another program" ? other_program.port() : free_port();
    std::optional<RunningCopy> other_copy;
    // Started before `copy`, so that it gets the port and `copy` has to listen on another one.
    if (port_holder == "another folder") {
        other_copy.emplace(port, other_folder.path());
        QVERIFY(other_copy->start());
        QCOMPARE(other_copy->listening_port(), port);
    }
    RunningCopy copy(port, folder.path());
    QVERIFY(copy.start());

    SingleInstance second_lock(port);
    DataFolderLock second_folder_lock(folder.path());
    StdoutCapture capture;
    // This start asks for the same port as `copy` did, but in two of the rows someone else holds
    // it. Only the port record in the folder leads to the right copy there.
    const bool go_on = claim_instance(second_lock, second_folder_lock);
    const QStringList lines = capture.diagnostic_lines();

    QVERIFY(!go_on);
    QCOMPARE(lines, QStringList());
    QVERIFY(!second_lock.holds_lock());
    QTRY_COMPARE_WITH_TIMEOUT(copy.raises(), 1, WAIT_MS);
    // A count of 1 alone could be read before a second raise is served. Once this later connection
    // has been served, every earlier one has been too, so the count compared next is final.
    QVERIFY(copy.served_all_before());
    QCOMPARE(copy.raises(), 1);
    QCOMPARE(other_program.next_message(0), QByteArray());
    if (other_copy) {
        // The same wait makes the 0 below mean that no raise came, not that one is still waiting
        // to be served.
        QVERIFY(other_copy->served_all_before());
        QCOMPARE(other_copy->raises(), 0);
    }
}

// Gives the tests a QCoreApplication, which the process id and program path above come from,
// without needing a display.
QTEST_GUILESS_MAIN(TestDataFolderLock)
#include "test_data_folder_lock.moc"
