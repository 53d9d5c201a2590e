/*
 * Checks how a reminder's due text is read, compared with the present and written back.
 * parse_reminder_text() gives an optional QDateTime, is_due() compares it with now by the date and
 * time a clock would show, and format_due() and format_now() turn moments into text. Most slots
 * are table-driven, with rows from the matching _data slot. The daylight saving slot takes one
 * text through parsing, formatting and comparing in a given zone, because a time the clock skips
 * must survive all three steps.
 */
#include "reminders/reminder_text.h"
#include "support/local_time_zone.h"

#include <QTest>

class TestReminderText : public QObject {
    Q_OBJECT

private slots:
    void reads_the_layouts_data();
    void reads_the_layouts();
    void reads_no_other_form_data();
    void reads_no_other_form();
    void reads_local_time_without_conversion();
    void is_due_compares_wall_clock_data();
    void is_due_compares_wall_clock();
    void is_due_across_a_daylight_saving_gap_data();
    void is_due_across_a_daylight_saving_gap();
    void format_due_data();
    void format_due();
    void format_now_data();
    void format_now();
};

// Month, day and time fields may have one digit or two. The separator is a T in either case or a
// run of white space, and the seconds may be missing only after a T.
void TestReminderText::reads_the_layouts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QTime>("time");

    const QDate date(2024, 3, 15);
    const QTime time(14, 30, 45);
    QTest::newRow("date T time") << "2024-03-15T14:30:45" << date << time;
    QTest::newRow("lower-case t") << "2024-03-15t14:30:45" << date << time;
    QTest::newRow("date space time") << "2024-03-15 14:30:45" << date << time;
    QTest::newRow("date tab time") << "2024-03-15\t14:30:45" << date << time;
    // This text is exactly 19 characters long, so the whole run of white space fits without
    // cutting the seconds.
    QTest::newRow("date, spaces and a line feed, time")
        << "2024-3-5 \n 14:30:45" << QDate(2024, 3, 5) << time;
    QTest::newRow("date, no-break space, time") << QStringLiteral("2024-03-15\u00a014:30:45") << date << time;
    QTest::newRow("date, ideographic space, time")
        << QStringLiteral("2024-03-15\u300014:30:45") << date << time;
    // U+001F counts as white space here although QChar::isSpace() says no, so that function alone
    // would not pass this row.
    QTest::newRow("date, unit separator, time") << QStringLiteral("2024-03-15\u001f14:30:45") << date << time;
    QTest::newRow("date T time without seconds") << "2024-03-15T14:30" << date << QTime(14, 30, 0);
    QTest::newRow("lower-case t without seconds") << "2024-03-15t14:30" << date << QTime(14, 30, 0);
    QTest::newRow("single digits") << "2024-3-5T9:7:4" << QDate(2024, 3, 5) << QTime(9, 7, 4);
    QTest::newRow("single digits with a space") << "2024-3-5 9:7:4" << QDate(2024, 3, 5) << QTime(9, 7, 4);
    QTest::newRow("single digits without seconds") << "2024-3-5T9:7" << QDate(2024, 3, 5) << QTime(9, 7, 0);
    // A day may be padded with one space in place of a zero. The space belongs to the day field,
    // not to the separator.
    QTest::newRow("day as a space and a digit, T") << "2024-03- 5T14:30:45" << QDate(2024, 3, 5) << time;
    QTest::newRow("day as a space and a digit, space") << "2024-03- 5 14:30:45" << QDate(2024, 3, 5) << time;
    QTest::newRow("day as a space and a digit, no seconds")
        << "2024-03- 5T14:30" << QDate(2024, 3, 5) << QTime(14, 30, 0);
    QTest::newRow("first moment of a day") << "2024-01-01T00:00:00" << QDate(2024, 1, 1) << QTime(0, 0, 0);
    QTest::newRow("last moment of a year")
        << "1999-12-31T23:59:59" << QDate(1999, 12, 31) << QTime(23, 59, 59);
    QTest::newRow("29 February of a leap year")
        << "2024-02-29T10:00:00" << QDate(2024, 2, 29) << QTime(10, 0, 0);
    // The fraction or zone in these rows starts at character 20, so it is dropped unread and is
    // not checked for form.
    QTest::newRow("fraction after the 19th character") << "2024-03-15T14:30:45.123456" << date << time;
    QTest::newRow("zone after the 19th character") << "2024-03-15T14:30:45+02:00" << date << time;
    QTest::newRow("Z after the 19th character") << "2024-03-15T14:30:45Z" << date << time;
    // Only the first 19 characters are read, even when that cuts into a longer field.
    QTest::newRow("cut inside the seconds of a wider text")
        << "2024-03-15  14:30:45" << date << QTime(14, 30, 4);
}

