/*
 * Writes chosen bytes as settings, local notes and sync copy, starts a WispenApp on them and
 * compares the notes it holds, the files left on disk and the lines it prints. A restore happens
 * while the WispenApp is being built, so the files and the output capture have to be in place
 * before that. Other tests change sync_path under a running app and call _do_save(), which has to
 * notice the new folder. Throughout, the bytes of a copy the program cannot fully use must
 * survive, either in place or beside it under another name.
 */
#include "app/wispen_app.h"
#include "app_test_support.h"
#include "balloons.h"
#include "note_window/note_window.h"
#include "storage/file_calls.h"
#include "support/file_faults.h"

#include <QDirIterator>

namespace {

const QString SYNC_FILE_NAME = QStringLiteral("wispen.json");
// Parsing stops at the first bare word, so no value at all can be taken from these bytes.
const QByteArray UNREADABLE_LOCAL = "{ this is not json";
// Breaks off inside the first record's title, like a file that was only partly written. There is
// no complete record in it to rescue.
const QByteArray UNREADABLE_COPY = "[{\"id\": \"a\", \"title\": \"half";
// Only the fixed start of the line. The reason that follows varies, so the tests check at most
// that there is one.
const QString RESTORE_FAILURE = QStringLiteral("[App] Failed to restore from backup: ");

// The id doubles as the title. Colour and opacity are the values restore() compares on each
// restored window, so a change here needs the same change there.
Json sync_record(const char* id) {
    return Json{{"id", id}, {"title", id}, {"color", "#1a3d6e"}, {"opacity", 0.5}};
}

// Held as bytes because a_copy_that_cannot_be_kept_is_never_written_over() compares the file with
// it byte for byte, not only by its ids.
const QByteArray SYNC_RECORDS =
    QByteArray::fromStdString(Json::array({sync_record("a"), sync_record("b")}).dump(2));

// What the sync folder holds after the program has read its copy.
enum class SyncCopyAfter {
    unchanged, // the copy as it was, nothing beside it
    set_aside, // the copy moved aside whole as "wispen.json.unreadable-<time>"
    copy_kept, // the copy as it was, and a copy of it beside it as "wispen.json.unreadable-<time>"
};

// Keeps the order of app.notes and does not merge repeats, so comparing the result with a list
// also catches a wrong order or a note restored twice.
QStringList note_ids(const WispenApp& app) {
    QStringList ids;
    for (const NoteWindow* note : app.notes)
        ids << QString::fromStdString(note->note_id.get<std::string>());
    return ids;
}

// Files in the data folder other than the two the program writes, with what they hold.
QList<QByteArray> set_aside_contents(const AppDataDir& data) {
    QList<QByteArray> contents;
    // Without the Subdirectories flag the iterator stays in the data folder itself and does not
    // enter folders below it.
    QDirIterator files(data.data_dir(), QDir::Files);
    while (files.hasNext()) {
        const QString path = files.next();
        // Notes and settings are passed over by full path, sync-state.json by its ending. Anything
        // else counts as set aside, so a further file in this folder would make the comparison in
        // restore() fail for the "unreadable" rows.
        if (path != data.notes_file() && path != data.settings_file() &&
            !path.endsWith(QStringLiteral("/sync-state.json")))
            contents << read_bytes(path);
    }
    return contents;
}

// An object without an id gives an empty string, which then shows up in the comparison. An element
// that is not an object makes value() throw, so this is meant for files the program has written
// itself.
QStringList ids_in(const Json& records) {
    QStringList ids;
    for (const Json& record : records)
        ids << QString::fromStdString(record.value("id", std::string()));
    return ids;
}

// By default a failing QVERIFY returns from this helper only: the test is marked as failed, but
// the calling slot runs on.
void write_local_notes(const AppDataDir& data) {
    QVERIFY(write_json(data.notes_file(), Json::array({Json{{"id", "mine"}, {"title", "mine"}}})));
}

// Writes a settings object with sync_path as its only key. It is used before the app exists as
// well as while it runs; in the second case the next _do_save() has to pick the folder up.
void set_sync_folder(const AppDataDir& data, const QString& folder) {
    QVERIFY(write_json(data.settings_file(), Json{{"sync_path", folder.toStdString()}}));
}

// The kept files beside the sync copy, whatever they are called.
QStringList kept_beside(const QString& folder) {
    // The tag is a pattern covering both kinds of kept file, so an empty result shows that neither
    // a "before" nor an "unreadable" file was made.
    return named(folder, QStringLiteral("wispen.json"), QStringLiteral("(before|unreadable)"));
}

} // namespace

