// The day's backup of the notes file: taken at the day's first save that changes the file,
// the newest seven days kept, and no backup for a day whose saves change nothing.
#include "file_helpers.h"
#include "file_size_limit.h"
#include "sandbox.h"
#include "support/stdout_capture.h"

#include "storage/json_layout.h"
#include "storage/storage.h"

#include <QTest>

namespace {

// Days are given as offsets from this date, and the first few cross a year's end: offset 1 is
// 2026-12-31 and offset 2 is 2027-01-01, so the order of the dated names is tried across a change
// of year too.
const QDate FIRST_DAY(2026, 12, 30);

// The id is the same on every call, so two calls differ only by title; equal titles give equal
// notes, which the unchanged-day test relies on.
Json notes_titled(const QString& title) {
    Json record = Json::object();
    record["id"] = "0f8fad5b-d9cb-469f-a165-70867728950e";
    record["title"] = title.toStdString();
    return Json::array({record});
}

// Goes through the program's own layout function, so the tests compare whole files byte for byte
// instead of parsed values.
QByteArray file_of(const QString& title) {
    return json_layout(notes_titled(title), TextForm::Utf8);
}

// A storage whose days are set by the test.
class ClockedStorage {
public:
    // The lambda holds `this`: a copy of the object would still read the day of the one it was
    // copied from. Declare the Sandbox before this object, so that the environment points into the
    // temporary folder before the storage exists.
    ClockedStorage() {
        storage.today = [this] { return day; };
    }
    // Saves notes titled `title` on the day `offset` days after FIRST_DAY.
    void save_on(int offset, const QString& title) {
        day = FIRST_DAY.addDays(offset);
        // An empty string means the save succeeded. A failed QCOMPARE leaves only this helper; the
        // calling test runs on and is still reported as failed.
        QCOMPARE(storage.save_notes(notes_titled(title)), QString());
    }

    Storage storage;
    QDate day = FIRST_DAY;
};

QString backups_of(const Sandbox& sandbox) {
    return sandbox.data_file(Storage::BACKUP_FOLDER);
}

// The name carries the ISO date, so offset 1 gives notes-2026-12-31.json.
QString backup_on(const Sandbox& sandbox, int offset) {
    return QDir(backups_of(sandbox))
        .filePath(QStringLiteral("notes-%1.json").arg(FIRST_DAY.addDays(offset).toString(Qt::ISODate)));
}

} // namespace

// Each test builds its own Sandbox and ClockedStorage, so no test sees the files or the day of
// another.
class TestDailyBackup : public QObject {
    Q_OBJECT

private slots:
    void each_day_keeps_the_file_it_began_with();
    void the_eighth_day_drops_the_first();
    void an_unchanged_day_writes_none();
    void the_sync_copy_is_not_backed_up();
    void a_failed_backup_does_not_stop_the_save();
    void a_failed_save_still_leaves_the_days_backup();
    void copies_dated_after_today_are_neither_counted_nor_dropped_data();
    void copies_dated_after_today_are_neither_counted_nor_dropped();
};

void TestDailyBackup::each_day_keeps_the_file_it_began_with() {
    Sandbox sandbox;
    ClockedStorage clocked;
    clocked.save_on(-1, QStringLiteral("before"));
    // The very first save finds no notes file to copy. Listing a folder that does not exist gives
    // an empty list as well.
    QVERIFY(entries(backups_of(sandbox)).isEmpty());

    clocked.save_on(0, QStringLiteral("morning \u65e5\u672c"));
    // The second save of a day must leave that day's copy alone: offset 0 keeps "before", not
    // "morning". The next day then copies "evening", the last state of the day before.
    clocked.save_on(0, QStringLiteral("evening"));
    clocked.save_on(1, QStringLiteral("next day"));
    clocked.save_on(2, QStringLiteral("third day"));

    QCOMPARE(entries(backups_of(sandbox)).size(), 3);
    QCOMPARE(read_bytes(backup_on(sandbox, 0)), file_of(QStringLiteral("before")));
    QCOMPARE(read_bytes(backup_on(sandbox, 1)), file_of(QStringLiteral("evening")));
    QCOMPARE(read_bytes(backup_on(sandbox, 2)), file_of(QStringLiteral("next day")));
    QCOMPARE(read_bytes(sandbox.data_file(Storage::NOTES_FILE)), file_of(QStringLiteral("third day")));
}