void TestReminderText::reads_the_layouts() {
    QFETCH(QString, text);
    QFETCH(QDate, date);
    QFETCH(QTime, time);

    const std::optional<QDateTime> moment = parse_reminder_text(text);

    // A failed QVERIFY returns from the slot, so the optional is not dereferenced when empty.
    QVERIFY(moment.has_value());
    QCOMPARE(moment->date(), date);
    QCOMPARE(moment->time(), time);
}

// Each text here must give an empty optional, not a corrected or partly read moment. A new layout
// accepted by the parser may turn one of these rows into a failure.
void TestReminderText::reads_no_other_form_data() {
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << "";
    QTest::newRow("white space only") << "   ";
    QTest::newRow("date only") << "2024-03-15";
    // The same text with a T is accepted; after white space the seconds are required.
    QTest::newRow("space without seconds") << "2024-03-15 14:30";
    // The xyz fills characters 17 to 19, so it is still inside the part that is read and spoils
    // the match.
    QTest::newRow("trailing text within the 19 characters") << "2024-3-5T9:07:04xyz";
    // Without seconds the Z is character 17 and is read, while after full seconds it is character
    // 20 and ignored.
    QTest::newRow("trailing Z without seconds") << "2024-03-15T14:30Z";
    QTest::newRow("trailing colon") << "2024-03-15T14:30:";
    QTest::newRow("leading space") << " 2024-03-15T14:30:45";
    QTest::newRow("30 February") << "2024-02-30T10:00:00";
    QTest::newRow("29 February of a common year") << "2023-02-29T10:00:00";
    QTest::newRow("31 April") << "2024-04-31T10:00:00";
    // Hour 24 is refused, not carried over to midnight of the next day.
    QTest::newRow("24:00") << "2024-03-15T24:00:00";
    QTest::newRow("24:00 without seconds") << "2024-03-15T24:00";
    QTest::newRow("minute 60") << "2024-03-15T14:60:00";
    QTest::newRow("second 60") << "2024-03-15T14:30:60";
    QTest::newRow("month 0") << "2024-00-15T14:30:45";
    QTest::newRow("month 13") << "2024-13-15T14:30:45";
    QTest::newRow("day 0") << "2024-03-0T14:30:45";
    QTest::newRow("day 32") << "2024-03-32T14:30:45";
    QTest::newRow("three-digit month") << "2024-003-5T14:30:45";
    QTest::newRow("three-digit hour") << "2024-03-15T014:30:4";
    // QDate has no year 0, so this date cannot be held.
    QTest::newRow("year 0000") << "0000-01-01T00:00:00";
    QTest::newRow("three-digit year") << "202-03-15T14:30:45";
    QTest::newRow("five-digit year") << "20245-03-15T14:30:45";
    // Space padding does not let day 0 through, and the next two rows allow just one pad
    // character, which must be a space and not a tab.
    QTest::newRow("day as a space and a zero") << "2024-03- 0T14:30:45";
    QTest::newRow("day as two spaces and a digit") << "2024-03-  5T14:30";
    QTest::newRow("day as a tab and a digit") << "2024-03-\t5T14:30:45";
    QTest::newRow("white space around the T") << "2024-03-15 T14:30:45";
    // U+200B is not white space, so it cannot separate date and time.
    QTest::newRow("zero-width space between date and time") << QStringLiteral("2024-03-15\u200b14:30:45");
    QTest::newRow("other letter between date and time") << "2024-03-15X14:30:45";
    QTest::newRow("slashes in the date") << "2024/03/15T14:30:45";
    // Only ASCII digits count, though Unicode also classes the full-width ones as decimal digits.
    QTest::newRow("full-width digits") << QStringLiteral("\uff12\uff10\uff12\uff14-03-15T14:30:45");
}

