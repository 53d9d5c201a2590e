/*
 * Checks how TrayKindWatch tells a classic tray from one on the session bus, both at the moment it
 * is built and when the bus changes later. The first step starts a private dbus-daemon and points
 * this process at it, so the desktop's own tray has no part in the result. Tests that need a tray
 * start a Python helper on that bus. After each test the helper is ended and its name must have
 * left the bus, so that the next one begins without a watcher.
 */
#include "platform/platform.h"
#include "support/skip.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Which kind of tray the program's icon lives in, on a session bus of the test's own: a tray
// host there is played by tests/e2e/bus_tray.py, started and ended by each test.
namespace {

const QString WATCHER = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString PYTHON = QStringLiteral("/usr/bin/python3");

// Asks the bus itself whether the name is owned; initTestCase must have connected to the private
// bus before.
bool watcher_on_bus() {
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(WATCHER);
}

} // namespace

class TestTrayKind : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void no_watcher_is_a_classic_tray();
    void watcher_with_a_host_is_a_bus_tray();
    void watcher_without_a_host_is_a_classic_tray();
    void watcher_that_appears_later_makes_a_bus_tray();
    void watcher_that_leaves_makes_a_classic_tray();

private:
    // Starts the tray host and waits until its watcher is on the bus.
    void start_tray(const QStringList& options = {});
    void end_tray();

    // Holds the file whose path is passed to the tray helper.
    QTemporaryDir _dir;
    QProcess _bus;
    std::unique_ptr<QProcess> _tray;
};

void TestTrayKind::initTestCase() {
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
        WISPEN_SKIP(QStringLiteral("dbus-daemon missing (make test installs it)"));
    // A trial import finds missing modules before any test depends on them. The result is also
    // non-zero when Python cannot be started at all.
    if (QProcess::execute(PYTHON, {QStringLiteral("-c"), QStringLiteral("import dbus, gi")}) != 0)
        WISPEN_SKIP(QStringLiteral("python3-dbus or python3-gi missing (make test installs them)"));
    // --nofork keeps the daemon a child of this process, so that killing it at the end really
    // stops it. --print-address=1 makes it write its address to standard output, where it is read
    // below.
    _bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                               QStringLiteral("--print-address=1")});
    QVERIFY(_bus.waitForStarted());
    QTRY_VERIFY(_bus.canReadLine());
    const QByteArray address = _bus.readLine().trimmed();
    // Before the first use of the session bus in this process, which keeps the address it finds.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    QVERIFY(QDBusConnection::sessionBus().isConnected());
}

void TestTrayKind::cleanupTestCase() {
    _bus.kill();
    _bus.waitForFinished();
}

// Runs after each test, also after a failed one, so a helper left running cannot reach the next
// test.
void TestTrayKind::cleanup() {
    end_tray();
}

void TestTrayKind::start_tray(const QStringList& options) {
    _tray = std::make_unique<QProcess>();
    _tray->setProcessChannelMode(QProcess::ForwardedChannels);
    _tray->start(PYTHON, QStringList{QStringLiteral(WISPEN_BUS_TRAY), QStringLiteral("serve"),
                                     _dir.filePath(QStringLiteral("tray.jsonl"))} +
                             options);
    QVERIFY(_tray->waitForStarted());
    // A started process is not yet a tray: Python has to load and claim the name first, hence the
    // longer limit of 10 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(watcher_on_bus(), 10000);
}

void TestTrayKind::end_tray() {
    // Nothing to do when no tray was started or the test has already ended it, since cleanup()
    // calls this again.
    if (!_tray)
        return;
    _tray->terminate();
    _tray->waitForFinished();
    _tray.reset();
    QTRY_VERIFY(!watcher_on_bus());
}

void TestTrayKind::no_watcher_is_a_classic_tray() {
    platform::TrayKindWatch watch;
    QCOMPARE(watch.kind(), platform::TrayKind::classic);
}

void TestTrayKind::watcher_with_a_host_is_a_bus_tray() {
    start_tray();
    platform::TrayKindWatch watch;
    QCOMPARE(watch.kind(), platform::TrayKind::dbus);
}

void TestTrayKind::watcher_without_a_host_is_a_classic_tray() {
    // The watcher's name is on the bus here, so the name alone must not be enough for a bus tray.
    start_tray({QStringLiteral("--no-host")});
    platform::TrayKindWatch watch;
    QCOMPARE(watch.kind(), platform::TrayKind::classic);
}

void TestTrayKind::watcher_that_appears_later_makes_a_bus_tray() {
    QList<platform::TrayKind> told;
    platform::TrayKindWatch watch([&told](platform::TrayKind kind) { told << kind; });
    QCOMPARE(watch.kind(), platform::TrayKind::classic);
    start_tray();
    QTRY_COMPARE(watch.kind(), platform::TrayKind::dbus);
    // Exactly one entry: the callback hears of the change but not of the classic kind the watch
    // began with.
    QCOMPARE(told, QList<platform::TrayKind>{platform::TrayKind::dbus});
}

void TestTrayKind::watcher_that_leaves_makes_a_classic_tray() {
    start_tray();
    QList<platform::TrayKind> told;
    platform::TrayKindWatch watch([&told](platform::TrayKind kind) { told << kind; });
    QCOMPARE(watch.kind(), platform::TrayKind::dbus);
    end_tray();
    QTRY_COMPARE(watch.kind(), platform::TrayKind::classic);
    QCOMPARE(told, QList<platform::TrayKind>{platform::TrayKind::classic});
}

WISPEN_TEST_GUILESS_MAIN(TestTrayKind)
#include "test_tray_kind.moc"
