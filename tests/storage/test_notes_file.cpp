/*
 * Checks how Storage loads and saves the list of notes as a JSON file: the exact bytes on disk,
 * the messages on stdout and the names left in the data folder. A test sets up its own Sandbox and
 * Storage, puts a file in place by write_bytes or by a first save, runs the call under test and
 * then reads the disk back. Two sample records with their expected text serve as shared input.
 * Where messages matter, a StdoutCapture must exist before the call that may print. Identity of
 * the file, by inode, tells a replaced file from one left alone.
 */
#include "file_helpers.h"
#include "file_size_limit.h"
#include "sandbox.h"
#include "support/file_faults.h"
#include "support/stdout_capture.h"
#include "unreadable_files.h"

#include "platform/platform.h"
#include "storage/storage.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

namespace {

// Dumps without indentation, so the result is one line that shows key order and number kind.
// Comparing that text is stricter than comparing values: 1 and 1.0 dump differently.
QByteArray layout_of(const Json& value) {
    return QByteArray::fromStdString(value.dump());
}

// The text goes in before the checked flag because FULL_RECORD_TEXT lists the two keys in that
// order.
Json checklist_item(const char* text, bool checked) {
    Json item = Json::object();
    item["text"] = text;
    item["checked"] = checked;
    return item;
}

// A note as the note window exports it, in checklist mode with text that needs every escape.
Json full_record() {
    // The keys are set in the order in which FULL_RECORD_TEXT spells them. The save test compares
    // bytes, so a key added or moved here has to be added or moved there too.
    Json record = Json::object();
    record["id"] = "0f8fad5b-d9cb-469f-a165-70867728950e";
    record["x"] = 120;
    record["y"] = -40;
    record["w"] = 270;
    record["h"] = 260;
    record["color"] = "#3d2e6e";
    // A floating-point one, written to the file as 1.0. The hand-edited record holds the whole
    // number 1, and the two forms must stay apart on disk.
    record["opacity"] = 1.0;
    record["title"] = "Caf\xc3\xa9 \xe2\x98\x95 \xf0\x9f\x98\x80";
    record["content"] = "line one\nline\ttwo \"quoted\" C:\\path <b>bold</b>\x07\r";
    record["mode"] = "checklist";
    record["checklist"] = Json::array({checklist_item("Milch", true), checklist_item("", false)});
    record["created"] = "2026-12-16T20:15:00.123456";
    record["visible"] = true;
    record["reminder"] = nullptr;
    record["reminder_fired"] = false;
    return record;
}

// One record as it stands inside the saved list, hence the two spaces before its braces. It has
// neither the list's brackets nor a comma or line break after it; the tests add those around it,
// which lets the same text serve for a list of one or of two.
const QByteArray FULL_RECORD_TEXT =
    R"json(  {
    "id": "0f8fad5b-d9cb-469f-a165-70867728950e",
    "x": 120,
    "y": -40,
    "w": 270,
    "h": 260,
    "color": "#3d2e6e",
    "opacity": 1.0,
    "title": "Café ☕ 😀",
)json"
    // Kept out of the raw text: moc misreads a backslash before a quote inside one.
    "    \"content\": \"line one\\nline\\ttwo \\\"quoted\\\" C:\\\\path <b>bold</b>\\u0007\\r\",\n"
    R"json(    "mode": "checklist",
    "checklist": [
      {
        "text": "Milch",
        "checked": true
      },
      {
        "text": "",
        "checked": false
      }
    ],
    "created": "2026-12-16T20:15:00.123456",
    "visible": true,
    "reminder": null,
    "reminder_fired": false
  })json";

// A record as a hand-edited file may hold it: a whole-number opacity, no checklist rows.
const QByteArray HAND_EDITED_RECORD_TEXT = R"json(  {
    "id": "7c9e6679-7425-40de-944b-e07fc1f90ae7",
    "opacity": 1,
    "content": "",
    "checklist": [],
    "reminder": "2026-12-24T18:00:00"
  })json";

} // namespace