// Lets QTest carry the enum in a table column and QFETCH read it back. The macro has to stand
// outside any namespace, so it follows the closing brace above.
Q_DECLARE_METATYPE(SyncCopyAfter)

class TestRestore : public QObject {
    Q_OBJECT

private slots:
    // QTest pairs slots by name: the one ending in _data fills a table, and the other then runs
    // once for each row.
    void restore_data();
    void restore();
    void local_notes_and_the_sync_copy_are_merged();
    void no_sync_folder_means_no_restore();
    void unreadable_sync_copy_is_reported_data();
    void unreadable_sync_copy_is_reported();
    void joining_a_sync_folder_never_wipes_it_data();
    void joining_a_sync_folder_never_wipes_it();
    void a_copy_this_run_wrote_is_not_kept_again();
    void a_copy_that_cannot_be_kept_is_never_written_over_data();
    void a_copy_that_cannot_be_kept_is_never_written_over();
};

void TestRestore::restore_data() {
    QTest::addColumn<QString>("local");
    QTest::addColumn<QByteArray>("sync_copy");
    QTest::addColumn<QStringList>("restored_ids");
    QTest::addColumn<bool>("notes_file_takes_the_copy");
    QTest::addColumn<bool>("reports_failure");
    QTest::addColumn<QStringList>("skipped");
    QTest::addColumn<SyncCopyAfter>("copy_after");

    const QByteArray bad_midway = QByteArray::fromStdString(
        Json::array({sync_record("a"), 5, "a loose line", sync_record("b"), nullptr}).dump(2));
    // The list holds a, the number 5, a string, b and null. The program counts from 1, so the
    // elements it skips are 2, 3 and 5.
    const QStringList skipped_midway{"[App] Skipped restored note 2: not a note record",
                                     "[App] Skipped restored note 3: not a note record",
                                     "[App] Skipped restored note 5: not a note record"};
    // Three local states times five sync copies give 15 rows. None of the local states holds a
    // usable note, so what is restored depends on the sync copy alone.
    for (const char* local : {"none", "empty array", "unreadable"}) {
        const auto row = [local](const char* copy) {
            return QStringLiteral("%1 / %2").arg(local, copy).toUtf8();
        };
        QTest::newRow(row("records")) << local << SYNC_RECORDS << QStringList{"a", "b"} << true << false
                                      << QStringList{} << SyncCopyAfter::unchanged;
        // An empty array is a valid list without notes: nothing is reported, nothing is moved, and
        // the notes file is not rewritten.
        QTest::newRow(row("[]")) << local << QByteArray("[]") << QStringList{} << false << false
                                 << QStringList{} << SyncCopyAfter::unchanged;
        // An object parses but is not a list. It is set aside like broken JSON, yet without the
        // failure line that the next row expects.
        QTest::newRow(row("{}")) << local << QByteArray("{}") << QStringList{} << false << false
                                 << QStringList{} << SyncCopyAfter::set_aside;
        QTest::newRow(row("invalid JSON")) << local << QByteArray("[{\"id\": ") << QStringList{} << false
                                           << true << QStringList{} << SyncCopyAfter::set_aside;
        // Both good records come back although one stands after bad elements. The restore then
        // rewrites the sync copy without those elements, so a copy of the original bytes has to
        // remain beside it.
        QTest::newRow(row("bad elements midway")) << local << bad_midway << QStringList{"a", "b"} << true
                                                  << false << skipped_midway << SyncCopyAfter::copy_kept;
    }
}