void TestDailyBackup::the_eighth_day_drops_the_first() {
    Sandbox sandbox;
    ClockedStorage clocked;
    clocked.save_on(-1, QStringLiteral("before"));
    // A file of the user's own in the folder is none of the day's copies and stays.
    QVERIFY(QDir().mkpath(backups_of(sandbox)));
    QVERIFY(write_bytes(QDir(backups_of(sandbox)).filePath(QStringLiteral("notes-mine.json")), "[]"));
    // Offsets 0 to 6 make seven copies, the full number kept, so the oldest must still be there
    // after the loop.
    for (int offset = 0; offset < 7; ++offset)
        clocked.save_on(offset, QStringLiteral("day %1").arg(offset));
    QVERIFY(QFileInfo::exists(backup_on(sandbox, 0)));

    // The eighth copy, offset 7, pushes out offset 0 and leaves 1 to 7.
    clocked.save_on(7, QStringLiteral("day 7"));

    QStringList expected{QStringLiteral("notes-mine.json")};
    for (int offset = 1; offset <= 7; ++offset)
        expected << QFileInfo(backup_on(sandbox, offset)).fileName();
    // `entries()` sorts by name, and digits come before letters, so "notes-mine.json" moves from
    // the front of this list to its end.
    expected.sort();
    QCOMPARE(entries(backups_of(sandbox)), expected);
    QCOMPARE(read_bytes(backup_on(sandbox, 7)), file_of(QStringLiteral("day 6")));
}

void TestDailyBackup::an_unchanged_day_writes_none() {
    Sandbox sandbox;
    ClockedStorage clocked;
    clocked.save_on(0, QStringLiteral("first"));
    // This is the only save that finds an older, different file, so the one copy expected below is
    // that of offset 1.
    clocked.save_on(1, QStringLiteral("second"));

    clocked.save_on(2, QStringLiteral("second"));
    clocked.save_on(2, QStringLiteral("second"));

    QCOMPARE(entries(backups_of(sandbox)), QStringList{QFileInfo(backup_on(sandbox, 1)).fileName()});
}

void TestDailyBackup::the_sync_copy_is_not_backed_up() {
    Sandbox sandbox;
    ClockedStorage clocked;
    const QString sync_copy = sandbox.path(QStringLiteral("wispen.json"));
    QCOMPARE(clocked.storage.save_notes(notes_titled(QStringLiteral("one")), sync_copy), QString());
    clocked.day = FIRST_DAY.addDays(1);

    // Both the day and the content have changed, which for the notes file itself would call for a
    // backup.
    QCOMPARE(clocked.storage.save_notes(notes_titled(QStringLiteral("two")), sync_copy), QString());

    QVERIFY(entries(backups_of(sandbox)).isEmpty());
}

void TestDailyBackup::a_failed_backup_does_not_stop_the_save() {
    Sandbox sandbox;
    ClockedStorage clocked;
    // Creates the data folder, which `write_bytes` would not do, and leaves no backup folder, as
    // there was nothing to copy yet.
    clocked.save_on(0, QStringLiteral("first"));
    // A plain file where the folder belongs: no backup can be made in it.
    QVERIFY(write_bytes(backups_of(sandbox), "in the way"));

    StdoutCapture capture;
    clocked.save_on(1, QStringLiteral("second"));

    QCOMPARE(read_bytes(sandbox.data_file(Storage::NOTES_FILE)), file_of(QStringLiteral("second")));
    const QStringList lines = capture.lines();
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().startsWith(QStringLiteral("[Storage] Could not")), qPrintable(lines.first()));
    QCOMPARE(read_bytes(backups_of(sandbox)), QByteArray("in the way"));
}

