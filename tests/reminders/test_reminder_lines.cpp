/*
 * Checks the texts built around a reminder: the log-style lines for a failed parse, a check and a
 * firing, and the message shown to the user. The lines keep the title or text exactly as stored,
 * while the message goes through display_title(), which trims it and puts a fallback in place of a
 * blank one. Table-driven slots get their rows from the matching _data slot, and the rest compare
 * fixed values directly.
 */
#include "reminders/reminder_lines.h"

#include <QTest>

class TestReminderLines : public QObject {
    Q_OBJECT

private slots:
    void could_not_parse_shows_the_whole_text_data();
    void could_not_parse_shows_the_whole_text();
    void checking_line_data();
    void checking_line();
    void firing_line_keeps_the_title_untrimmed();
    void display_title_data();
    void display_title();
    void message_text_uses_the_display_title();
};

void TestReminderLines::could_not_parse_shows_the_whole_text_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("impossible date") << "2024-02-30T10:00:00"
                                     << "Could not parse: '2024-02-30T10:00:00'";
    // The text has 32 characters, and the line must show them all, fraction and zone included, not
    // just the part a parser would use.
    QTest::newRow("longer than what is read") << "2024-02-30T10:00:00.123456+02:00"
                                              << "Could not parse: '2024-02-30T10:00:00.123456+02:00'";
    // The quoting follows the text: the apostrophe brings double quotes, and a line end is written
    // as \n so the message stays on one line.
    QTest::newRow("with a single quote") << "tomorrow's"
                                         << R"(Could not parse: "tomorrow's")";
    QTest::newRow("with a line end") << "soon\n"
                                     << R"(Could not parse: 'soon\n')";
}

void TestReminderLines::could_not_parse_shows_the_whole_text() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(could_not_parse_line(text), expected);
}

void TestReminderLines::checking_line_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("microsecond");
    QTest::addColumn<QString>("expected");

    QTest::newRow("with a fraction")
        << "Shopping" << 123 << "Checking 'Shopping' due=2024-03-05 09:07:00 now=2024-03-15 14:30:45.000123";
    QTest::newRow("whole second") << "Shopping" << 0
                                  << "Checking 'Shopping' due=2024-03-05 09:07:00 now=2024-03-15 14:30:45";
    // Titles are put between plain single quotes with no escaping, unlike the text in the
    // could-not-parse line.
    QTest::newRow("title untrimmed, quote unescaped")
        << "  Bob's list " << 0 << "Checking '  Bob's list ' due=2024-03-05 09:07:00 now=2024-03-15 14:30:45";
    QTest::newRow("empty title") << "" << 0 << "Checking '' due=2024-03-05 09:07:00 now=2024-03-15 14:30:45";
}

void TestReminderLines::checking_line() {
    QFETCH(QString, title);
    QFETCH(int, microsecond);
    QFETCH(QString, expected);
    const QDateTime due(QDate(2024, 3, 5), QTime(9, 7, 0));
    const QDateTime now(QDate(2024, 3, 15), QTime(14, 30, 45));

    // The leading :: is needed because the slot of the same name hides the free function. The
    // fraction comes only from the last argument, as now holds whole seconds: 123 gives .000123
    // and 0 gives no fraction.
    QCOMPARE(::checking_line(title, due, now, microsecond), expected);
}

void TestReminderLines::firing_line_keeps_the_title_untrimmed() {
    QCOMPARE(firing_line("  Call Ann "), QStringLiteral("FIRING for '  Call Ann '"));
}

void TestReminderLines::display_title_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << "Call Ann"
                           << "Call Ann";
    QTest::newRow("surrounding spaces") << "  Call Ann  "
                                        << "Call Ann";
    QTest::newRow("inner spaces kept") << "\tCall  Ann\n"
                                       << "Call  Ann";
    QTest::newRow("empty") << ""
                           << "Untitled";
    QTest::newRow("spaces only") << "   "
                                 << "Untitled";
    QTest::newRow("tabs and line ends only") << "\t\r\n"
                                             << "Untitled";
    // Trimming covers Unicode spaces too, so this title counts as blank.
    QTest::newRow("no-break and ideographic spaces only") << QStringLiteral("\u00a0\u3000") << "Untitled";
    // U+200B is not white space to Qt, so the title is kept although it shows nothing.
    QTest::newRow("zero-width space is text") << QStringLiteral("\u200b") << QStringLiteral("\u200b");
}

void TestReminderLines::display_title() {
    QFETCH(QString, title);
    QFETCH(QString, expected);
    QCOMPARE(::display_title(title), expected);
}

void TestReminderLines::message_text_uses_the_display_title() {
    QCOMPARE(reminder_message_text("  Call Ann "), QStringLiteral("Reminder: Call Ann"));
    // Trimming leaves an empty title here, so the fallback must reach the message as well.
    QCOMPARE(reminder_message_text(" \t "), QStringLiteral("Reminder: Untitled"));
    QCOMPARE(REMINDER_MESSAGE_TITLE, QStringLiteral("Wispen Reminder"));
    QCOMPARE(REMINDER_MESSAGE_MS, 6000);
}

QTEST_GUILESS_MAIN(TestReminderLines)
#include "test_reminder_lines.moc"