void TestRestore::restore() {
    QFETCH(QString, local);
    QFETCH(QByteArray, sync_copy);
    QFETCH(QStringList, restored_ids);
    QFETCH(bool, notes_file_takes_the_copy);
    QFETCH(bool, reports_failure);
    QFETCH(QStringList, skipped);
    QFETCH(SyncCopyAfter, copy_after);
    // Declared before the app, so it is destroyed after it and the folders outlast the program
    // that uses them.
    AppDataDir data;
    QVERIFY(write_json(data.settings_file(), Json{{"sync_path", data.sync_dir().toStdString()}}));
    QVERIFY(write_bytes(data.sync_file(), sync_copy));
    QByteArray local_before;
    if (local == "empty array")
        local_before = "[]";
    else if (local == "unreadable")
        local_before = UNREADABLE_LOCAL;
    // Empty bytes stand for the "none" row, where no notes file is written at all; an empty file
    // would be a different case.
    if (!local_before.isEmpty())
        QVERIFY(write_bytes(data.notes_file(), local_before));

    // Capturing has to begin before the app is built, because the restore prints its lines during
    // construction.
    StdoutCapture capture;
    WispenApp app;
    const QStringList lines = capture.diagnostic_lines();

    QCOMPARE(note_ids(app), restored_ids);
    for (const NoteWindow* note : app.notes) {
        QVERIFY(note->isVisible());
        QCOMPARE(note->bg_color.name(), QStringLiteral("#1a3d6e"));
        QCOMPARE(note->opacity(), 0.5);
    }
    QCOMPARE(lines.filter(RESTORE_FAILURE).size(), reports_failure ? 1 : 0);
    // The filtered lines keep their order, so this checks wording, numbering and sequence
    // together.
    QCOMPARE(lines.filter(QStringLiteral("[App] Skipped")), skipped);
    // Three outcomes. With "records" the file holds a and b. With "[]" as the sync copy, a local
    // "[]" stays as it was, while an unreadable local file has been moved away and nothing
    // replaces it, so no notes file exists.
    if (notes_file_takes_the_copy)
        QCOMPARE(ids_in(read_json(data.notes_file())), restored_ids);
    else if (local == "empty array")
        QCOMPARE(read_bytes(data.notes_file()), QByteArray("[]"));
    else
        QVERIFY(!QFile::exists(data.notes_file()));

    // A local file that could not be read is kept aside, whatever the restore wrote.
    if (local == "unreadable")
        QCOMPARE(set_aside_contents(data), QList<QByteArray>{UNREADABLE_LOCAL});
    // The copy is never lost: left as it is, or moved or copied aside whole.
    const QStringList aside =
        named(data.sync_dir(), QStringLiteral("wispen.json"), QStringLiteral("unreadable"));
    // One file is expected for set_aside as well as for copy_kept. The two are told apart further
    // down, by whether wispen.json itself is still there.
    QCOMPARE(aside.size(), copy_after == SyncCopyAfter::unchanged ? 0 : 1);
    if (!aside.isEmpty())
        QCOMPARE(read_bytes(QDir(data.sync_dir()).filePath(aside.first())), sync_copy);
    // What is left of it holds the same notes: the restore writes them back in the program's
    // own form, and a set-aside copy is not written again before the notes change.
    if (copy_after == SyncCopyAfter::set_aside)
        QVERIFY(!QFile::exists(data.sync_file()));
    else if (restored_ids.isEmpty())
        QCOMPARE(read_bytes(data.sync_file()), sync_copy);
    else
        QCOMPARE(ids_in(read_json(data.sync_file())), restored_ids);
    // The timer does not even exist yet: the restore wrote its files directly and left no delayed
    // save pending.
    QVERIFY(!app._save_timer);
}

// A computer with notes of its own that starts beside a sync folder holding another's: both
// sets of notes, nothing replaced and nothing kept twice.
void TestRestore::local_notes_and_the_sync_copy_are_merged() {
    AppDataDir data;
    QVERIFY(write_json(data.settings_file(), Json{{"sync_path", data.sync_dir().toStdString()}}));
    QVERIFY(write_json(data.sync_file(), Json::array({sync_record("a"), sync_record("b")})));
    QVERIFY(write_json(data.notes_file(), Json::array({Json{{"id", "mine"}}})));

    WispenApp app;
    // The computer's own note comes first, then those of the copy in their order. Both files
    // already hold the merged list after the start, without a call to _do_save().
    QCOMPARE(note_ids(app), (QStringList{"mine", "a", "b"}));
    QCOMPARE(ids_in(read_json(data.notes_file())), (QStringList{"mine", "a", "b"}));
    QCOMPARE(ids_in(read_json(data.sync_file())), (QStringList{"mine", "a", "b"}));
    QCOMPARE(kept_beside(data.sync_dir()), QStringList());
}