// Qt Test runs the private slots as tests, and a slot whose name ends in _data supplies the rows
// for the slot named without that ending. A failed QCOMPARE or QVERIFY returns from the function
// it stands in, so the lines after it don't run.
class TestNotesFile : public QObject {
    Q_OBJECT

private slots:
    void no_file_gives_an_empty_list();
    void array_elements_come_back_unchanged_and_in_order();
    void empty_array_is_read_without_a_message();
    void unreadable_file_gives_an_empty_list_and_is_set_aside_once_data();
    void unreadable_file_gives_an_empty_list_and_is_set_aside_once();
    void save_writes_exact_bytes();
    void empty_list_is_written_as_two_brackets();
    void written_notes_read_back_equal();
    void path_chooses_the_target();
    void unchanged_file_is_not_rewritten();
    void file_touched_behind_the_program_is_written_again_data();
    void file_touched_behind_the_program_is_written_again();
    void changed_notes_replace_the_file();
    void target_in_a_missing_folder_logs_the_line_data();
    void target_in_a_missing_folder_logs_the_line();
    void failed_write_leaves_the_old_file_whole();
    void replacement_refused_for_a_moment_is_tried_again_data();
    void replacement_refused_for_a_moment_is_tried_again();
    void records_that_are_no_list_are_not_written();
};

// Loading must not create anything either: after the call the data folder is still empty, and a
// missing file is no reason for a message.
void TestNotesFile::no_file_gives_an_empty_list() {
    Sandbox sandbox;
    const Storage storage;
    StdoutCapture capture(sandbox.capture_file());

    const Json notes = storage.load_notes();

    QCOMPARE(capture.lines(), QStringList());
    QCOMPARE(layout_of(notes), QByteArray("[]"));
    QCOMPARE(entries(sandbox.data_folder()), QStringList());
}

// The loader doesn't judge the elements. A number, a text, a null and an empty object inside the
// list come back in their places, just like the records around them.
void TestNotesFile::array_elements_come_back_unchanged_and_in_order() {
    Sandbox sandbox;
    const Storage storage;
    const QByteArray content = R"([{"title": "b", "x": 1.5}, 7, "text", null, {}, {"title": "a"}])";
    QVERIFY(write_bytes(sandbox.data_file(Storage::NOTES_FILE), content));

    const Json notes = storage.load_notes();

    QCOMPARE(layout_of(notes), QByteArray(R"([{"title":"b","x":1.5},7,"text",null,{},{"title":"a"}])"));
    // The spaces after the colons and commas are still there, which shows that loading did not
    // write the list back in its own layout.
    QCOMPARE(read_bytes(sandbox.data_file(Storage::NOTES_FILE)), content);
}

// An empty list on disk gives the same result as an unreadable file, so the result alone can't
// tell them apart. The silence and the lone notes file in the folder show that it was not set
// aside.
void TestNotesFile::empty_array_is_read_without_a_message() {
    Sandbox sandbox;
    const Storage storage;
    QVERIFY(write_bytes(sandbox.data_file(Storage::NOTES_FILE), " [ ]\n"));
    StdoutCapture capture(sandbox.capture_file());

    const Json notes = storage.load_notes();

    QCOMPARE(capture.lines(), QStringList());
    QVERIFY(notes.is_array() && notes.empty());
    QCOMPARE(entries(sandbox.data_folder()), QStringList{Storage::NOTES_FILE});
}

void TestNotesFile::unreadable_file_gives_an_empty_list_and_is_set_aside_once_data() {
    add_unreadable_file_rows(Storage::NOTES_FILE);
}

void TestNotesFile::unreadable_file_gives_an_empty_list_and_is_set_aside_once() {
    QFETCH(QByteArray, content);
    Sandbox sandbox;
    const Storage storage;
    // The load goes in as a callable, which leaves it to the helper when to run it. The empty
    // array is the value a notes file falls back to.
    verify_set_aside_once(
        sandbox, Storage::NOTES_FILE, content, [&storage] { return storage.load_notes(); }, Json::array());
}

// Fixes the layout of the whole file: brackets on lines of their own, two spaces of indent per
// level, a comma and line break between records and no line break at the end.
void TestNotesFile::save_writes_exact_bytes() {
    Sandbox sandbox;
    const Storage storage;
    // Parsing keeps the opacity a whole number, so it must be saved as 1 and not as 1.0. The empty
    // checklist must likewise stay on one line as [].
    const Json hand_edited = Json::parse(HAND_EDITED_RECORD_TEXT.toStdString());

    storage.save_notes(Json::array({full_record(), hand_edited}));

    QCOMPARE(read_bytes(sandbox.data_file(Storage::NOTES_FILE)),
             "[\n" + FULL_RECORD_TEXT + ",\n" + HAND_EDITED_RECORD_TEXT + "\n]");
}

