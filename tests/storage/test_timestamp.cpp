/*
 * Checks the text form of a local moment from two sides: a table of fixed values with their exact
 * text, and readings of the current clock, which can only be bracketed or matched against a
 * pattern. A moment holds whole seconds in its date-time and the fraction apart, in microseconds.
 * The clock tests check that split as well as the text made from it.
 */
#include "storage/timestamp.h"

#include <QRegularExpression>
#include <QTest>

class TestTimestamp : public QObject {
    Q_OBJECT

private slots:
    void iso_text_data();
    void iso_text();
    void local_now_is_local_and_current();
    void local_now_reads_in_the_stored_form();
};

void TestTimestamp::iso_text_data() {
    QTest::addColumn<QDateTime>("date_time");
    QTest::addColumn<int>("microsecond");
    QTest::addColumn<QString>("text");
    const QDateTime evening(QDate(2026, 12, 16), QTime(20, 15, 0), Qt::LocalTime);
    QTest::newRow("whole second") << evening << 0 << QStringLiteral("2026-12-16T20:15:00");
    QTest::newRow("one microsecond") << evening << 1 << QStringLiteral("2026-12-16T20:15:00.000001");
    // 5000 microseconds are 0.005 s; without padding to six digits the text would end in .5000 and
    // read as half a second.
    QTest::newRow("leading zeros kept") << evening << 5000 << QStringLiteral("2026-12-16T20:15:00.005000");
    QTest::newRow("last microsecond") << evening << 999999 << QStringLiteral("2026-12-16T20:15:00.999999");
    QTest::newRow("early morning, single digits")
        << QDateTime(QDate(2027, 1, 2), QTime(3, 4, 5), Qt::LocalTime) << 123456
        << QStringLiteral("2027-01-02T03:04:05.123456");
    QTest::newRow("three-digit year") << QDateTime(QDate(999, 3, 1), QTime(0, 0, 0), Qt::LocalTime) << 0
                                      << QStringLiteral("0999-03-01T00:00:00");
}

void TestTimestamp::iso_text() {
    QFETCH(QDateTime, date_time);
    QFETCH(int, microsecond);
    QFETCH(QString, text);
    // The leading :: is needed: inside this class the bare name means the test slot, which takes
    // no arguments.
    QCOMPARE(::iso_text(LocalMoment{date_time, microsecond}), text);
}

void TestTimestamp::local_now_is_local_and_current() {
    const QDateTime before = QDateTime::currentDateTime();
    const LocalMoment now = local_now();
    const QDateTime after = QDateTime::currentDateTime();

    QCOMPARE(now.date_time.timeSpec(), Qt::LocalTime);
    QCOMPARE(now.date_time.time().msec(), 0);
    QVERIFY(now.microsecond >= 0 && now.microsecond <= 999999);
    // The bounds carry milliseconds, so the fraction is put back first, as in 123456 / 1000 = 123;
    // otherwise the moment could look almost a second early.
    const QDateTime precise = now.date_time.addMSecs(now.microsecond / 1000);
    QVERIFY(precise.toMSecsSinceEpoch() >= before.toMSecsSinceEpoch() - 1);
    QVERIFY(precise.toMSecsSinceEpoch() <= after.toMSecsSinceEpoch() + 1);
}

void TestTimestamp::local_now_reads_in_the_stored_form() {
    const LocalMoment now = local_now();
    const QString text = ::iso_text(now);

    static const QRegularExpression form(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(\\.\\d{6})?$"));
    QVERIFY2(form.match(text).hasMatch(), qPrintable(text));
    QCOMPARE(QDateTime::fromString(text.left(19), Qt::ISODate), now.date_time);
    // The fraction is left out exactly when it is zero: 19 characters then, 26 otherwise.
    QCOMPARE(text.size() == 19, now.microsecond == 0);
}

QTEST_GUILESS_MAIN(TestTimestamp)
#include "test_timestamp.moc"
