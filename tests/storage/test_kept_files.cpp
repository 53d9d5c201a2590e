#include "file_helpers.h"
#include "sandbox.h"
#include "support/file_faults.h"
#include "support/stdout_capture.h"

#include "storage/json_reading.h"
#include "storage/storage.h"

#include <QRegularExpression>
#include <QTest>

namespace {

const QByteArray BROKEN = "[{\"title\": \"half written";
const QByteArray GOOD_NOTES = R"([{"title": "kept"}])";
const QByteArray GOOD_SETTINGS = R"({"sync_interval": 60})";

QStringList named(const QString& folder, const QString& file, const QString& tag) {
    return entries(folder).filter(QRegularExpression(
        QStringLiteral("^%1\\.%2-\\d{8}-\\d{6}(-\\d+)?$").arg(QRegularExpression::escape(file), tag)));
}

Json one_note(const char* title) {
    return Json::array({Json{{"title", title}}});
}

// Reads the file the way start-up does, then saves what this run has in its place; returns
// what the save reported.
QString read_then_save(const Storage& storage, const QString& file) {
    if (file == Storage::NOTES_FILE) {
        storage.load_notes();
        return storage.save_notes(one_note("written this run"));
    }
    Json settings = storage.get_settings();
    settings["sync_interval"] = 99;
    return storage.save_settings(settings);
}

// What a save of read_then_save() put into the file at `path`.
bool holds_this_runs_data(const QString& path, const QString& file) {
    const QByteArray bytes = read_bytes(path);
    const Json value = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (file == Storage::NOTES_FILE)
        return value == one_note("written this run");
    return value.is_object() && value.value("sync_interval", Json()) == Json(99);
}

} // namespace

class TestKeptFiles : public QObject {
    Q_OBJECT

private slots:
    void file_that_cannot_be_moved_or_opened_is_never_replaced_data();
    void file_that_cannot_be_moved_or_opened_is_never_replaced();
    void open_refused_for_a_moment_reads_the_file();
    void elements_that_are_not_notes_are_kept_once();
    void file_whose_copy_fails_is_left_alone();
    void parts_of_notes_left_out_are_kept_once_data();
    void parts_of_notes_left_out_are_kept_once();
    void half_characters_read_as_replacement_data();
    void half_characters_read_as_replacement();
    void writers_report_what_could_not_be_written_data();
    void writers_report_what_could_not_be_written();
};

void TestKeptFiles::file_that_cannot_be_moved_or_opened_is_never_replaced_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("open_refused");
    QTest::newRow("unreadable notes, rename refused") << Storage::NOTES_FILE << BROKEN << false;
    QTest::newRow("unreadable settings, rename refused") << Storage::SETTINGS_FILE << BROKEN << false;
    QTest::newRow("notes that cannot be opened") << Storage::NOTES_FILE << GOOD_NOTES << true;
    QTest::newRow("settings that cannot be opened") << Storage::SETTINGS_FILE << GOOD_SETTINGS << true;
}

void TestKeptFiles::file_that_cannot_be_moved_or_opened_is_never_replaced() {
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(bool, open_refused);
    Sandbox sandbox;
    const Storage storage;
    const QString path = sandbox.data_file(file);
    QVERIFY(write_bytes(path, content));
    int opens = 0;
    const FileFaults faults(open_refused ? FileFaults::refused_open(-1, opens)
                                         : FileFaults::refused_rename());

    StdoutCapture capture(sandbox.capture_file());
    const QString failure = read_then_save(storage, file);
    const QStringList lines = capture.lines();

    QCOMPARE(failure, QString());
    QCOMPARE(read_bytes(path), content);
    QCOMPARE(named(sandbox.data_folder(), file, QStringLiteral("unreadable")), QStringList());
    const QStringList unsaved = named(sandbox.data_folder(), file, QStringLiteral("unsaved"));
    QCOMPARE(unsaved.size(), 1);
    QVERIFY(holds_this_runs_data(sandbox.data_file(unsaved.first()), file));
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines.last().startsWith(QStringLiteral("[Storage] Left ")) &&
                 lines.last().contains(unsaved.first()),
             qPrintable(lines.last()));
    const QList<KeptFile> kept = storage.take_kept_files();
    QCOMPARE(kept.size(), 1);
    QCOMPARE(kept.first().kept_as, path);
    QCOMPARE(kept.first().writes_to, sandbox.data_file(unsaved.first()));
    if (open_refused)
        QVERIFY2(opens > 1 && opens <= 10, qPrintable(QString::number(opens)));
}

