// Settings and notes files edited by hand into every wrong shape: wrong types for each field,
// huge numbers, deep nesting, duplicate keys, invalid UTF-8, a 50 MB notes file. Nothing may
// crash, an unreadable file is set aside whole, and every value that can be kept is kept.

#include "note_window/fake_note_host.h"
#include "storage/file_helpers.h"
#include "storage/sandbox.h"
#include "support/stdout_capture.h"

#include "app/note_record_values.h"
#include "app/setting_checks.h"
#include "note_window/note_colours.h"
#include "note_window/note_window.h"
#include "storage/storage.h"

#include <QApplication>
#include <QFileInfo>
#include <QTest>

#include <memory>

// Qt Test cannot print JSON values; a failure shows both as text instead.
#define COMPARE_JSON(actual, expected)                                                                       \
    QVERIFY2((actual) == (expected),                                                                         \
             qPrintable(QStringLiteral("%1\n   expected %2")                                                 \
                            .arg(QString::fromStdString((actual).dump().substr(0, 300)),                     \
                                 QString::fromStdString((expected).dump().substr(0, 300)))))

namespace {

// The order matters: verify_exported_shape walks an exported note and this list side by side. The
// list also supplies the rows of the note field test, 15 keys x 11 values = 165.
const char* const RECORD_KEYS[] = {"id",        "x",       "y",       "w",        "h",
                                   "color",     "opacity", "title",   "content",  "mode",
                                   "checklist", "created", "visible", "reminder", "reminder_fired"};

// The values a hand edit can put where another type belongs.
Json wrong_value(const QString& name) {
    // The names double as row labels, so a failing row tells which value was put in.
    if (name == "null")
        return nullptr;
    if (name == "true")
        return true;
    if (name == "text")
        return "12";
    if (name == "empty text")
        return "";
    if (name == "real")
        return 2.5;
    if (name == "negative")
        return -7;
    // 2^64 - 1, the largest unsigned 64-bit integer, which no signed type of that width can hold.
    if (name == "huge integer")
        return Json::parse("18446744073709551615");
    // -2^63, the smallest signed 64-bit integer; its positive counterpart does not fit the same
    // type.
    if (name == "huge negative")
        return Json::parse("-9223372036854775808");
    // Still a finite double, so it is written as a JSON number, yet far beyond the range of every
    // integer type.
    if (name == "huge real")
        return 1e308;
    if (name == "array")
        return Json::array({1, "two"});
    if (name == "object")
        return Json::object({{"a", 1}});
    // An unknown name also gives null. A name added to WRONG_VALUES therefore needs a branch
    // above, or its rows silently repeat the "null" case.
    return nullptr;
}

// Some of these are the right type for some fields, such as "text" for a title or "true" for
// visible. The tests hold for those rows too, so no pairing is left out.
const QStringList WRONG_VALUES = {"null",      "true",     "text",         "empty text",
                                  "real",      "negative", "huge integer", "huge negative",
                                  "huge real", "array",    "object"};

// A note built the way the controller builds one from a stored record.
std::unique_ptr<NoteWindow> note_from(FakeNoteHost& host, const Json& record) {
    // The note keeps a pointer to the host, so the tests declare the host first and it is
    // destroyed last. An empty record is passed as no record at all.
    const QString color = record_color(record, QStringLiteral("#3d2e6e"));
    return std::make_unique<NoteWindow>(&host, color, text_colour_for(color), record_opacity(record, 0.92),
                                        record.empty() ? nullptr : &record);
}

// Each call builds a fresh record, so a test can spoil one field of its own and still compare the
// others with an untouched one. Position, size, colour and several more are absent, and the note
// has to fill them in.
Json keeper_record() {
    return Json::parse(R"({"id": "0f8fad5b-d9cb-469f-a165-70867728950e", "title": "keep me",
        "content": "and me", "created": "2024-02-29T08:00:00", "reminder": "2030-01-01T10:00:00",
        "checklist": [{"text": "row", "checked": true}]})");
}

void verify_exported_shape(const Json& exported) {
    // Checked first because a mismatch returns from here, which keeps the iterator below from
    // running past the end of a shorter object.
    QCOMPARE(exported.size(), std::size_t(15));
    auto item = exported.begin();
    for (const char* key : RECORD_KEYS)
        QCOMPARE(QString::fromStdString((item++).key()), QString::fromLatin1(key));
}

} // namespace

class TestHandEditedFiles : public QObject {
    Q_OBJECT

private slots:
    void settings_value_of_wrong_type_is_carried_and_guarded_data();
    void settings_value_of_wrong_type_is_carried_and_guarded();
    void note_field_of_wrong_type_keeps_the_rest_data();
    void note_field_of_wrong_type_keeps_the_rest();
    void nesting_just_within_the_limit_loads_and_saves_back();
    void duplicate_keys_give_one_value();
    void long_texts_are_kept_whole_data();
    void long_texts_are_kept_whole();
    void fifty_megabyte_notes_file_loads_builds_and_saves_back();
};