void TestReminderText::reads_no_other_form() {
    QFETCH(QString, text);
    QCOMPARE(parse_reminder_text(text), std::nullopt);
}

// The +02:00 must neither shift the hour nor make the parse fail: 14:30:45 stays 14:30:45 in
// whatever zone the test runs.
void TestReminderText::reads_local_time_without_conversion() {
    const std::optional<QDateTime> moment = parse_reminder_text("2024-03-15T14:30:45+02:00");

    QVERIFY(moment.has_value());
    QVERIFY(moment->isValid());
    QCOMPARE(moment->date(), QDate(2024, 3, 15));
    QCOMPARE(moment->time(), QTime(14, 30, 45));
}

void TestReminderText::is_due_compares_wall_clock_data() {
    QTest::addColumn<QDateTime>("due");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<bool>("expected");

    const QDateTime now(QDate(2024, 3, 15), QTime(14, 30, 45, 500));
    // The limit is inclusive: a reminder is due at the very moment it names.
    QTest::newRow("equal to now") << now << now << true;
    QTest::newRow("whole second before now's fraction")
        << QDateTime(QDate(2024, 3, 15), QTime(14, 30, 45)) << now << true;
    QTest::newRow("one second later") << QDateTime(QDate(2024, 3, 15), QTime(14, 30, 46)) << now << false;
    // The date decides before the time does: 23:00 yesterday is due at 14:30 today, and 01:00
    // tomorrow is not.
    QTest::newRow("earlier day, later hour") << QDateTime(QDate(2024, 3, 14), QTime(23, 0, 0)) << now << true;
    QTest::newRow("later day, earlier hour") << QDateTime(QDate(2024, 3, 16), QTime(1, 0, 0)) << now << false;
    QTest::newRow("years ago") << QDateTime(QDate(2001, 1, 1), QTime(0, 0, 0)) << now << true;
}

void TestReminderText::is_due_compares_wall_clock() {
    QFETCH(QDateTime, due);
    QFETCH(QDateTime, now);
    QFETCH(bool, expected);
    QCOMPARE(is_due(due, now), expected);
}

// Each row has a text to parse and two clock readings around it, the first not yet due and the
// second due. In the written-out rule, M3.5.0 means the last Sunday of March, at 02:00 by default,
// and M10.5.0/3 the last Sunday of October at 03:00.
void TestReminderText::is_due_across_a_daylight_saving_gap_data() {
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("before");
    QTest::addColumn<QDateTime>("after");

    // At 02:00 on the last Sunday of March the clocks jump to 03:00, so 02:30 never shows.
    const QDate berlin_spring(2024, 3, 31);
    QTest::newRow("Europe/Berlin") << QByteArray("Europe/Berlin") << "2024-03-31T02:30:00"
                                   << QDateTime(berlin_spring, QTime(1, 59, 59))
                                   << QDateTime(berlin_spring, QTime(3, 0));
    // The same rule written out, for a system without the zone database.
    QTest::newRow("central European rule")
        << QByteArray("CET-1CEST,M3.5.0,M10.5.0/3") << "2024-03-31T02:30:00"
        << QDateTime(berlin_spring, QTime(1, 59, 0)) << QDateTime(berlin_spring, QTime(3, 1, 0));
    // 02:59:59 is the last second skipped that night. It must not be due at 01:59:59 but must be
    // at 03:00, the next second the clock shows.
    const QDate new_york_spring(2024, 3, 10);
    QTest::newRow("America/New_York")
        << QByteArray("America/New_York") << "2024-03-10T02:59:59"
        << QDateTime(new_york_spring, QTime(1, 59, 59)) << QDateTime(new_york_spring, QTime(3, 0));
    // In autumn 02:30 comes twice; the first time already counts.
    const QDate berlin_autumn(2024, 10, 27);
    QTest::newRow("Europe/Berlin, hour run twice")
        << QByteArray("Europe/Berlin") << "2024-10-27T02:30:00" << QDateTime(berlin_autumn, QTime(2, 15))
        << QDateTime(berlin_autumn, QTime(2, 45));
}

