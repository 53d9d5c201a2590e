// On a Wayland desktop that also offers an X server, the program starts on X, where it may
// place its own windows; any choice the user made stands.
#include "app/display_platform.h"

#include <QtTest>

#include <optional>

namespace {

// Sets (or, for a null value, unsets) an environment variable while it lives, then puts back
// what was there.
class EnvironmentValue {
public:
    EnvironmentValue(const char* name, const QByteArray& value)
        : _name(name), _was_set(qEnvironmentVariableIsSet(name)), _saved(qgetenv(name)) {
        set(value.isNull() ? std::optional<QByteArray>() : value);
    }
    ~EnvironmentValue() { set(_was_set ? std::optional<QByteArray>(_saved) : std::nullopt); }

private:
    void set(const std::optional<QByteArray>& value) {
        if (value)
            qputenv(_name, *value);
        else
            qunsetenv(_name);
    }

    const char* _name;
    bool _was_set;
    QByteArray _saved;
};

} // namespace

class TestDisplayPlatform : public QObject {
    Q_OBJECT

private slots:
    void choice_for_the_environment_data();
    void choice_for_the_environment();
    void the_choice_reaches_the_process();
};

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
    QTest::newRow("user chose Wayland")
        << "linux" << QByteArray("wayland-0") << QByteArray(":0") << QByteArray("wayland") << QByteArray();
    QTest::newRow("user chose offscreen")
        << "linux" << QByteArray("wayland-1") << QByteArray(":0") << QByteArray("offscreen") << QByteArray();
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

    const DisplayEnvironment environment{kernel, wayland_display, display, qpa_platform};

    QCOMPARE(chosen_display_platform(environment), chosen);
}

void TestDisplayPlatform::the_choice_reaches_the_process() {
    if (QSysInfo::kernelType() != QLatin1String("linux"))
        QSKIP("The choice is made on Linux only");
    const EnvironmentValue platform("QT_QPA_PLATFORM", QByteArray());
    const EnvironmentValue wayland("WAYLAND_DISPLAY", "wayland-0");
    const EnvironmentValue display("DISPLAY", ":0");

    choose_display_platform();

    QCOMPARE(qgetenv("QT_QPA_PLATFORM"), QByteArray("xcb;wayland"));
}

QTEST_GUILESS_MAIN(TestDisplayPlatform)
#include "test_display_platform.moc"
