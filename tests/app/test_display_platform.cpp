// On a Wayland desktop that also offers an X server, the program starts on X, where it may
// place its own windows; any choice the user made stands.
#include "app/display_platform.h"
#include "support/environment_value.h"

#include <QtTest>

// Rules and message matching are checked through tables on functions that take all they need as
// arguments. The other two tests go through the live process, one by reading its environment back
// and one by logging real Qt warnings.
class TestDisplayPlatform : public QObject {
    Q_OBJECT

private slots:
    void choice_for_the_environment_data();
    void choice_for_the_environment();
    void the_choice_reaches_the_process();
    void farewell_of_a_broken_display_data();
    void farewell_of_a_broken_display();
    void a_broken_display_runs_the_action_once_on_the_gui_thread();
};

// An empty "chosen" means that no choice is made. Just the first row expects one, and it has all
// four conditions together: a Linux kernel, a Wayland display, an X display and no platform set by
// the user. The rows after it take conditions away.
void TestDisplayPlatform::choice_for_the_environment_data() {
    QTest::addColumn<QString>("kernel");
    QTest::addColumn<QByteArray>("wayland_display");
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("qpa_platform");
    QTest::addColumn<QByteArray>("chosen");
    QTest::newRow("Wayland with XWayland") << "linux" << QByteArray("wayland-0") << QByteArray(":0")
                                           << QByteArray() << QByteArray("xcb;wayland");
    QTest::newRow("Wayland without an X server")
        << "linux" << QByteArray("wayland-0") << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("X11 session") << "linux" << QByteArray() << QByteArray(":1") << QByteArray()
                                 << QByteArray();
    QTest::newRow("no display at all")
        << "linux" << QByteArray() << QByteArray() << QByteArray() << QByteArray();
    // Both displays are present here, as in the first row, so the empty result can come only from
    // the platform the user set.
    QTest::newRow("user chose Wayland")
        << "linux" << QByteArray("wayland-0") << QByteArray(":0") << QByteArray("wayland") << QByteArray();
    QTest::newRow("user chose offscreen")
        << "linux" << QByteArray("wayland-1") << QByteArray(":0") << QByteArray("offscreen") << QByteArray();
    // The displays would allow the choice here and in the FreeBSD row, which leaves the kernel
    // name as the reason for the empty result.
    QTest::newRow("not Linux") << "winnt" << QByteArray("wayland-0") << QByteArray(":0") << QByteArray()
                               << QByteArray();
    QTest::newRow("FreeBSD") << "freebsd" << QByteArray("wayland-0") << QByteArray(":0") << QByteArray()
                             << QByteArray();
}

void TestDisplayPlatform::choice_for_the_environment() {
    QFETCH(QString, kernel);
    QFETCH(QByteArray, wayland_display);
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, qpa_platform);
    QFETCH(QByteArray, chosen);

    // The values are matched to the members by position, and three of them share one type, so a
    // swapped pair would still compile.
    const DisplayEnvironment environment{kernel, wayland_display, display, qpa_platform};

    QCOMPARE(chosen_display_platform(environment), chosen);
}

void TestDisplayPlatform::the_choice_reaches_the_process() {
    if (QSysInfo::kernelType() != QLatin1String("linux"))
        QSKIP("The choice is made on Linux only");
    // The desktop that runs the tests may have its own values for these three, so all are set
    // before the call.
    const EnvironmentValue platform("QT_QPA_PLATFORM", QByteArray());
    const EnvironmentValue wayland("WAYLAND_DISPLAY", "wayland-0");
    const EnvironmentValue display("DISPLAY", ":0");

    choose_display_platform();

    // Qt tries the entries of this list from left to right, so X comes first and Wayland is the
    // fallback.
    QCOMPARE(qgetenv("QT_QPA_PLATFORM"), QByteArray("xcb;wayland"));
}

void TestDisplayPlatform::farewell_of_a_broken_display_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("display_lost");
    QTest::newRow("X server gone") << "The X11 connection broke (error 1). Did the X11 server die?" << true;
    QTest::newRow("X connection refused later") << "The X11 connection broke: I/O error (code 1)" << true;
    QTest::newRow("Wayland compositor gone")
        << "The Wayland connection broke. Did the Wayland compositor die?" << true;
    QTest::newRow("Wayland protocol error")
        << "The Wayland connection experienced a fatal error: Protocol error" << true;
    QTest::newRow("an ordinary warning")
        << "QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/x'" << false;
    // The farewell counts only at the start of a message. This line contains the same words after
    // a category prefix and must be refused.
    QTest::newRow("the words inside another line") << "qt.qpa: The X11 connection broke" << false;
    QTest::newRow("empty") << "" << false;
}

void TestDisplayPlatform::farewell_of_a_broken_display() {
    QFETCH(QString, message);
    QFETCH(bool, display_lost);
    QCOMPARE(is_display_lost_message(message), display_lost);
}

// The toolkit logs its farewell and ends the process at once: the action must run inside the
// logging, on the thread that owns the windows, and only once.
void TestDisplayPlatform::a_broken_display_runs_the_action_once_on_the_gui_thread() {
    int runs = 0;
    bool on_gui_thread = false;
    // The action writes to locals of this function, so it must not be called after the function
    // returns; the empty action passed in at the end replaces it.
    on_display_lost([&] {
        ++runs;
        on_gui_thread = QThread::currentThread() == QCoreApplication::instance()->thread();
    });

    qWarning("Some other warning");
    QThread* elsewhere =
        QThread::create([] { qWarning("The X11 connection broke (error 1). Did the X11 server die?"); });
    // Waiting for the thread ensures its message has been handled before the count is read, and a
    // running thread must not be deleted.
    elsewhere->start();
    QVERIFY(elsewhere->wait(10000));
    delete elsewhere;
    QCOMPARE(runs, 0);

    qWarning("The X11 connection broke (error 1). Did the X11 server die?");
    // No event loop runs between the warning and this check, so an action that was merely queued
    // would still count 0. It also shows that the message from the other thread did not use up the
    // single run.
    QCOMPARE(runs, 1);
    QVERIFY(on_gui_thread);
    qWarning("The X11 connection broke (error 1). Did the X11 server die?");
    QCOMPARE(runs, 1);
    on_display_lost({});
}

// This main builds a QCoreApplication, which needs no display and still gives the thread test an
// owner thread to compare with.
QTEST_GUILESS_MAIN(TestDisplayPlatform)
#include "test_display_platform.moc"