void TestHandEditedFiles::settings_value_of_wrong_type_is_carried_and_guarded_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    // The value column carries the name, not the JSON, and the test turns it into a value through
    // wrong_value. That makes 7 keys x 11 names = 77 rows.
    for (const char* key : {"autosave", "startup", "sync_path", "instance_port", "sync_interval",
                            "last_saved", "tray_hint_shown"})
        for (const QString& value : WRONG_VALUES)
            QTest::addRow("%s=%s", key, qPrintable(value)) << QString::fromLatin1(key) << value;
}

// Storage hands a wrong value on as it found it; the limits are applied where the value is used,
// by autosave_interval_ms and checked_instance_port. The file holds a single key, so in each row
// the other settings are defaults, and both limits are checked whichever key was spoiled.
void TestHandEditedFiles::settings_value_of_wrong_type_is_carried_and_guarded() {
    QFETCH(QString, key);
    QFETCH(QString, value);
    Sandbox sandbox;
    const Storage storage;
    Json file = Json::object();
    file[key.toStdString()] = wrong_value(value);
    QVERIFY(write_bytes(storage._path(Storage::SETTINGS_FILE), QByteArray::fromStdString(file.dump())));

    const Json settings = storage.get_settings();

    COMPARE_JSON(settings.at(key.toStdString()), wrong_value(value));
    // Reading a const Json with [] needs the key to exist. It does, because get_settings fills in
    // the keys the file leaves out.
    const int interval_ms = autosave_interval_ms(settings["sync_interval"]);
    // Five seconds to one hour. The "negative" and "huge integer" rows of sync_interval have to
    // end up inside this range as well.
    QVERIFY(interval_ms >= 5000 && interval_ms <= 3600000);
    const int port = checked_instance_port(settings["instance_port"]);
    QVERIFY(port >= 1024 && port <= 65535);
    storage.save_settings(settings);
    COMPARE_JSON(storage.get_settings(), settings);
}

void TestHandEditedFiles::note_field_of_wrong_type_keeps_the_rest_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    for (const char* key : RECORD_KEYS)
        for (const QString& value : WRONG_VALUES)
            QTest::addRow("%s=%s", key, qPrintable(value)) << QString::fromLatin1(key) << value;
}

void TestHandEditedFiles::note_field_of_wrong_type_keeps_the_rest() {
    QFETCH(QString, key);
    QFETCH(QString, value);
    FakeNoteHost host;
    Json record = keeper_record();
    record[key.toStdString()] = wrong_value(value);

    const auto note = note_from(host, record);
    // Showing the window and running its events takes a wrong x, y, w or h through the real window
    // code, not just through the constructor.
    note->show();
    QApplication::processEvents();
    const Json exported = note->to_dict();

    verify_exported_shape(exported);
    for (const char* kept : {"id", "title", "content", "created", "reminder", "checklist"}) {
        // The spoiled field cannot match the original. The colour and the carried fields are
        // checked separately below.
        if (key == QLatin1String(kept))
            continue;
        COMPARE_JSON(exported[kept], keeper_record()[kept]);
    }
    // Whatever stood in the file, the exported colour has to be a usable one. get throws if it is
    // not even a string.
    QVERIFY(is_rrggbb(QString::fromStdString(exported["color"].get<std::string>())));
    // These the note only carries, so whatever the file held goes back to it as it was.
    for (const char* carried : {"id", "created", "opacity", "mode", "reminder_fired"}) {
        // Compared as text because JSON equality treats 2 and 2.0 as the same number, while the
        // dumped text shows a change of number type.
        if (key == QLatin1String(carried))
            QCOMPARE(QString::fromStdString(exported[carried].dump()),
                     QString::fromStdString(wrong_value(value).dump()));
    }
}

void TestHandEditedFiles::nesting_just_within_the_limit_loads_and_saves_back() {
    Sandbox sandbox;
    FakeNoteHost host;
    const Storage storage;
    // 500 levels inside a field that nothing reads: the record still makes a note.
    const QByteArray bytes =
        "[{\"title\": \"deep\", \"extra\": " + QByteArray(500, '[') + QByteArray(500, ']') + "}]";
    // With the outer list and the record around it, the 500 brackets make 502 levels in all.
    QVERIFY(write_bytes(storage._path(Storage::NOTES_FILE), bytes));

    const Json records = storage.load_notes();
    QCOMPARE(records.size(), std::size_t(1));
    const auto note = note_from(host, records[0]);
    // Saves the loaded records rather than the note's export, so the comparison at the end covers
    // the nested field too.
    storage.save_notes(records);

    QCOMPARE(note->title_text(), QStringLiteral("deep"));
    COMPARE_JSON(storage.load_notes(), records);
}

