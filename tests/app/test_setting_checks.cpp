/*
 * Checks how a stored JSON value becomes the autosave interval in milliseconds or the instance
 * port. Each row gives JSON text and the expected number, and an unusable value must yield the
 * default, not the nearest limit.
 */
#include "app/setting_checks.h"

#include <QtTest>

class TestSettingChecks : public QObject {
    Q_OBJECT

private slots:
    void autosave_interval_data();
    void autosave_interval();
    void instance_port_data();
    void instance_port();
};

// Accepts whole numbers from 5 to 3600 seconds, so 4 and 3601 both give 21000.
void TestSettingChecks::autosave_interval_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("expected_ms");
    QTest::newRow("default") << "21" << 21000;
    QTest::newRow("lowest") << "5" << 5000;
    QTest::newRow("highest") << "3600" << 3600000;
    // A real without a fraction counts as whole.
    QTest::newRow("whole real") << "60.0" << 60000;
    QTest::newRow("zero") << "0" << 21000;
    QTest::newRow("negative") << "-5" << 21000;
    QTest::newRow("below range") << "4" << 21000;
    QTest::newRow("above range") << "3601" << 21000;
    // The largest unsigned 64-bit number, which would overflow if multiplied by 1000 before the
    // range check.
    QTest::newRow("huge") << "18446744073709551615" << 21000;
    QTest::newRow("fraction") << "7.5" << 21000;
    QTest::newRow("text") << "\"60\"" << 21000;
    QTest::newRow("null") << "null" << 21000;
    QTest::newRow("true") << "true" << 21000;
    QTest::newRow("array") << "[60]" << 21000;
}

void TestSettingChecks::autosave_interval() {
    QFETCH(QString, stored);
    QFETCH(int, expected_ms);
    // Parsing keeps the JSON type, so a quoted "60" arrives as a string and is refused.
    QCOMPARE(autosave_interval_ms(Json::parse(stored.toStdString())), expected_ms);
}

void TestSettingChecks::instance_port_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("expected");
    QTest::newRow("default") << "47321" << 47321;
    QTest::newRow("lowest") << "1024" << 1024;
    QTest::newRow("highest") << "65535" << 65535;
    QTest::newRow("privileged") << "80" << 47321;
    QTest::newRow("zero") << "0" << 47321;
    // Cut to 16 bits this would become 0, so the range must be checked on the full value.
    QTest::newRow("beyond 16 bits") << "65536" << 47321;
    QTest::newRow("negative") << "-47321" << 47321;
    QTest::newRow("fraction") << "5000.5" << 47321;
    QTest::newRow("text") << "\"5000\"" << 47321;
    QTest::newRow("null") << "null" << 47321;
    QTest::newRow("false") << "false" << 47321;
}

void TestSettingChecks::instance_port() {
    QFETCH(QString, stored);
    QFETCH(int, expected);
    QCOMPARE(checked_instance_port(Json::parse(stored.toStdString())), expected);
}

// Needs no display, as only plain functions are called.
QTEST_GUILESS_MAIN(TestSettingChecks)
#include "test_setting_checks.moc"
