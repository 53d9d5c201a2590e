/*
 * Runs the reminder scan at chosen moments and checks which notes fire, what the tray says, what
 * is printed and what is saved. A test first writes note records to the data folder, then builds
 * the app, which loads them, so the file has to be in place before the app exists. A recorder then
 * takes over the app's tray messages, and the scan is called with a made-up current time instead
 * of waiting for the clock. The last test alone lets the app's own timer start the scan.
 */
#include "main_window/main_window.h"
#include "app/wispen_app.h"
#include "app_test_support.h"
#include "note_window/note_window.h"
#include "support/local_time_zone.h"

namespace {

// One tray message with all its arguments. The equality operator lets a test compare whole lists,
// so a missing, extra or reordered message fails too.
struct Message {
    QString title;
    QString text;
    int duration_ms;
    bool operator==(const Message& other) const {
        return title == other.title && text == other.text && duration_ms == other.duration_ms;
    }
};

// The same moment as the text "2030-05-01T12:00:00" that many of the records below carry. Tests
// step away from it with addSecs and addDays, so the two must be changed together.
const QDateTime DUE(QDate(2030, 5, 1), QTime(12, 0, 0));

// The reminder and the fired flag are taken as Json, not as text and bool, so that a test can
// store null or a value of the wrong type. Fields not listed here, such as colour or position, are
// absent from the record, and the app has to load it without them.
Json reminder_record(const char* id, const char* title, const Json& reminder, const Json& fired = false,
                     bool visible = true) {
    return Json{{"id", id},
                {"title", title},
                {"visible", visible},
                {"reminder", reminder},
                {"reminder_fired", fired}};
}

// Microseconds travel beside the QDateTime because that type resolves no finer than a millisecond.
// DUE less one second with 999999 microseconds is 11:59:59.999999, the last moment before the
// reminder is due.
LocalMoment moment(const QDateTime& whole_seconds, int microsecond = 0) {
    return LocalMoment{whole_seconds, microsecond};
}

// Only the scan's own lines; firing may add a line about bringing the window forward.
QStringList scan_lines(const QStringList& lines) {
    QStringList scan;
    for (const QString& line : lines)
        if (line.startsWith(QStringLiteral("[Reminder] Checking")) ||
            line.startsWith(QStringLiteral("[Reminder] FIRING")) ||
            line.startsWith(QStringLiteral("[Reminder] Could not parse")))
            scan << line;
    return scan;
}

// Installs itself as the app's tray handler and keeps what it is sent, in the order of the calls.
// The handler holds a pointer to this object, so the recorder must stay where it is while the app
// can still send messages.
class Recorder {
public:
    explicit Recorder(WispenApp& app) {
        app.tray_message = [this](const QString& title, const QString& text, int ms) {
            messages.append({title, text, ms});
        };
    }
    QList<Message> messages;
};

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in `_data` is no test itself: it
// supplies the rows for the slot of the same name without that ending, so the two names must be
// kept in step.
class TestReminderScan : public QObject {
    Q_OBJECT

private slots:
    void due_when_now_reaches_the_moment_data();
    void due_when_now_reaches_the_moment();
    void moment_the_clock_skips_fires_once_it_has_passed_data();
    void moment_the_clock_skips_fires_once_it_has_passed();
    void fired_note_never_fires_again_also_after_reload();
    void a_fired_flag_other_than_true_is_carried_until_firing_data();
    void a_fired_flag_other_than_true_is_carried_until_firing();
    void due_notes_fire_in_list_order();
    void hidden_due_note_is_shown();
    void unreadable_text_is_reported_every_scan_and_never_fires();
    void display_title_data();
    void display_title();
    void notes_without_a_pending_reminder_are_skipped_data();
    void notes_without_a_pending_reminder_are_skipped();
    void firing_is_reported_as_a_change();
    void scan_runs_every_five_seconds();
};

// Rows on both sides of the due moment, which itself counts as due. The expected text for the
// current time shows a fraction only when the microseconds are not zero, and then with six digits:
// 250 becomes ".000250".
void TestReminderScan::due_when_now_reaches_the_moment_data() {
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<int>("microsecond");
    QTest::addColumn<bool>("fires");
    QTest::addColumn<QString>("now_text");
    QTest::newRow("a second early") << DUE.addSecs(-1) << 0 << false << "2030-05-01 11:59:59";
    QTest::newRow("a microsecond early")
        << DUE.addSecs(-1) << 999999 << false << "2030-05-01 11:59:59.999999";
    QTest::newRow("exactly now") << DUE << 0 << true << "2030-05-01 12:00:00";
    QTest::newRow("within the second") << DUE << 250 << true << "2030-05-01 12:00:00.000250";
    QTest::newRow("a day late") << DUE.addDays(1) << 0 << true << "2030-05-02 12:00:00";
}

void TestReminderScan::due_when_now_reaches_the_moment() {
    QFETCH(QDateTime, now);
    QFETCH(int, microsecond);
    QFETCH(bool, fires);
    QFETCH(QString, now_text);
    AppDataDir data;
    QVERIFY(
        write_json(data.notes_file(), Json::array({reminder_record("a", "Dentist", "2030-05-01T12:00:00")})));
    WispenApp app;
    Recorder recorder(app);

    StdoutCapture capture;
    app._check_reminders(moment(now, microsecond));
    const QStringList lines = scan_lines(capture.diagnostic_lines());

    // The "Checking" line is printed whether or not the note fires. The due time appears with a
    // space where the stored text has a "T".
    QStringList expected{QStringLiteral("[Reminder] Checking 'Dentist' due=2030-05-01 12:00:00 now=") +
                         now_text};
    if (fires)
        expected << QStringLiteral("[Reminder] FIRING for 'Dentist'");
    QCOMPARE(lines, expected);
    QCOMPARE(app.notes.first()->reminder_fired(), fires);
    if (fires)
        QCOMPARE(recorder.messages, (QList<Message>{{QStringLiteral("Wispen Reminder"),
                                                     QStringLiteral("Reminder: Dentist"), 6000}}));
    else
        QVERIFY(recorder.messages.isEmpty());
}

// 02:30 never appears on the clock that night. Reading it as 03:30 would make the row at 03:00:00
// fail, since the reminder has to fire as soon as the clock has jumped past it.
void TestReminderScan::moment_the_clock_skips_fires_once_it_has_passed_data() {
    QTest::addColumn<QTime>("now");
    QTest::addColumn<bool>("fires");
    QTest::newRow("just before the jump") << QTime(1, 59, 59) << false;
    QTest::newRow("right after the jump") << QTime(3, 0, 0) << true;
    QTest::newRow("an hour after the jump") << QTime(4, 0, 0) << true;
}

// On the last Sunday of March, Berlin's clocks go from 01:59:59 straight to 03:00:00.
void TestReminderScan::moment_the_clock_skips_fires_once_it_has_passed() {
    QFETCH(QTime, now);
    QFETCH(bool, fires);
    // Set before the app and the scan's moment are created, because both the stored text and the
    // QDateTime are read as local time.
    const LocalTimeZone berlin("Europe/Berlin");
    AppDataDir data;
    QVERIFY(
        write_json(data.notes_file(), Json::array({reminder_record("a", "Skipped", "2024-03-31T02:30:00")})));
    WispenApp app;
    Recorder recorder(app);

    StdoutCapture capture;
    app._check_reminders(moment(QDateTime(QDate(2024, 3, 31), now)));
    const QStringList lines = scan_lines(capture.diagnostic_lines());

    QVERIFY(!lines.isEmpty());
    // The line shows the time as the user wrote it, not one moved out of the gap.
    QVERIFY2(lines.first().contains(QStringLiteral(" due=2024-03-31 02:30:00 now=")),
             qPrintable(lines.first()));
    QCOMPARE(app.notes.first()->reminder_fired(), fires);
    QCOMPARE(recorder.messages.size(), fires ? 1 : 0);
}

// One, the text "true" and a non-empty list would all pass a loose test for truth. Were they taken
// as fired, the scan at the due moment would send nothing and the test would fail.
void TestReminderScan::a_fired_flag_other_than_true_is_carried_until_firing_data() {
    QTest::addColumn<Json>("stored");
    QTest::newRow("null") << Json(nullptr);
    QTest::newRow("zero") << Json(0);
    QTest::newRow("one") << Json(1);
    QTest::newRow("the text true") << Json("true");
    QTest::newRow("a list") << Json::array({true});
}

// A hand-edited flag is no reason to change the file; only `true` means the reminder fired.
void TestReminderScan::a_fired_flag_other_than_true_is_carried_until_firing() {
    QFETCH(Json, stored);
    AppDataDir data;
    QVERIFY(write_json(data.notes_file(),
                       Json::array({reminder_record("a", "Odd flag", "2030-05-01T12:00:00", stored)})));
    WispenApp app;
    Recorder recorder(app);

    // One second early, so the scan looks at the note without firing it and the save has to write
    // the flag back as it was loaded.
    app._check_reminders(moment(DUE.addSecs(-1)));
    app._do_save();
    // Compared as written text because Json equality is looser with numbers: 1 and 1.0 are equal
    // as values but differ in the file.
    QCOMPARE(read_json(data.notes_file())[0]["reminder_fired"].dump(), stored.dump());
    QCOMPARE(QDir(data.data_dir()).entryList({QStringLiteral("*unreadable*")}, QDir::Files), QStringList());

    // Firing is what replaces the odd value, and the file then holds a plain `true`.
    app._check_reminders(moment(DUE));
    app._do_save();
    QCOMPARE(recorder.messages.size(), 1);
    QCOMPARE(read_json(data.notes_file())[0]["reminder_fired"], Json(true));
}

void TestReminderScan::fired_note_never_fires_again_also_after_reload() {
    AppDataDir data;
    QVERIFY(
        write_json(data.notes_file(), Json::array({reminder_record("a", "Once", "2030-05-01T12:00:00")})));
    {
        // The inner block ends the first app before the second is built, so the second can know of
        // the firing only through the notes file.
        WispenApp app;
        Recorder recorder(app);
        app._check_reminders(moment(DUE));
        app._check_reminders(moment(DUE.addSecs(60)));
        QCOMPARE(recorder.messages.size(), 1);
        // Saves at once; the delayed save that firing sets up would not run before the block ends.
        app._do_save();
    }
    QCOMPARE(read_json(data.notes_file())[0]["reminder_fired"], Json(true));

    WispenApp reloaded;
    Recorder recorder(reloaded);
    StdoutCapture capture;
    reloaded._check_reminders(moment(DUE.addDays(1)));
    // A fired note is passed over before its "Checking" line, so the scan prints nothing for it.
    QVERIFY(scan_lines(capture.diagnostic_lines()).isEmpty());
    QVERIFY(recorder.messages.isEmpty());
}

// The note that is not yet due stands between two that are, which shows that the scan goes on past
// it. The third is due exactly at the scanned moment.
void TestReminderScan::due_notes_fire_in_list_order() {
    AppDataDir data;
    QVERIFY(
        write_json(data.notes_file(), Json::array({reminder_record("a", "First", "2030-05-01T11:00:00"),
                                                   reminder_record("b", "Later", "2030-05-01T13:00:00"),
                                                   reminder_record("c", "Second", "2030-05-01T12:00:00")})));
    WispenApp app;
    Recorder recorder(app);
    StdoutCapture capture;
    app._check_reminders(moment(DUE));

    const QList<Message> expected{
        {QStringLiteral("Wispen Reminder"), QStringLiteral("Reminder: First"), 6000},
        {QStringLiteral("Wispen Reminder"), QStringLiteral("Reminder: Second"), 6000}};
    QCOMPARE(recorder.messages, expected);
    QCOMPARE(scan_lines(capture.diagnostic_lines()).filter(QStringLiteral("FIRING")),
             (QStringList{"[Reminder] FIRING for 'First'", "[Reminder] FIRING for 'Second'"}));
    QVERIFY(app.notes.at(0)->reminder_fired());
    QVERIFY(!app.notes.at(1)->reminder_fired());
    QVERIFY(app.notes.at(2)->reminder_fired());
}

void TestReminderScan::hidden_due_note_is_shown() {
    AppDataDir data;
    QVERIFY(write_json(data.notes_file(),
                       Json::array({reminder_record("a", "Tucked", "2030-05-01T12:00:00", false, false)})));
    WispenApp app;
    Recorder recorder(app);
    // Confirms that the stored `visible: false` was obeyed at loading; without this the check
    // after the scan would prove nothing.
    QVERIFY(!app.notes.first()->isVisible());
    app._check_reminders(moment(DUE));
    QVERIFY(app.notes.first()->isVisible());
    QCOMPARE(recorder.messages.size(), 1);
}

// The unreadable note comes first, so the second note fires only if the scan carries on after the
// failed parse. The unreadable one stays unfired, which is why it is reported again by the scan
// 400 days later.
void TestReminderScan::unreadable_text_is_reported_every_scan_and_never_fires() {
    AppDataDir data;
    QVERIFY(
        write_json(data.notes_file(), Json::array({reminder_record("a", "Odd", "next tuesday"),
                                                   reminder_record("b", "Fine", "2030-05-01T12:00:00")})));
    WispenApp app;
    Recorder recorder(app);
    StdoutCapture capture;
    app._check_reminders(moment(DUE));
    app._check_reminders(moment(DUE.addDays(400)));
    const QStringList lines = scan_lines(capture.diagnostic_lines());

    QCOMPARE(lines.filter(QStringLiteral("Could not parse")),
             (QStringList{"[Reminder] Could not parse: 'next tuesday'",
                          "[Reminder] Could not parse: 'next tuesday'"}));
    QVERIFY(!app.notes.at(0)->reminder_fired());
    QVERIFY(app.notes.at(1)->reminder_fired());
    // One message from two scans: the readable note fires in the first and is skipped in the
    // second.
    QCOMPARE(recorder.messages.size(), 1);
    QCOMPARE(recorder.messages.first().text, QStringLiteral("Reminder: Fine"));
}

// The message uses the title with the white space at both ends removed, and "Untitled" when
// nothing is left: "  Call mum  " gives "Call mum", while " \t " gives "Untitled".
void TestReminderScan::display_title_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << ""
                           << "Reminder: Untitled";
    QTest::newRow("spaces") << "   "
                            << "Reminder: Untitled";
    QTest::newRow("tab and spaces") << " \t "
                                    << "Reminder: Untitled";
    QTest::newRow("padded") << "  Call mum  "
                            << "Reminder: Call mum";
}