void TestKeptFiles::open_refused_for_a_moment_reads_the_file() {
    Sandbox sandbox;
    const Storage storage;
    QVERIFY(write_bytes(sandbox.data_file(Storage::NOTES_FILE), GOOD_NOTES));
    int opens = 0;
    const FileFaults faults(FileFaults::refused_open(2, opens));

    StdoutCapture capture(sandbox.capture_file());
    const Json notes = storage.load_notes();
    const QStringList lines = capture.lines();

    QVERIFY(notes == Json::parse(GOOD_NOTES.toStdString()));
    QCOMPARE(opens, 3);
    QCOMPARE(lines, QStringList());
    QCOMPARE(entries(sandbox.data_folder()), QStringList{Storage::NOTES_FILE});
    QVERIFY(storage.take_kept_files().isEmpty());
}

void TestKeptFiles::elements_that_are_not_notes_are_kept_once() {
    Sandbox sandbox;
    const Storage first_run;
    const QString path = sandbox.data_file(Storage::NOTES_FILE);
    const QByteArray content = R"([{"title": "a"}, 7, "loose text", null])";
    QVERIFY(write_bytes(path, content));

    StdoutCapture capture(sandbox.capture_file());
    first_run.load_notes();
    QCOMPARE(first_run.save_notes(one_note("a")), QString());
    const Storage second_run;
    second_run.load_notes();
    QCOMPARE(second_run.save_notes(one_note("a")), QString());
    const QStringList lines = capture.lines();

    const QStringList copies =
        named(sandbox.data_folder(), Storage::NOTES_FILE, QStringLiteral("unreadable"));
    QCOMPARE(copies.size(), 1);
    QCOMPARE(read_bytes(sandbox.data_file(copies.first())), content);
    QVERIFY(Json::parse(read_bytes(path).toStdString()) == one_note("a"));
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().startsWith(QStringLiteral("[Storage] ")) && lines.first().contains(copies.first()),
             qPrintable(lines.first()));
    const QList<KeptFile> kept = first_run.take_kept_files();
    QCOMPARE(kept.size(), 1);
    QVERIFY(kept.first().partly_used);
    QCOMPARE(kept.first().kept_as, sandbox.data_file(copies.first()));
    QVERIFY(second_run.take_kept_files().isEmpty());
}

void TestKeptFiles::file_whose_copy_fails_is_left_alone() {
    Sandbox sandbox;
    const Storage storage;
    const QString path = sandbox.data_file(Storage::NOTES_FILE);
    const QByteArray content = R"([7, {"title": "a"}])";
    QVERIFY(write_bytes(path, content));
    const FileFaults faults(FileFaults::failed_copy());

    StdoutCapture capture(sandbox.capture_file());
    const Json notes = storage.load_notes();
    const QString failure = storage.save_notes(one_note("a"));
    capture.lines();

    QVERIFY(notes == Json::parse(content.toStdString()));
    QCOMPARE(failure, QString());
    QCOMPARE(read_bytes(path), content);
    const QStringList unsaved = named(sandbox.data_folder(), Storage::NOTES_FILE, QStringLiteral("unsaved"));
    QCOMPARE(unsaved.size(), 1);
    QVERIFY(Json::parse(read_bytes(sandbox.data_file(unsaved.first())).toStdString()) == one_note("a"));
}