void TestReminderText::is_due_across_a_daylight_saving_gap() {
    QFETCH(QByteArray, zone);
    QFETCH(QString, text);
    QFETCH(QDateTime, before);
    QFETCH(QDateTime, after);
    // Stands before the parse and lives to the end of the slot, so that reading, formatting and
    // comparing all happen under the row's zone.
    const LocalTimeZone local_zone(zone);

    const std::optional<QDateTime> due = parse_reminder_text(text);

    QVERIFY(due.has_value());
    // A moment the local clock skips is still a moment: it must not read as an invalid one.
    QVERIFY(due->isValid());
    // Written back, the skipped time must still be 02:30:00 and not one moved past the gap, such
    // as 03:30:00. The :: reaches the free function, which the slot of the same name hides.
    QCOMPARE(::format_due(*due), QString(text).replace(QLatin1Char('T'), QLatin1Char(' ')));
    QVERIFY(!is_due(*due, before));
    QVERIFY(is_due(*due, after));
}

void TestReminderText::format_due_data() {
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<QString>("expected");

    QTest::newRow("two-digit fields")
        << QDateTime(QDate(2024, 11, 25), QTime(14, 30, 45)) << "2024-11-25 14:30:45";
    QTest::newRow("padded fields") << QDateTime(QDate(2024, 3, 5), QTime(9, 7, 4)) << "2024-03-05 09:07:04";
    QTest::newRow("midnight") << QDateTime(QDate(2024, 1, 1), QTime(0, 0, 0)) << "2024-01-01 00:00:00";
    // The fraction is cut, not rounded: 4.999 seconds stays 04.
    QTest::newRow("milliseconds left out")
        << QDateTime(QDate(2024, 3, 5), QTime(9, 7, 4, 999)) << "2024-03-05 09:07:04";
    // The year is padded to four digits, so year 5 gives 0005.
    QTest::newRow("year below 1000") << QDateTime(QDate(5, 6, 7), QTime(8, 9, 10)) << "0005-06-07 08:09:10";
}

void TestReminderText::format_due() {
    QFETCH(QDateTime, moment);
    QFETCH(QString, expected);
    QCOMPARE(::format_due(moment), expected);
}

// The microseconds come as a separate number because QDateTime holds no more than milliseconds.
// Zero leaves out the point and fraction altogether; any other value is padded to six digits, so 1
// gives .000001.
void TestReminderText::format_now_data() {
    QTest::addColumn<QDateTime>("whole_seconds");
    QTest::addColumn<int>("microsecond");
    QTest::addColumn<QString>("expected");

    const QDateTime moment(QDate(2024, 3, 5), QTime(9, 7, 4));
    QTest::newRow("no fraction at zero") << moment << 0 << "2024-03-05 09:07:04";
    QTest::newRow("one microsecond") << moment << 1 << "2024-03-05 09:07:04.000001";
    QTest::newRow("six digits") << moment << 123456 << "2024-03-05 09:07:04.123456";
    QTest::newRow("trailing zeros kept") << moment << 500000 << "2024-03-05 09:07:04.500000";
    QTest::newRow("largest fraction") << moment << 999999 << "2024-03-05 09:07:04.999999";
    // The moment has 250 ms of its own, which must not be added to or printed beside the 250000
    // passed in.
    QTest::newRow("milliseconds of the moment left out")
        << QDateTime(QDate(2024, 3, 5), QTime(9, 7, 4, 250)) << 250000 << "2024-03-05 09:07:04.250000";
}

void TestReminderText::format_now() {
    QFETCH(QDateTime, whole_seconds);
    QFETCH(int, microsecond);
    QFETCH(QString, expected);
    QCOMPARE(::format_now(whole_seconds, microsecond), expected);
}

QTEST_GUILESS_MAIN(TestReminderText)
#include "test_reminder_text.moc"