// A full list is saved first, so the two brackets have to replace real content. Were the old file
// longer than the new text and merely written over, its tail would show here.
void TestNotesFile::empty_list_is_written_as_two_brackets() {
    Sandbox sandbox;
    const Storage storage;
    storage.save_notes(Json::array({full_record()}));

    storage.save_notes(Json::array());

    QCOMPARE(read_bytes(sandbox.data_file(Storage::NOTES_FILE)), QByteArray("[]"));
}

void TestNotesFile::written_notes_read_back_equal() {
    Sandbox sandbox;
    const Storage storage;
    const Json notes = Json::array({full_record(), Json::parse(HAND_EDITED_RECORD_TEXT.toStdString())});

    storage.save_notes(notes);

    // Both sides are dumped afresh, so indentation on disk plays no part, while a changed key
    // order or an opacity that turned from 1 into 1.0 would fail.
    QCOMPARE(layout_of(storage.load_notes()), layout_of(notes));
}

// A path given to save_notes takes the place of the notes file rather than adding a second target:
// after the first save the data folder has no notes file.
void TestNotesFile::path_chooses_the_target() {
    Sandbox sandbox;
    const Storage storage;
    const QString sync_copy = sandbox.path(QStringLiteral("wispen.json"));

    storage.save_notes(Json::array({full_record()}), sync_copy);

    QCOMPARE(read_bytes(sync_copy), "[\n" + FULL_RECORD_TEXT + "\n]");
    QVERIFY(!QFileInfo::exists(sandbox.data_file(Storage::NOTES_FILE)));
    // A null QString counts as no path, so this save goes to the notes file in the data folder.
    storage.save_notes(Json::array(), QString());
    QCOMPARE(read_bytes(sandbox.data_file(Storage::NOTES_FILE)), QByteArray("[]"));
}

void TestNotesFile::unchanged_file_is_not_rewritten() {
    Sandbox sandbox;
    const Storage storage;
    const QString path = sandbox.data_file(Storage::NOTES_FILE);
    storage.save_notes(Json::array({full_record()}));
    // Three days back is far enough that a write during the test can't leave the same time by
    // chance.
    const QDateTime long_ago = QDateTime::currentDateTime().addDays(-3);
    {
        // The inner block closes the file before the next save runs.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(long_ago, QFileDevice::FileModificationTime));
    }
    const std::uint64_t inode = inode_of(path);
    // Two failed lookups that both gave 0 would compare equal further down, so 0 is ruled out
    // first.
    QVERIFY(inode != 0);

    storage.save_notes(Json::array({full_record()}));

    // The two checks cover both ways of writing. A new file put in place of the old one would have
    // another inode; a write into the old one would keep the inode but move its time to now.
    // Seconds are compared so that a file system with coarser times gives the same answer.
    QCOMPARE(inode_of(path), inode);
    QCOMPARE(QFileInfo(path).lastModified().toSecsSinceEpoch(), long_ago.toSecsSinceEpoch());
}

// The rows name the way the file is changed, and the test branches on that text. A row with a new
// name would land in the last branch, which removes the file.
void TestNotesFile::file_touched_behind_the_program_is_written_again_data() {
    QTest::addColumn<QString>("how");
    // Each leaves a file of the very size the program wrote, the hardest case to tell apart.
    QTest::newRow("edited in place, its time set back") << QStringLiteral("in place");
    QTest::newRow("replaced by another file") << QStringLiteral("replaced");
    QTest::newRow("removed") << QStringLiteral("removed");
}