void TestReminderScan::display_title() {
    QFETCH(QString, title);
    QFETCH(QString, message);
    AppDataDir data;
    // The pointer from constData() is valid only until the end of this statement, which is long
    // enough because the record is built and written within it.
    QVERIFY(write_json(data.notes_file(), Json::array({reminder_record("a", title.toUtf8().constData(),
                                                                       "2030-05-01T12:00:00")})));
    WispenApp app;
    Recorder recorder(app);
    StdoutCapture capture;
    app._check_reminders(moment(DUE));

    QCOMPARE(recorder.messages.size(), 1);
    QCOMPARE(recorder.messages.first().text, message);
    // The diagnostics show the title exactly as typed.
    QCOMPARE(
        scan_lines(capture.diagnostic_lines()),
        (QStringList{"[Reminder] Checking '" + title + "' due=2030-05-01 12:00:00 now=2030-05-01 12:00:00",
                     "[Reminder] FIRING for '" + title + "'"}));
}

// The reminder column holds JSON source, parsed by the test: `null` becomes a null value and `""`
// an empty text. The last row shows that the fired flag is tested before the text is parsed, as no
// "Could not parse" line may appear.
void TestReminderScan::notes_without_a_pending_reminder_are_skipped_data() {
    QTest::addColumn<QString>("reminder");
    QTest::addColumn<bool>("fired");
    QTest::newRow("no reminder") << "null" << false;
    QTest::newRow("empty text") << "\"\"" << false;
    QTest::newRow("already fired") << "\"2030-05-01T12:00:00\"" << true;
    QTest::newRow("fired and unreadable") << "\"garbage\"" << true;
}