void TestKeptFiles::parts_of_notes_left_out_are_kept_once_data() {
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QString>("said");
    const auto row = [](const char* name, const char* record, const char* said) {
        QTest::newRow(name) << QByteArray(record) << QString::fromUtf8(said);
    };
    // What a note cannot hold: the next save writes the note without it.
    row("a field the program does not know", R"({"title": "a", "tags": ["home"]})",
        R"(note 2: "tags" is no field of a note)");
    row("a title that is a number", R"({"title": 42})", R"(note 2: "title" is not text)");
    row("a text that is a list", R"({"content": ["milk", "bread"]})", R"(note 2: "content" is not text)");
    row("a text that is null", R"({"content": null})", R"(note 2: "content" is not text)");
    row("a checklist row that is text", R"({"checklist": [{"text": "a"}, "milk"]})",
        R"(note 2: "checklist" has row 2, which is not a checklist row)");
    row("a checklist row whose text is a number", R"({"checklist": [{"text": 7, "checked": false}]})",
        R"(note 2: "checklist" row 1: "text" is not text)");
    row("a checklist row with a field the program does not know",
        R"({"checklist": [{"text": "milk", "checked": true, "due": "Monday"}]})",
        R"(note 2: "checklist" row 1: "due" is no field of a checklist row)");
    row("a checklist row ticked with a word", R"({"checklist": [{"text": "milk", "checked": "yes"}]})",
        R"(note 2: "checklist" row 1: "checked" is neither true nor false)");
    row("a checklist that is text", R"({"checklist": "milk, bread"})",
        R"(note 2: "checklist" is not a list)");
    row("a colour by name", R"({"color": "red"})", R"(note 2: "color" is not a colour)");
    row("a position in words", R"({"x": "left"})", R"(note 2: "x" is not a number of pixels)");
    row("a reminder that is a number", R"({"reminder": 1700000000})",
        R"(note 2: "reminder" is neither text nor null)");
    row("shown as a number", R"({"visible": 1})", R"(note 2: "visible" is neither true nor false)");
    row("a half character in the title", R"({"title": "Einkauf \ud83d"})",
        "holds text escapes of half a character, which the next save writes as U+FFFD");
    row("a half character in a checklist row", R"({"checklist": [{"text": "\udc00milk", "checked": false}]})",
        "holds text escapes of half a character, which the next save writes as U+FFFD");
    // What a note carries back as it was: nothing to keep.
    row("a whole record", R"({"id": null, "x": 1.5, "color": "#AABBCC", "opacity": "half", "title": " ",
        "content": "a b", "mode": "weird", "checklist": [{"text": "", "checked": true}, {}],
        "created": 7, "visible": false, "reminder": null, "reminder_fired": true})",
        "");
    row("an empty record", "{}", "");
    row("fired flag that is null", R"({"reminder": "2031-01-02T03:04:05", "reminder_fired": null})", "");
    row("fired flag that is a number", R"({"reminder_fired": 1})", "");
    row("fired flag in words", R"({"reminder_fired": "yes"})", "");
    row("a whole character by its two halves", R"({"title": "\ud83d\ude00"})", "");
    row("an empty colour", R"({"color": ""})", "");
}

void TestKeptFiles::parts_of_notes_left_out_are_kept_once() {
    QFETCH(QByteArray, record);
    QFETCH(QString, said);
    Sandbox sandbox;
    const Storage first_run;
    const QString path = sandbox.data_file(Storage::NOTES_FILE);
    const QByteArray content = "[{\"title\": \"first\"}, " + record + "]";
    QVERIFY(write_bytes(path, content));

    StdoutCapture capture(sandbox.capture_file());
    const Json notes = first_run.load_notes();
    QCOMPARE(first_run.save_notes(one_note("first")), QString());
    const Storage second_run;
    second_run.load_notes();
    const QStringList lines = capture.lines();

    QVERIFY(notes == parse_json_document(content, LoneSurrogates::replaced).value);
    const QStringList copies =
        named(sandbox.data_folder(), Storage::NOTES_FILE, QStringLiteral("unreadable"));
    const QList<KeptFile> kept = first_run.take_kept_files();
    QVERIFY(second_run.take_kept_files().isEmpty());
    if (said.isEmpty()) {
        QCOMPARE(copies, QStringList());
        QCOMPARE(lines, QStringList());
        QVERIFY(kept.isEmpty());
        return;
    }
    QCOMPARE(copies.size(), 1);
    QCOMPARE(read_bytes(sandbox.data_file(copies.first())), content);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().startsWith(QStringLiteral("[Storage] ")) && lines.first().contains(said) &&
                 lines.first().contains(copies.first()),
             qPrintable(lines.first()));
    QCOMPARE(kept.size(), 1);
    QVERIFY(kept.first().partly_used);
    QCOMPARE(kept.first().kept_as, sandbox.data_file(copies.first()));
}

