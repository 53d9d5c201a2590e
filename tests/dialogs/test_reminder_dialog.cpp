/*
 * Checks the way of a reminder from stored text to the editor and back. The constructor reads the
 * text, the editor shows it as a plain wall-clock reading, and get_datetime has a value only once
 * btn_set or Return has accepted the dialog. A reminder left as it was comes back character for
 * character, an edited one as yyyy-MM-ddTHH:mm:ss, and btn_cancel accepts with no value. The
 * default locale and the local time zone reach beyond one dialog, so tests that depend on them set
 * them before building it.
 */
#include "dialogs/reminder_dialog.h"
#include "support/local_time_zone.h"

#include <QDateTimeEdit>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {
QDateTimeEdit* editor(const ReminderDialog& dialog) {
    return dialog.findChild<QDateTimeEdit*>("dt_edit");
}

// click() runs the connected slots before it returns and works on a dialog that was never shown.
void click(const ReminderDialog& dialog, const QString& name) {
    dialog.findChild<QPushButton*>(name)->click();
}

// The wall-clock reading the editor shows, as a local date-time, whatever zone it carries.
QDateTime shown_moment(const ReminderDialog& dialog) {
    // Only date and time are copied, so nothing is converted: an editor reading 10:00 gives 10:00
    // local time, even if its own value were in UTC.
    return QDateTime(editor(dialog)->date(), editor(dialog)->time());
}
} // namespace

// Three tests show the dialog because they send mouse or key events; the others read its widgets
// or call click().
class TestReminderDialog : public QObject {
    Q_OBJECT

private slots:
    void cleanup();

    void starts_at_a_readable_reminder_data();
    void starts_at_a_readable_reminder();
    void starts_an_hour_ahead_without_a_usable_reminder_data();
    void starts_an_hour_ahead_without_a_usable_reminder();
    void keeps_the_moment_the_scan_reads_data();
    void keeps_the_moment_the_scan_reads();
    void an_edited_moment_is_written_in_the_written_form();
    void set_writes_the_editor_moment_and_accepts();
    void set_keeps_the_seconds_of_the_starting_value();
    void set_writes_digits_whatever_the_language();
    void clear_gives_no_reminder_and_accepts();
    void enter_in_the_editor_sets_the_reminder();
    void result_is_absent_before_any_button();
    void builds_the_card_content();
    void style_sheet_is_the_reminder_style();
};

// Runs even when a check has failed and returned early, so the Arabic locale set by one test can't
// leak into the next.
void TestReminderDialog::cleanup() {
    QLocale::setDefault(QLocale::c());
}

// These texts must be read, not replaced by the default: missing seconds count as zero, single
// digits and trailing words are tolerated, and a moment already past is kept as it is.
void TestReminderDialog::starts_at_a_readable_reminder_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QDateTime>("start");
    QTest::newRow("written form") << "2024-06-01T09:30:15" << QDateTime(QDate(2024, 6, 1), QTime(9, 30, 15));
    QTest::newRow("without seconds") << "2031-12-24T18:05" << QDateTime(QDate(2031, 12, 24), QTime(18, 5));
    QTest::newRow("already past") << "2001-02-03T04:05:06" << QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6));
    QTest::newRow("single digits") << "2031-2-3T4:5:6" << QDateTime(QDate(2031, 2, 3), QTime(4, 5, 6));
    QTest::newRow("words after the seconds")
        << "2031-12-24T18:05:00 at home" << QDateTime(QDate(2031, 12, 24), QTime(18, 5));
}

void TestReminderDialog::starts_at_a_readable_reminder() {
    QFETCH(QString, stored);
    QFETCH(QDateTime, start);

    ReminderDialog dialog(stored);

    QCOMPARE(shown_moment(dialog), start);
}

// An absent reminder and a present but empty one are separate rows with the same outcome. February
// 2024 has 29 days, so the 30th must be refused, not rolled over into March. The row with a space
// differs from a readable one in the test above only by its missing T.
void TestReminderDialog::starts_an_hour_ahead_without_a_usable_reminder_data() {
    QTest::addColumn<std::optional<QString>>("stored");
    QTest::newRow("absent") << std::optional<QString>();
    QTest::newRow("empty") << std::optional<QString>(QString());
    QTest::newRow("unreadable") << std::optional<QString>("next Tuesday");
    QTest::newRow("impossible date") << std::optional<QString>("2024-02-30T10:00:00");
    QTest::newRow("space and no seconds") << std::optional<QString>("2031-12-24 18:05");
    QTest::newRow("date alone") << std::optional<QString>("2031-12-24");
}

void TestReminderDialog::starts_an_hour_ahead_without_a_usable_reminder() {
    QFETCH(std::optional<QString>, stored);
    // The dialog reads the clock somewhere between the two readings taken here, so its start must
    // lie between them, whatever the machine's speed. The start has to keep its milliseconds: with
    // `before` at 11:00:00.400, one cut to 11:00:00 would be too early.
    const QDateTime before = QDateTime::currentDateTime().addSecs(3600);

    ReminderDialog dialog(stored);

    const QDateTime after = QDateTime::currentDateTime().addSecs(3600);
    const QDateTime start = shown_moment(dialog);
    QVERIFY2(before <= start && start <= after, qPrintable(start.toString(Qt::ISODateWithMs)));
}

