/*
 * Checks the helpers a start goes through: resource paths, application-wide settings, the port
 * read from the settings file and the callback that raises a window. A function ending in _data
 * fills a table, and Qt Test runs its namesake once per row, with QFETCH reading the row's
 * columns. The tests share the one QApplication that QTEST_MAIN creates, so a test that depends on
 * its state sets that state first. The settings tests put their input on disk before the call and
 * compare the returned port, and in one case the folder too, afterwards.
 */
#include "app/startup.h"
#include "app_test_support.h"
#include "storage/storage.h"
#include "support/raise_probe.h"
#include "support/window_states.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QWidget>

#include <thread>

class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void resource_path_is_beside_the_program_data();
    void resource_path_is_beside_the_program();
    void application_is_named_and_stays_resident();
    void delivered_icon_becomes_the_default_window_icon();
    void instance_port_from_settings_data();
    void instance_port_from_settings();
    void instance_port_read_leaves_an_unreadable_file_alone_data();
    void instance_port_read_leaves_an_unreadable_file_alone();
    void raise_callback_queues_its_work_onto_the_window_thread_data();
    void raise_callback_queues_its_work_onto_the_window_thread();
};

void TestStartup::resource_path_is_beside_the_program_data() {
    QTest::addColumn<QString>("relative");
    QTest::addColumn<QString>("expected_tail");
    QTest::newRow("asset") << "assets/icon.png"
                           << "/assets/icon.png";
    QTest::newRow("plain name") << "readme.txt"
                                << "/readme.txt";
}

void TestStartup::resource_path_is_beside_the_program() {
    QFETCH(QString, relative);
    QFETCH(QString, expected_tail);
    const QString path = resource_path(relative);
    // applicationDirPath() ends without a slash, so the expected tail brings its own: "readme.txt"
    // must give the program's folder plus "/readme.txt".
    QCOMPARE(path, QCoreApplication::applicationDirPath() + expected_tail);
    QVERIFY(QFileInfo(path).isAbsolute());
}

void TestStartup::application_is_named_and_stays_resident() {
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    QVERIFY(application);
    // Start from the opposite value, so that the last check depends on prepare_application alone,
    // whatever ran before.
    application->setQuitOnLastWindowClosed(true);
    prepare_application(*application);
    QCOMPARE(QApplication::applicationName(), QStringLiteral("Wispen"));
    QVERIFY(!QApplication::quitOnLastWindowClosed());
}

void TestStartup::delivered_icon_becomes_the_default_window_icon() {
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    const QString icon_file = resource_path(QStringLiteral("assets/icon.png"));
    // The first half needs the file to be missing, and the cleanup below deletes whatever lies at
    // this path.
    QVERIFY2(!QFileInfo::exists(icon_file), "the test folder must not hold an icon of its own");

    QApplication::setWindowIcon(QIcon());
    prepare_application(*application);
    QVERIFY(QApplication::windowIcon().isNull());

    QVERIFY(QDir().mkpath(QFileInfo(icon_file).absolutePath()));
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(QColor(0x12, 0x34, 0x56));
    QVERIFY(image.save(icon_file));
    prepare_application(*application);
    // Results are kept in locals until the file and folder are gone, because a failing QVERIFY
    // returns at once and the leftover icon would stop the next run at its first check. The pixmap
    // is taken before the removal since QIcon can load a file on demand.
    const bool set = !QApplication::windowIcon().isNull();
    const QColor centre = QApplication::windowIcon().pixmap(16, 16).toImage().pixelColor(8, 8);
    QFile::remove(icon_file);
    QDir().rmdir(QFileInfo(icon_file).absolutePath());
    QVERIFY(set);
    QCOMPARE(centre, QColor(0x12, 0x34, 0x56));
}