// The day's copy is written before the notes file is replaced: a save cut off after the new
// file (a kill, a crash, a full disk) must not leave the day without the file it began with.
void TestDailyBackup::a_failed_save_still_leaves_the_days_backup() {
    if (!FileSizeLimit::works())
        QSKIP(NO_FILE_SIZE_LIMIT);
    Sandbox sandbox;
    ClockedStorage clocked;
    clocked.save_on(0, QStringLiteral("first"));
    clocked.day = FIRST_DAY.addDays(1);
    // 65536 characters against a limit of 4096 bytes, so the write is cut off part of the way
    // through.
    const Json long_notes = notes_titled(QString(64 * 1024, QLatin1Char('x')));

    // Declared outside the block so that its checks run once the limit is lifted and standard
    // output is restored.
    QStringList lines;
    {
        // Room for the diagnostic line and a backup of the small file, none for the new notes.
        const FileSizeLimit limit(4096);
        StdoutCapture capture(sandbox.capture_file());
        QVERIFY(!clocked.storage.save_notes(long_notes).isEmpty());
        lines = capture.lines();
    }
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().startsWith(QStringLiteral("[Storage] Failed to save notes: ")),
             qPrintable(lines.first()));
    QCOMPARE(read_bytes(sandbox.data_file(Storage::NOTES_FILE)), file_of(QStringLiteral("first")));
    QCOMPARE(read_bytes(backup_on(sandbox, 1)), file_of(QStringLiteral("first")));

    // The same day's second try succeeds and must keep the copy made by the failed one.
    QCOMPARE(clocked.storage.save_notes(long_notes), QString());

    QCOMPARE(entries(backups_of(sandbox)), QStringList{QFileInfo(backup_on(sandbox, 1)).fileName()});
    QCOMPARE(read_bytes(backup_on(sandbox, 1)), file_of(QStringLiteral("first")));
}

// Each row gives the offsets that already have a copy, other files in the folder, and the offsets
// expected after a save at offset 0.
void TestDailyBackup::copies_dated_after_today_are_neither_counted_nor_dropped_data() {
    QTest::addColumn<QList<int>>("earlier_days");
    QTest::addColumn<QStringList>("other_names");
    QTest::addColumn<QList<int>>("days_kept");

    // A clock once set a week ahead left a copy for each of those days.
    QTest::newRow("a copy for each of the next seven days")
        << QList<int>{1, 2, 3, 4, 5, 6, 7} << QStringList() << QList<int>{0, 1, 2, 3, 4, 5, 6, 7};
    // Offsets -7 to -1 and today make eight, so -7 goes; the copy at 365 does not count and stays.
    QTest::newRow("one copy dated next year among a full week")
        << QList<int>{-7, -6, -5, -4, -3, -2, -1, 365} << QStringList()
        << QList<int>{-6, -5, -4, -3, -2, -1, 0, 365};
    // Both names have the shape of a copy but hold no real date: February has no 30th. They
    // neither use up a place among the seven nor get dropped.
    QTest::newRow("names that are no date")
        << QList<int>{-7, -6, -5, -4, -3, -2, -1}
        << QStringList{QStringLiteral("notes-2026-02-30.json"), QStringLiteral("notes-9999-99-99.json")}
        << QList<int>{-6, -5, -4, -3, -2, -1, 0};
}

void TestDailyBackup::copies_dated_after_today_are_neither_counted_nor_dropped() {
    QFETCH(QList<int>, earlier_days);
    QFETCH(QStringList, other_names);
    QFETCH(QList<int>, days_kept);
    Sandbox sandbox;
    ClockedStorage clocked;
    // Leaves a notes file for today's save to copy, without making a backup that would upset the
    // count.
    clocked.save_on(-30, QStringLiteral("before"));
    QVERIFY(QDir().mkpath(backups_of(sandbox)));
    for (const int offset : earlier_days)
        QVERIFY(write_bytes(backup_on(sandbox, offset), "copy of another day"));
    for (const QString& name : other_names)
        QVERIFY(write_bytes(QDir(backups_of(sandbox)).filePath(name), "the user's own"));

    clocked.save_on(0, QStringLiteral("today"));

    QStringList expected = other_names;
    for (const int offset : days_kept)
        expected << QFileInfo(backup_on(sandbox, offset)).fileName();
    expected.sort();
    QCOMPARE(entries(backups_of(sandbox)), expected);
    // The text differs from the "copy of another day" filler, so this shows that today's copy came
    // from the notes file.
    QCOMPARE(read_bytes(backup_on(sandbox, 0)), file_of(QStringLiteral("before")));
}

// Runs without a GUI application, so no display is needed. The moc include after it is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestDailyBackup)
#include "test_daily_backup.moc"