// Zone marks must not move the reading: 10:00 with Z or +05:00 stays 10:00. In Berlin the clock
// jumps from 02:00 to 03:00 on 30 March 2025, so 02:30 does not exist that day, and on 26 October
// 2025 it occurs twice. Both must still show as 02:30.
void TestReminderDialog::keeps_the_moment_the_scan_reads_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QTime>("time");
    QTest::newRow("zone letter") << "2025-06-01T10:00:00Z" << QDate(2025, 6, 1) << QTime(10, 0);
    QTest::newRow("zone offset") << "2025-06-01T10:00:00+05:00" << QDate(2025, 6, 1) << QTime(10, 0);
    QTest::newRow("fraction of a second") << "2025-06-01T10:00:00.250" << QDate(2025, 6, 1) << QTime(10, 0);
    QTest::newRow("in the spring gap") << "2025-03-30T02:30:00" << QDate(2025, 3, 30) << QTime(2, 30);
    QTest::newRow("in the repeated autumn hour")
        << "2025-10-26T02:30:00" << QDate(2025, 10, 26) << QTime(2, 30);
    QTest::newRow("autumn hour with an offset")
        << "2025-10-26T02:30:00+01:00" << QDate(2025, 10, 26) << QTime(2, 30);
}

// What the bell's tooltip and the reminder scan read is what the dialog opens at, and setting
// it again as it stands leaves the stored text as it was.
void TestReminderDialog::keeps_the_moment_the_scan_reads() {
    QFETCH(QString, stored);
    QFETCH(QDate, date);
    QFETCH(QTime, time);
    // Declared before the dialog, so the zone is in force when the stored text is read.
    const LocalTimeZone berlin("Europe/Berlin");
    ReminderDialog dialog(stored);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    QCOMPARE(editor(dialog)->date(), date);
    QCOMPARE(editor(dialog)->time(), time);
    // The editor's text has no seconds, so the fraction and the zone can't be recovered from what
    // is shown.
    QCOMPARE(editor(dialog)->text(), date.toString("dd MMM yyyy") + "  " + time.toString("HH:mm"));
    QTest::mouseClick(dialog.findChild<QPushButton*>("btn_set"), Qt::LeftButton);

    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // Text rebuilt from the editor would turn "2025-06-01T10:00:00+05:00" into
    // "2025-06-01T10:00:00". An untouched reminder must therefore come from the stored text.
    QCOMPARE(dialog.get_datetime(), std::optional<QString>(stored));
}

void TestReminderDialog::an_edited_moment_is_written_in_the_written_form() {
    const LocalTimeZone berlin("Europe/Berlin");
    ReminderDialog dialog(QString("2025-03-29T02:30:00Z"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    editor(dialog)->setFocus();
    // The Up key steps the current section, so the day has to be picked first or another part
    // would change.
    editor(dialog)->setCurrentSection(QDateTimeEdit::DaySection);

    QTest::keyClick(editor(dialog), Qt::Key_Up);
    QTest::keyClick(editor(dialog), Qt::Key_Return);

    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // One step leads from 29 March into the hour Berlin skips on the 30th. The reading must stay
    // 02:30 and not shift by an hour, and once edited the text loses its Z.
    QCOMPARE(dialog.get_datetime(), std::optional<QString>("2025-03-30T02:30:00"));
}

void TestReminderDialog::set_writes_the_editor_moment_and_accepts() {
    ReminderDialog dialog(QString("2024-06-01T09:30:15"));
    editor(dialog)->setDate(QDate(2030, 1, 2));
    // The display format hides the seconds, but the 5 set here must still be written, padded to 05
    // like the other parts.
    editor(dialog)->setTime(QTime(3, 4, 5));

    click(dialog, "btn_set");

    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.get_datetime(), std::optional<QString>("2030-01-02T03:04:05"));
}

void TestReminderDialog::set_keeps_the_seconds_of_the_starting_value() {
    ReminderDialog dialog(std::nullopt);
    const QDateTime start = shown_moment(dialog);

    click(dialog, "btn_set");

    const std::optional<QString> written = dialog.get_datetime();
    QVERIFY(written);
    // Ten characters of date, the T and eight of time make 19. The start came from the clock with
    // milliseconds, and these must not be written.
    QCOMPARE(written->size(), 19);
    QCOMPARE(*written, start.toString("yyyy-MM-ddTHH:mm:ss"));
}

void TestReminderDialog::set_writes_digits_whatever_the_language() {
    // Set before the dialog is built, since a new widget takes up the default locale. This locale
    // writes numbers with its own digits, and the stored text must keep 0 to 9.
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    ReminderDialog dialog(QString("2027-11-09T21:45:00"));
    // The edit is needed: an unchanged reminder is returned as stored and would never be
    // formatted.
    editor(dialog)->setTime(QTime(21, 46, 7));

    click(dialog, "btn_set");

    QCOMPARE(dialog.get_datetime(), std::optional<QString>("2027-11-09T21:46:07"));
}

void TestReminderDialog::clear_gives_no_reminder_and_accepts() {
    ReminderDialog dialog(QString("2024-06-01T09:30:15"));
    // Makes the starting result explicit, so the Accepted below can only come from the click.
    dialog.setResult(QDialog::Rejected);

    click(dialog, "btn_cancel");

    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.get_datetime(), std::nullopt);
}