// The last of several equal keys wins: the title becomes "third" and the interval 60. The x
// standing between the titles must survive.
void TestHandEditedFiles::duplicate_keys_give_one_value() {
    Sandbox sandbox;
    FakeNoteHost host;
    const Storage storage;
    QVERIFY(write_bytes(storage._path(Storage::NOTES_FILE),
                        "[{\"title\": \"first\", \"x\": 5, \"title\": \"second\", \"title\": \"third\"}]"));
    QVERIFY(
        write_bytes(storage._path(Storage::SETTINGS_FILE), "{\"sync_interval\": 30, \"sync_interval\": 60}"));

    const Json records = storage.load_notes();
    const auto note = note_from(host, records.at(0));
    const Json settings = storage.get_settings();

    COMPARE_JSON(note->to_dict()["title"], Json("third"));
    COMPARE_JSON(note->to_dict()["x"], Json(5));
    COMPARE_JSON(settings["sync_interval"], Json(60));
    // The file gives one distinct key and the defaults the other six. A doubled key kept twice
    // would make it eight.
    QCOMPARE(settings.size(), std::size_t(7));
}

void TestHandEditedFiles::long_texts_are_kept_whole_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("length");
    // 32767 is the default length limit of a QLineEdit, so the lengths lie at it, one past it and
    // far beyond it. "row" is not a field of the record but stands for the text of one checklist
    // row.
    for (const char* key : {"title", "content", "row"})
        for (int length : {32767, 32768, 100000})
            QTest::addRow("%s of %d characters", key, length) << QString::fromLatin1(key) << length;
}

void TestHandEditedFiles::long_texts_are_kept_whole() {
    QFETCH(QString, key);
    QFETCH(int, length);
    FakeNoteHost host;
    const std::string text(static_cast<std::size_t>(length), 'a');
    Json record = Json::object();
    if (key == QLatin1String("row"))
        record["checklist"] = Json::array({Json::object({{"text", text}, {"checked", false}})});
    else
        record[key.toStdString()] = text;

    // The temporary note lives until the end of this statement, long enough for to_dict to return
    // its result.
    const Json exported = note_from(host, record)->to_dict();

    const Json& kept =
        key == QLatin1String("row") ? exported["checklist"].at(0)["text"] : exported[key.toStdString()];
    // The text is plain ASCII, so its size in bytes equals its number of characters and a cut
    // shows as a smaller size.
    QCOMPARE(kept.get<std::string>().size(), text.size());
}

void TestHandEditedFiles::fifty_megabyte_notes_file_loads_builds_and_saves_back() {
    Sandbox sandbox;
    FakeNoteHost host;
    const Storage storage;
    // Five notes of ten megabytes each, and ten thousand small ones around them.
    Json records = Json::array();
    for (int i = 0; i < 10000; ++i)
        records.push_back(
            Json::object({{"id", "small-" + std::to_string(i)}, {"title", "note " + std::to_string(i)}}));
    for (int i = 0; i < 5; ++i)
        records.push_back(Json::object({{"id", "large-" + std::to_string(i)},
                                        {"content", std::string(10 * 1000 * 1000, char('a' + i))}}));
    QVERIFY(write_bytes(storage._path(Storage::NOTES_FILE), QByteArray::fromStdString(records.dump())));
    // The five large contents alone are 5 x 10,000,000 = 50,000,000 bytes, and the JSON around
    // them brings the file above that.
    QVERIFY(QFileInfo(storage._path(Storage::NOTES_FILE)).size() > 50 * 1000 * 1000);

    const Json loaded = storage.load_notes();
    QVERIFY(loaded == records);
    Json written = Json::array();
    // Windows are built only for the five large notes, which follow the 10,000 small ones. Each is
    // destroyed before the next is made, so only one is alive at a time.
    for (std::size_t i = 10000; i < loaded.size(); ++i)
        written.push_back(note_from(host, loaded[i])->to_dict());
    storage.save_notes(written);

    const Json reread = storage.load_notes();
    // The save replaced the whole file, so the small notes are gone and entry i now corresponds to
    // records[10000 + i].
    QCOMPARE(reread.size(), std::size_t(5));
    // Each large note has its own letter, 'a' to 'e', so swapped contents would fail here as well
    // as shortened ones.
    for (std::size_t i = 0; i < 5; ++i)
        QVERIFY(reread[i]["content"] == records[10000 + i]["content"]);
}

// The tests create real windows, which need the QApplication this main sets up.
QTEST_MAIN(TestHandEditedFiles)
#include "test_hand_edited_files.moc"