void TestRestore::no_sync_folder_means_no_restore() {
    AppDataDir data;
    // The copy sits in the folder, but no setting points at it.
    QVERIFY(write_json(data.sync_file(), Json::array({sync_record("a")})));
    StdoutCapture capture;
    WispenApp app;
    QVERIFY(capture.diagnostic_lines().isEmpty());
    QVERIFY(app.notes.isEmpty());
    // A start without notes and without a restore must not leave an empty notes file behind.
    QVERIFY(!QFile::exists(data.notes_file()));
}

void TestRestore::unreadable_sync_copy_is_reported_data() {
    QTest::addColumn<QByteArray>("sync_copy");
    QTest::addColumn<bool>("as_folder");
    // The bytes after the mark are a valid list, so the mark alone is what has to make this copy
    // unreadable.
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF[{}]") << false;
    // The byte FF cannot occur in UTF-8, while the JSON around it is well formed.
    QTest::newRow("not UTF-8") << QByteArray("[{\"title\": \"\xFF\"}]") << false;
    QTest::newRow("a folder by that name") << QByteArray() << true;
}

void TestRestore::unreadable_sync_copy_is_reported() {
    QFETCH(QByteArray, sync_copy);
    QFETCH(bool, as_folder);
    AppDataDir data;
    QVERIFY(write_json(data.settings_file(), Json{{"sync_path", data.sync_dir().toStdString()}}));
    if (as_folder)
        QVERIFY(QDir(data.sync_dir()).mkdir(QStringLiteral("wispen.json")));
    else
        QVERIFY(write_bytes(data.sync_file(), sync_copy));

    StdoutCapture capture;
    WispenApp app;
    const QStringList lines = capture.diagnostic_lines();
    QVERIFY(app.notes.isEmpty());
    QCOMPARE(lines.filter(RESTORE_FAILURE).size(), 1);
    // Longer than the fixed start means that a reason follows. Its wording is left open.
    QVERIFY(lines.filter(RESTORE_FAILURE).first().size() > RESTORE_FAILURE.size());
    QVERIFY(!QFile::exists(data.notes_file()));
}

void TestRestore::joining_a_sync_folder_never_wipes_it_data() {
    QTest::addColumn<bool>("local_notes");
    QTest::addColumn<bool>("at_start");
    QTest::addColumn<QByteArray>("sync_copy");
    QTest::addColumn<QStringList>("ids");
    // An empty tag means that no kept file and no balloon are expected; the text in "said" is then
    // not looked at.
    QTest::addColumn<QString>("kept_tag");
    QTest::addColumn<QString>("said");

    const QByteArray bad_midway =
        QByteArray::fromStdString(Json::array({sync_record("a"), 5, sync_record("b")}).dump(2));
    const QString unreadable = QStringLiteral("could not be read");
    // Seven cases in two ways of joining give 14 rows. The expected result is the same whether the
    // folder is set before the start or while the program runs.
    for (const bool at_start : {false, true}) {
        const auto row = [at_start](const char* name) {
            return QStringLiteral("%1, %2").arg(at_start ? "at start" : "while running", name).toUtf8();
        };
        QTest::newRow(row("no notes, another computer's notes: restored"))
            << false << at_start << SYNC_RECORDS << QStringList{"a", "b"} << QString() << QString();
        QTest::newRow(row("no notes, bad element midway: every record restored"))
            << false << at_start << bad_midway << QStringList{"a", "b"} << QStringLiteral("unreadable")
            << QStringLiteral("holds entries that are not notes");
        QTest::newRow(row("no notes, unreadable copy: set aside"))
            << false << at_start << UNREADABLE_COPY << QStringList{} << QStringLiteral("unreadable")
            << unreadable;
        QTest::newRow(row("notes, another computer's notes: merged"))
            << true << at_start << SYNC_RECORDS << QStringList{"mine", "a", "b"} << QString() << QString();
        QTest::newRow(row("notes, unreadable copy: set aside"))
            << true << at_start << UNREADABLE_COPY << QStringList{"mine"} << QStringLiteral("unreadable")
            << unreadable;
        // Valid JSON that is not a list gets the same treatment and the same message as a torn
        // file.
        QTest::newRow(row("notes, an object: set aside"))
            << true << at_start << QByteArray(R"({"title": "not a list"})") << QStringList{"mine"}
            << QStringLiteral("unreadable") << unreadable;
        // An empty list holds nothing that could be lost, so it may be overwritten without a kept
        // file or a balloon.
        QTest::newRow(row("notes, an empty array: nothing to keep"))
            << true << at_start << QByteArray("[]") << QStringList{"mine"} << QString() << QString();
    }
}