void TestReminderScan::notes_without_a_pending_reminder_are_skipped() {
    QFETCH(QString, reminder);
    QFETCH(bool, fired);
    AppDataDir data;
    QVERIFY(
        write_json(data.notes_file(),
                   Json::array({reminder_record("a", "Quiet", Json::parse(reminder.toStdString()), fired)})));
    WispenApp app;
    Recorder recorder(app);
    StdoutCapture capture;
    app._check_reminders(moment(DUE));
    QVERIFY(scan_lines(capture.diagnostic_lines()).isEmpty());
    QVERIFY(recorder.messages.isEmpty());
}

void TestReminderScan::firing_is_reported_as_a_change() {
    AppDataDir data;
    QVERIFY(write_json(data.notes_file(), Json::array({reminder_record("a", "Now", "2030-05-01T12:00:00")})));
    WispenApp app;
    Recorder recorder(app);
    // There is no save timer yet, so loading the note did not count as a change and the timer
    // found below comes from the firing.
    QVERIFY(!app._save_timer);
    app._check_reminders(moment(DUE));
    QVERIFY(app._save_timer && app._save_timer->isActive());
    // The save follows two seconds after the change, not within the scan.
    QCOMPARE(app._save_timer->interval(), 2000);
}

// The timer's scan is given no moment by the test, so the reminder lies far in the past to be due
// on the real clock.
void TestReminderScan::scan_runs_every_five_seconds() {
    AppDataDir data;
    QVERIFY(
        write_json(data.notes_file(), Json::array({reminder_record("a", "Past", "2001-01-01T00:00:00")})));
    WispenApp app;
    Recorder recorder(app);
    QVERIFY(app._reminder_timer->isActive());
    QVERIFY(!app._reminder_timer->isSingleShot());
    QCOMPARE(app._reminder_timer->interval(), 5000);
    QVERIFY(recorder.messages.isEmpty());

    // The first scan comes one period after start-up; here it is brought forward.
    app._reminder_timer->start(1);
    // Waits by running the event loop, without which the timer could not fire. The timer now
    // repeats every millisecond, yet the count stays at one because the note is marked as fired by
    // the first scan.
    QTRY_COMPARE(recorder.messages.size(), 1);
    QCOMPARE(recorder.messages.first().text, QStringLiteral("Reminder: Past"));
}

QTEST_MAIN(TestReminderScan)
#include "test_reminder_scan.moc"