void TestStartup::instance_port_from_settings_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("port");
    QTest::newRow("no settings file") << "" << 47321;
    QTest::newRow("chosen port") << "{\"instance_port\": 50000}" << 50000;
    QTest::newRow("privileged port") << "{\"instance_port\": 80}" << 47321;
    // An out-of-range number gives way to the default as a whole; cut to 16 bits, 70000 would have
    // become 4464.
    QTest::newRow("beyond 65535") << "{\"instance_port\": 70000}" << 47321;
    QTest::newRow("text") << "{\"instance_port\": \"50000\"}" << 47321;
    QTest::newRow("null") << "{\"instance_port\": null}" << 47321;
    QTest::newRow("unreadable file") << "{" << 47321;
}

void TestStartup::instance_port_from_settings() {
    QFETCH(QString, stored);
    QFETCH(int, port);
    AppDataDir data;
    if (!stored.isEmpty())
        QVERIFY(write_bytes(data.settings_file(), stored.toUtf8()));
    QCOMPARE(startup_instance_port(Storage()), port);
}

void TestStartup::instance_port_read_leaves_an_unreadable_file_alone_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("half written") << QByteArray("{\n  \"autosave\": true,\n  \"sta");
    QTest::newRow("empty") << QByteArray();
    // Valid JSON, but not an object: the 50000 inside the array must not be picked up.
    QTest::newRow("array at the top") << QByteArray(R"([{"instance_port": 50000}])");
    QTest::newRow("not UTF-8") << QByteArray("{\"sync_path\": \"caf\xe9\", \"instance_port\": 50000}");
    QTest::newRow("byte-order mark") << QByteArray("\xef\xbb\xbf{\"instance_port\": 50000}");
}

void TestStartup::instance_port_read_leaves_an_unreadable_file_alone() {
    // The running copy owns the file; a start that may be a second copy must not move it away,
    // or the running copy's next save writes the defaults over the user's settings.
    QFETCH(QByteArray, content);
    AppDataDir data;
    QVERIFY(write_bytes(data.settings_file(), content));
    // Hidden files are listed too, so a backup or temporary file left beside the settings would
    // show up in the last comparison.
    const QStringList before = QDir(data.data_dir()).entryList(QDir::Files | QDir::Hidden);
    StdoutCapture capture;

    const int port = startup_instance_port(Storage());

    QCOMPARE(port, 47321);
    QCOMPARE(capture.diagnostic_lines(), QStringList());
    QCOMPARE(read_bytes(data.settings_file()), content);
    QCOMPARE(QDir(data.data_dir()).entryList(QDir::Files | QDir::Hidden), before);
}

void TestStartup::raise_callback_queues_its_work_onto_the_window_thread_data() {
    QTest::addColumn<QString>("state"); // how the user left the window
    QTest::newRow("hidden window") << "closed";
    QTest::newRow("window behind another") << "behind";
    QTest::newRow("minimized window") << "minimized";
    QTest::newRow("window minimized, then hidden") << "closed minimized";
}

void TestStartup::raise_callback_queues_its_work_onto_the_window_thread() {
    QFETCH(QString, state);
    QWidget window;
    window.setGeometry(60, 70, 240, 180);
    QVERIFY(leave_window(&window, state));
    const QRect place = window.geometry();
    // Created after leave_window, so raising done by the setup is not counted.
    RaiseProbe probe(&window);
    // Another window has the focus: showing alone would not take it from there.
    BusyWindow elsewhere;
    QVERIFY(elsewhere.take_focus());
    const std::function<void()> raise = raise_callback_for(&window);
    std::thread listener(raise);
    listener.join();
    // Nothing happened on the listener's thread; the window thread does it when it gets to it.
    QCOMPARE(window.isVisible(), state == "behind" || state == "minimized");
    QCOMPARE(window.isMinimized(), state.contains("minimized"));
    QCOMPARE(probe.raises, 0);
    // QTRY_COMPARE runs the event loop while it waits, and that is what delivers the queued work.
    QTRY_COMPARE(QApplication::activeWindow(), &window);
    QVERIFY(window.isVisible());
    QTRY_VERIFY(!(window.windowHandle()->windowState() & Qt::WindowMinimized));
    QCOMPARE(probe.raises, 1);
    QCOMPARE(window.geometry(), place);
}

QTEST_MAIN(TestStartup)
#include "test_startup.moc"