// A user points a computer at the cloud folder where another computer left its notes: in
// Settings, by editing settings.json while the program runs, or before starting it.
void TestRestore::joining_a_sync_folder_never_wipes_it() {
    QFETCH(bool, local_notes);
    QFETCH(bool, at_start);
    QFETCH(QByteArray, sync_copy);
    QFETCH(QStringList, ids);
    QFETCH(QString, kept_tag);
    QFETCH(QString, said);
    AppDataDir data;
    QVERIFY(write_bytes(data.sync_file(), sync_copy));
    if (local_notes)
        write_local_notes(data);
    if (at_start)
        set_sync_folder(data, data.sync_dir());

    StdoutCapture capture;
    WispenApp app;
    QList<Balloon> balloons;
    collect_balloons(app, balloons);
    // In these rows the app started without a sync folder, so the save below is the first to meet
    // the copy.
    if (!at_start)
        set_sync_folder(data, data.sync_dir());
    app._do_save();
    // Runs the event loop for a moment, so that queued work can finish before lines and balloons
    // are examined.
    QTest::qWait(50);
    const QStringList lines = capture.diagnostic_lines();

    QCOMPARE(note_ids(app), ids);
    const QStringList kept = kept_beside(data.sync_dir());
    // The left side matches either tag, the right side only the expected one. Equality therefore
    // shows that no file with the other tag lies there.
    QCOMPARE(kept, kept_tag.isEmpty() ? QStringList() : named(data.sync_dir(), SYNC_FILE_NAME, kept_tag));
    QCOMPARE(kept.size(), kept_tag.isEmpty() ? 0 : 1);
    if (!kept.isEmpty()) {
        QCOMPARE(read_bytes(QDir(data.sync_dir()).filePath(kept.first())), sync_copy);
        QVERIFY2(!lines.filter(kept.first()).isEmpty(), qPrintable(lines.join('\n')));
        QCOMPARE(balloons.size(), 1);
        QVERIFY2(balloons.first().text.contains(kept.first()), qPrintable(balloons.first().text));
        QVERIFY2(balloons.first().text.contains(said), qPrintable(balloons.first().text));
        QVERIFY2(balloons.first().text.contains(QDir::toNativeSeparators(data.sync_dir())),
                 qPrintable(balloons.first().text));
    } else {
        QCOMPARE(balloons.size(), 0);
    }
    // Saving again with nothing changed must give the same ids in both files. Where the copy was
    // set aside, a new wispen.json has to exist by now.
    app._do_save();
    QCOMPARE(ids_in(read_json(data.sync_file())), ids);
    QCOMPARE(ids_in(read_json(data.notes_file())), ids);
}

// Every start of a computer whose notes are already in the folder, and a user going back to a
// folder this run wrote, must not leave a kept copy each time.
void TestRestore::a_copy_this_run_wrote_is_not_kept_again() {
    AppDataDir data;
    write_local_notes(data);
    set_sync_folder(data, data.sync_dir());
    QTemporaryDir other;
    QVERIFY(other.isValid());
    const QString other_copy = QDir(other.path()).filePath(SYNC_FILE_NAME);
    {
        // The inner scope ends the first run before the second app is built, so the second one
        // finds a copy written by an earlier run.
        WispenApp first_run;
        first_run._do_save();
    }
    WispenApp app;
    app._do_save();
    QCOMPARE(kept_beside(data.sync_dir()), QStringList());

    set_sync_folder(data, other.path());
    app._do_save();
    set_sync_folder(data, data.sync_dir());
    app._do_save();
    QCOMPARE(kept_beside(data.sync_dir()), QStringList());
    // No note changed between the saves, so both folders must hold identical bytes.
    QCOMPARE(read_bytes(other_copy), read_bytes(data.sync_file()));

    // While this run writes elsewhere, another computer writes the other folder: its notes are
    // merged in, and nothing is kept beside it.
    QVERIFY(write_bytes(other_copy, SYNC_RECORDS));
    set_sync_folder(data, other.path());
    app._do_save();
    QCOMPARE(named(other.path(), SYNC_FILE_NAME, QStringLiteral("before")), QStringList());
    QCOMPARE(ids_in(read_json(other_copy)), (QStringList{"mine", "a", "b"}));
}