// Between two saves of the same notes another program (an editor, a sync client, a restore)
// changes the file; the second save must put the notes back, not trust its memory of the
// first.
void TestNotesFile::file_touched_behind_the_program_is_written_again() {
    QFETCH(QString, how);
    Sandbox sandbox;
    const Storage storage;
    const QString path = sandbox.data_file(Storage::NOTES_FILE);
    const Json notes = Json::array({full_record()});
    storage.save_notes(notes);
    // A save well after the write finds the file as written and from then on trusts its stamp
    // rather than reading it; that trust is what is tested here.
    QTest::qWait(platform::SETTLED_AFTER_MS + 50);
    storage.save_notes(notes);
    const QByteArray written = read_bytes(path);
    QVERIFY(!written.isEmpty());
    QByteArray other = written;
    // Upper case keeps the length, so the size gives nothing away. The two checks after it make
    // sure that the text was found and that the length did hold.
    other.replace("line one", "LINE ONE");
    QCOMPARE(other.size(), written.size());
    QVERIFY(other != written);

    if (how == QLatin1String("in place")) {
        const QDateTime modified = QFileInfo(path).lastModified();
        QFile file(path);
        // ReadWrite opens without cutting the file, and writing starts at the first byte. As both
        // texts have the same length, the whole content is replaced while the file keeps its
        // inode.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QCOMPARE(file.write(other), other.size());
        // QFile buffers what is written. Without the flush the bytes could reach the disk at
        // close, after the time was set back, and move it forward again.
        file.flush();
        QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
        file.close();
        // Makes sure the time really is the old one to the last digit QFileInfo gives; otherwise
        // the row would test an easier case than its name says.
        QCOMPARE(QFileInfo(path).lastModified(), modified);
    } else if (how == QLatin1String("replaced")) {
        const QString beside = path + QStringLiteral(".other");
        QVERIFY(write_bytes(beside, other));
        // QFile::rename doesn't overwrite an existing file, so the old one has to go first. The
        // new file was written beside it and brings its own inode.
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::rename(beside, path));
    } else {
        QVERIFY(QFile::remove(path));
    }

    storage.save_notes(notes);

    QCOMPARE(read_bytes(path), written);
}

// A change of one number from 120 to 121 leaves the size the same, so the new notes have to be
// told from the old by content.
void TestNotesFile::changed_notes_replace_the_file() {
    Sandbox sandbox;
    const Storage storage;
    const QString path = sandbox.data_file(Storage::NOTES_FILE);
    storage.save_notes(Json::array({full_record()}));
    const std::uint64_t inode = inode_of(path);
    Json moved = full_record();
    moved["x"] = 121;

    storage.save_notes(Json::array({moved}));

    // Writing into the existing file would keep its inode. Another inode shows that a new file
    // took over the name.
    QVERIFY(inode_of(path) != inode);
    QVERIFY(read_bytes(path).contains("\"x\": 121,"));
    // Beside the file only the day's backup of what it held; no temporary file is left.
    QCOMPARE(entries(sandbox.data_folder()), (QStringList{Storage::BACKUP_FOLDER, Storage::NOTES_FILE}));
}

void TestNotesFile::target_in_a_missing_folder_logs_the_line_data() {
    QTest::addColumn<QString>("target");
    QTest::newRow("vanished sync folder") << QStringLiteral("gone/wispen.json");
    QTest::newRow("parent is a regular file") << QStringLiteral("plain.txt/wispen.json");
}

void TestNotesFile::target_in_a_missing_folder_logs_the_line() {
    QFETCH(QString, target);
    Sandbox sandbox;
    const Storage storage;
    // Needed for the row whose parent is a regular file. In the other row the file just lies
    // beside the missing folder, and in both it has to come through unchanged.
    QVERIFY(write_bytes(sandbox.path(QStringLiteral("plain.txt")), "plain"));
    const QString path = sandbox.path(target);

    StdoutCapture capture(sandbox.capture_file());
    storage.save_notes(Json::array({full_record()}), path);
    const QStringList lines = capture.lines();

    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().startsWith(QStringLiteral("[Storage] Failed to save notes: ")),
             qPrintable(lines.first()));
    // The message gives the path with the separators of the platform, so the expected path is
    // converted before the search.
    QVERIFY2(lines.first().contains(QDir::toNativeSeparators(path)), qPrintable(lines.first()));
    QCOMPARE(read_bytes(sandbox.path(QStringLiteral("plain.txt"))), QByteArray("plain"));
}