void TestReminderDialog::enter_in_the_editor_sets_the_reminder() {
    ReminderDialog dialog(QString("2024-06-01T09:30:15"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    // The editor has the first chance at Return and must let it reach the dialog's confirm button.
    QTest::keyClick(editor(dialog), Qt::Key_Return);

    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.get_datetime(), std::optional<QString>("2024-06-01T09:30:15"));
}

void TestReminderDialog::result_is_absent_before_any_button() {
    ReminderDialog dialog(QString("2024-06-01T09:30:15"));
    // The stored reminder is in the editor, yet nothing is returned. Clear gives the same empty
    // value, so a caller needs the dialog's result to tell the two apart.
    QCOMPARE(dialog.get_datetime(), std::nullopt);
}

void TestReminderDialog::builds_the_card_content() {
    // Declared before the dialog so that it is destroyed after it. The other way round, the parent
    // would delete a child that lives on the stack.
    QWidget note;
    ReminderDialog dialog(std::nullopt, &note);
    // The card has no object name, as the style test checks, so it is reached through its title
    // label.
    QWidget* card = dialog.findChild<QLabel*>("title")->parentWidget();
    auto* layout = qobject_cast<QVBoxLayout*>(card->layout());

    QCOMPARE(dialog.parentWidget(), &note);
    QCOMPARE(dialog.windowTitle(), QString("Set Reminder"));
    QCOMPARE(dialog.size(), QSize(280, 160));
    QCOMPARE(dialog.radius(), 16);
    QCOMPARE(dialog.findChild<QLabel*>("title")->text(), QString("Set Reminder"));
    QCOMPARE(dialog.findChild<QPushButton*>("close")->size(), QSize(22, 22));
    QVERIFY(layout);
    QCOMPARE(layout->contentsMargins(), QMargins(20, 18, 20, 18));
    QCOMPARE(layout->spacing(), 12);
    QVERIFY(editor(dialog)->calendarPopup());
    QCOMPARE(editor(dialog)->displayFormat(), QString("dd MMM yyyy  HH:mm"));
    QCOMPARE(dialog.findChild<QPushButton*>("btn_cancel")->text(), QString("Clear"));
    QCOMPARE(dialog.findChild<QPushButton*>("btn_set")->text(), QString("Set Reminder"));
    QVERIFY(editor(dialog)->toolTip().isEmpty());
}

void TestReminderDialog::style_sheet_is_the_reminder_style() {
    const QString expected =
        "QWidget { background: transparent; font-family: 'Segoe UI', sans-serif; }\n"
        "QLabel#title { font-size: 14px; font-weight: 600; color: #f0f0f8; }\n"
        "QDateTimeEdit#dt_edit { background: rgba(255,255,255,0.07); border: 1px solid "
        "rgba(255,255,255,0.15); "
        "border-radius: 8px; color: #e0e0f0; font-size: 13px; padding: 6px 10px; }\n"
        "QDateTimeEdit#dt_edit:focus { border-color: #7c6ef0; background: rgba(124,110,240,0.1); }\n"
        "QPushButton#close { background: rgba(255,255,255,0.08); border: none; border-radius: 11px; color: "
        "rgba(200,200,220,0.6); font-size: 16px; }\n"
        "QPushButton#close:hover { background: rgba(248,113,113,0.35); color: #fff; }\n"
        "QPushButton#btn_cancel { background: transparent; border: 1px solid rgba(255,255,255,0.15); "
        "border-radius: 8px; color: rgba(200,200,220,0.6); font-size: 12px; padding: 5px 14px; }\n"
        "QPushButton#btn_cancel:hover { background: rgba(255,255,255,0.07); }\n"
        "QPushButton#btn_set { background: #7c6ef0; border: none; border-radius: 8px; color: #fff; "
        "font-size: 12px; font-weight: 600; padding: 5px 16px; }\n"
        "QPushButton#btn_set:hover { background: #6a5de0; }\n";
    ReminderDialog dialog(std::nullopt);
    QWidget* card = dialog.findChild<QLabel*>("title")->parentWidget();

    // The constant is checked apart from its use, so a failure shows whether the text changed or
    // the card was given another sheet.
    QCOMPARE(REMINDER_STYLE, expected);
    QCOMPARE(card->styleSheet(), expected);
    QVERIFY(card->objectName().isEmpty());
}

QTEST_MAIN(TestReminderDialog)
#include "test_reminder_dialog.moc"