void TestKeptFiles::half_characters_read_as_replacement_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<Json>("notes");
    const std::string fffd = "\xef\xbf\xbd";
    QTest::newRow("in a title") << QByteArray(R"([{"title": "Arzt \ud800"}, {"title": "b"}])")
                                << Json::array({Json{{"title", "Arzt " + fffd}}, Json{{"title", "b"}}});
    QTest::newRow("in the text of the second note")
        << QByteArray(R"([{"title": "a"}, {"title": "b", "content": "x\uDFFFy\ud83d\ude00"}])")
        << Json::array(
               {Json{{"title", "a"}}, Json{{"title", "b"}, {"content", "x" + fffd + "y\xf0\x9f\x98\x80"}}});
}

// JSON admits an escape of half a character; the notes around it are read, and the file as it
// was is kept before the first save writes U+FFFD in its place.
void TestKeptFiles::half_characters_read_as_replacement() {
    QFETCH(QByteArray, content);
    QFETCH(Json, notes);
    Sandbox sandbox;
    const Storage first_run;
    const QString path = sandbox.data_file(Storage::NOTES_FILE);
    QVERIFY(write_bytes(path, content));

    StdoutCapture capture(sandbox.capture_file());
    const Json read = first_run.load_notes();
    QCOMPARE(first_run.save_notes(read), QString());
    const Storage second_run;
    const Json read_again = second_run.load_notes();
    const QStringList lines = capture.lines();

    QVERIFY2(read == notes, read.dump().c_str());
    QVERIFY(read_again == notes);
    const QStringList copies =
        named(sandbox.data_folder(), Storage::NOTES_FILE, QStringLiteral("unreadable"));
    QCOMPARE(copies.size(), 1);
    QCOMPARE(read_bytes(sandbox.data_file(copies.first())), content);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(QStringLiteral("half a character")), qPrintable(lines.first()));
    const QList<KeptFile> kept = first_run.take_kept_files();
    QCOMPARE(kept.size(), 1);
    QVERIFY(kept.first().partly_used);
    QCOMPARE(kept.first().left_out, QStringLiteral("broken characters"));
    QVERIFY(second_run.take_kept_files().isEmpty());
}

void TestKeptFiles::writers_report_what_could_not_be_written_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("line_start");
    QTest::newRow("notes") << Storage::NOTES_FILE << QStringLiteral("[Storage] Failed to save notes: ");
    QTest::newRow("settings") << Storage::SETTINGS_FILE
                              << QStringLiteral("[Storage] Failed to save settings: ");
}

void TestKeptFiles::writers_report_what_could_not_be_written() {
    QFETCH(QString, file);
    QFETCH(QString, line_start);
    Sandbox sandbox;
    const Storage storage;
    QCOMPARE(read_then_save(storage, file), QString());
    QVERIFY(QDir(sandbox.data_folder()).removeRecursively());

    StdoutCapture capture(sandbox.capture_file());
    const QString failure = read_then_save(storage, file);
    const QStringList lines = capture.lines();

    const QString path = QDir::toNativeSeparators(sandbox.data_file(file));
    QVERIFY2(failure.startsWith(path + QStringLiteral(": ")) && failure.size() > path.size() + 2,
             qPrintable(failure));
    QCOMPARE(lines, QStringList{line_start + failure});
}

QTEST_GUILESS_MAIN(TestKeptFiles)
#include "test_kept_files.moc"