void TestNotesFile::failed_write_leaves_the_old_file_whole() {
    // The test depends on a write that fails partway, so it is skipped where the limit can't be
    // put in force.
    if (!FileSizeLimit::works())
        QSKIP(NO_FILE_SIZE_LIMIT);
    Sandbox sandbox;
    const Storage storage;
    const QString path = sandbox.data_file(Storage::NOTES_FILE);
    storage.save_notes(Json::array({full_record()}));
    const QByteArray old_content = read_bytes(path);
    Json long_note = full_record();
    // 64 * 1024 is 65536 bytes, sixteen times the limit of 4096 set below, while the old notes fit
    // under it. So writing the new list must fail, but the backup of the old one can still be
    // made.
    long_note["content"] = std::string(64 * 1024, 'x');

    // Declared outside the block because the checks run after the limit is lifted. At the end of
    // the block the capture goes first and the limit after it.
    QStringList lines;
    {
        // Room for the diagnostic line, none for the new notes.
        const FileSizeLimit limit(4096);
        StdoutCapture capture(sandbox.capture_file());
        storage.save_notes(Json::array({long_note}));
        lines = capture.lines();
    }

    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().startsWith(QStringLiteral("[Storage] Failed to save notes: ")),
             qPrintable(lines.first()));
    QVERIFY2(lines.first().contains(QStringLiteral("File too large")), qPrintable(lines.first()));
    QCOMPARE(read_bytes(path), old_content);
    // No temporary file is left behind; the day's backup, written before the notes file, holds
    // the old file as well.
    QCOMPARE(entries(sandbox.data_folder()), (QStringList{Storage::BACKUP_FOLDER, Storage::NOTES_FILE}));
    const QStringList backups = entries(sandbox.data_file(Storage::BACKUP_FOLDER));
    QCOMPARE(backups.size(), 1);
    QCOMPARE(read_bytes(QDir(sandbox.data_file(Storage::BACKUP_FOLDER)).filePath(backups.first())),
             old_content);
}

// The rows sit on both sides of the number of retries. With 3 retries they refuse 1, 3 and 4
// times, so the first two saves succeed and the last fails. With 0 retries they refuse 1, 0 and 1
// times, and the middle row is a plain save.
void TestNotesFile::replacement_refused_for_a_moment_is_tried_again_data() {
    QTest::addColumn<int>("refusals");
    const int retries = platform::replace_retries().times;
    QTest::newRow("refused once") << 1;
    QTest::newRow("refused as often as it is tried again") << retries;
    QTest::newRow("refused once more than it is tried again") << retries + 1;
}

// Windows refuses to replace a file that another program has open for a moment; the save waits
// for it where that happens, and where it does not, a refusal is final at once.
void TestNotesFile::replacement_refused_for_a_moment_is_tried_again() {
    QFETCH(int, refusals);
    Sandbox sandbox;
    const Storage storage;
    const QString path = sandbox.data_file(Storage::NOTES_FILE);
    storage.save_notes(Json::array({full_record()}));
    const QByteArray old_content = read_bytes(path);
    Json moved = full_record();
    moved["x"] = 121;

    // The fault counts the tries to replace the file in this variable, which therefore has to
    // outlive the block below.
    int attempts = 0;
    QStringList lines;
    {
        const FileFaults faults(FileFaults::refused_replacement(path, refusals, attempts));
        StdoutCapture capture(sandbox.capture_file());
        storage.save_notes(Json::array({moved}));
        lines = capture.lines();
    }

    const int retries = platform::replace_retries().times;
    const bool saved = refusals <= retries;
    // A save that succeeds needs one try more than it was refused; one that fails stops after the
    // first try and its retries. With 3 retries, 1 refusal gives 2 tries, 3 give 4, and 4 give 4
    // as well.
    QCOMPARE(attempts, saved ? refusals + 1 : retries + 1);
    if (saved) {
        QCOMPARE(lines, QStringList());
        QVERIFY(read_bytes(path).contains("\"x\": 121,"));
    } else {
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().contains(QStringLiteral("Access is denied")), qPrintable(lines.first()));
        QCOMPARE(read_bytes(path), old_content);
    }
    // Holds for a save that succeeded and for one that gave up: neither leaves a temporary file
    // beside the notes.
    QCOMPARE(entries(sandbox.data_folder()), (QStringList{Storage::BACKUP_FOLDER, Storage::NOTES_FILE}));
}

void TestNotesFile::records_that_are_no_list_are_not_written() {
    Sandbox sandbox;
    const Storage storage;
    storage.save_notes(Json::array({full_record()}));
    const QByteArray old_content = read_bytes(sandbox.data_file(Storage::NOTES_FILE));

    StdoutCapture capture(sandbox.capture_file());
    // A single record without a list around it is an object, not an array. The save must refuse it
    // with one message and keep the old notes, rather than write a file that the loader could not
    // take as a list.
    storage.save_notes(full_record());
    const QStringList lines = capture.lines();

    QCOMPARE(lines.size(), 1);
    QVERIFY(lines.first().startsWith(QStringLiteral("[Storage] Failed to save notes: ")));
    QCOMPARE(read_bytes(sandbox.data_file(Storage::NOTES_FILE)), old_content);
}

// Makes a main function with a QCoreApplication, so no display is needed. The include after it is
// required because the class with Q_OBJECT is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestNotesFile)
#include "test_notes_file.moc"