void TestRestore::a_copy_that_cannot_be_kept_is_never_written_over_data() {
    QTest::addColumn<bool>("local_notes");
    QTest::addColumn<QByteArray>("sync_copy");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("reason");
    // Each row blocks the step its copy depends on: copying for bad elements, renaming for an
    // unreadable file, and opening for a copy that would otherwise be merged.
    QTest::newRow("no notes, bad element midway, no copy can be made")
        << false << QByteArray::fromStdString(Json::array({sync_record("a"), 5}).dump(2))
        << QStringLiteral("copy") << QStringLiteral("no copy of it could be kept");
    QTest::newRow("notes, unreadable copy that cannot be moved")
        << true << UNREADABLE_COPY << QStringLiteral("rename") << QStringLiteral("could not be set aside");
    QTest::newRow("notes, a copy that cannot be opened")
        << true << SYNC_RECORDS << QStringLiteral("open")
        << QStringLiteral("it cannot be opened: Permission denied");
}

// What cannot be read, copied or moved stays exactly as it is, for as long as that lasts; the
// save says why, once, and ↻ reports the sync copy as not written.
void TestRestore::a_copy_that_cannot_be_kept_is_never_written_over() {
    QFETCH(bool, local_notes);
    QFETCH(QByteArray, sync_copy);
    QFETCH(QString, fault);
    QFETCH(QString, reason);
    AppDataDir data;
    QVERIFY(write_bytes(data.sync_file(), sync_copy));
    if (local_notes)
        write_local_notes(data);
    FileCalls calls;
    if (fault == "copy")
        calls = FileFaults::failed_copy();
    else if (fault == "rename")
        calls = FileFaults::refused_rename();
    else
        calls.open_for_reading = [](QFile& file) {
            // An empty result means the file was opened; any text is the reason it was not. Only
            // names ending in wispen.json are refused, so notes and settings can still be read.
            if (file.fileName().endsWith(SYNC_FILE_NAME))
                return QStringLiteral("Permission denied");
            return file.open(QIODevice::ReadOnly) ? QString() : file.errorString();
        };
    const QString shown_copy = QDir::toNativeSeparators(data.sync_file());

    {
        // Installed before the app is built and removed after it is destroyed, so the fault covers
        // the app's whole life.
        const FileFaults faults(calls);
        StdoutCapture capture;
        WispenApp app;
        set_sync_folder(data, data.sync_dir());
        app._do_save();
        app._do_save();
        // The path is escaped because dots and backslashes have a meaning in a pattern. Two saves
        // ran, and the size check below allows one such line.
        const QStringList refusals = capture.diagnostic_lines().filter(
            QRegularExpression(QStringLiteral("^\\[App\\] %1: .*it is not replaced")
                                   .arg(QRegularExpression::escape(shown_copy))));

        QCOMPARE(read_bytes(data.sync_file()), sync_copy);
        QCOMPARE(refusals.size(), 1);
        QVERIFY2(refusals.first().contains(reason), qPrintable(refusals.first()));
        // The failure is still listed after the second save, although its line was printed only
        // once. The entry is that line without the leading "[App] ".
        QCOMPARE(app._save_failures, QStringList{refusals.first().mid(QStringLiteral("[App] ").size())});
    }
    // Checked again after the app is gone, so that ending the program has not left a kept file
    // either.
    QCOMPARE(kept_beside(data.sync_dir()), QStringList());
}

// Supplies main() with a QApplication. The moc include below is needed because the Q_OBJECT class
// is defined in this source file.
QTEST_MAIN(TestRestore)
#include "test_restore.moc"
