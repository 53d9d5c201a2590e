// The file of removed notes: every removed record kept as the notes file held it, newest last,
// the newest hundred at most, and an unreadable file never written over. The newest record
// leaves it again without the others changing by a byte.
#include "file_helpers.h"
#include "sandbox.h"
#include "support/stdout_capture.h"

#include "storage/json_layout.h"
#include "storage/storage.h"

#include <QTest>

namespace {

// One record in the layout the file stores, with the number in its id: 7 gives "note-7". The
// accented and Japanese letters and the fraction would show a change of encoding or number format.
QByteArray record_text(int number) {
    Json record = Json::object();
    record["id"] = QStringLiteral("note-%1").arg(number).toStdString();
    record["title"] = "Caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac";
    record["opacity"] = 0.92;
    return json_element_layout(record, TextForm::Utf8);
}

QStringList ids_in(const QString& path) {
    const QByteArray bytes = read_bytes(path);
    // Parsing without exceptions gives a discarded value for broken JSON. That is no array, so it
    // ends in the marker below and shows up in the comparison.
    const Json records = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    QStringList ids;
    if (!records.is_array())
        return {QStringLiteral("<not an array>")};
    // A record without an id is marked, but value() throws on an element that is no object, so
    // this suits only files made up of records.
    for (const Json& record : records)
        ids << QString::fromStdString(record.value("id", std::string("<no id>")));
    return ids;
}

} // namespace

// Storage functions that change the file return an error text, and an empty string means success.
// Most expectations are built with the layout functions the storage code offers, so they are
// compared as bytes.
class TestRemovedFile : public QObject {
    Q_OBJECT

private slots:
    void records_are_appended_as_laid_out();
    void the_newest_hundred_are_kept();
    void an_unreadable_file_is_set_aside_data();
    void an_unreadable_file_is_set_aside();
    void the_newest_record_leaves_and_the_others_stay_data();
    void the_newest_record_leaves_and_the_others_stay();
    void an_unreadable_file_gives_no_record_and_stays_data();
    void an_unreadable_file_gives_no_record_and_stays();
};

void TestRemovedFile::records_are_appended_as_laid_out() {
    Sandbox sandbox;
    Storage storage;

    QCOMPARE(storage.keep_removed_record(record_text(1)), QString());
    QCOMPARE(storage.keep_removed_record(record_text(2)), QString());

    // The second record follows the first: the end of the list is the newest.
    QCOMPARE(read_bytes(sandbox.data_file(Storage::REMOVED_FILE)),
             json_array_layout({record_text(1), record_text(2)}));
}

void TestRemovedFile::the_newest_hundred_are_kept() {
    Sandbox sandbox;
    Storage storage;
    for (int number = 1; number <= 100; ++number)
        QCOMPARE(storage.keep_removed_record(record_text(number)), QString());
    // A hundred records are still within the limit, so the first must not have been dropped yet.
    QCOMPARE(ids_in(sandbox.data_file(Storage::REMOVED_FILE)).first(), QStringLiteral("note-1"));

    QCOMPARE(storage.keep_removed_record(record_text(101)), QString());

    QStringList expected;
    // Number 101 pushes out number 1, which leaves 2 to 101, again a hundred, in their old order.
    for (int number = 2; number <= 101; ++number)
        expected << QStringLiteral("note-%1").arg(number);
    QCOMPARE(ids_in(sandbox.data_file(Storage::REMOVED_FILE)), expected);
}

// Three kinds of unreadable content: cut off inside a string, valid JSON of the wrong type, and a
// valid empty list behind a byte-order mark, which counts as unreadable too.
void TestRemovedFile::an_unreadable_file_is_set_aside_data() {
    QTest::addColumn<QByteArray>("held");
    QTest::newRow("not JSON") << QByteArray("[{\"id\": \"cut off");
    QTest::newRow("an object, not an array") << QByteArray("{\"id\": \"x\"}");
    QTest::newRow("a byte-order mark") << QByteArray("\xef\xbb\xbf[]");
}

void TestRemovedFile::an_unreadable_file_is_set_aside() {
    QFETCH(QByteArray, held);
    Sandbox sandbox;
    Storage storage;
    QVERIFY(write_bytes(sandbox.data_file(Storage::REMOVED_FILE), held));

    StdoutCapture capture;
    QCOMPARE(storage.keep_removed_record(record_text(7)), QString());

    // The new file starts over with only the record being kept; nothing is salvaged from the old
    // one.
    QCOMPARE(read_bytes(sandbox.data_file(Storage::REMOVED_FILE)), json_array_layout({record_text(7)}));
    const QStringList set_aside =
        entries(sandbox.data_folder()).filter(QStringLiteral("removed.json.unreadable-"));
    QCOMPARE(set_aside.size(), 1);
    // The old content lives on unchanged under its new name, and the one line printed has to
    // mention that name.
    QCOMPARE(read_bytes(sandbox.data_file(set_aside.first())), held);
    const QStringList lines = capture.lines();
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().startsWith(QStringLiteral("[Storage] ")), qPrintable(lines.first()));
    QVERIFY2(lines.first().contains(set_aside.first()), qPrintable(lines.first()));
}

void TestRemovedFile::the_newest_record_leaves_and_the_others_stay_data() {
    const QByteArray not_a_note = json_element_layout(Json("not a note"), TextForm::Utf8);
    QTest::addColumn<QList<QByteArray>>("held");
    // The index in held of the record expected to be handed out and then dropped.
    QTest::addColumn<int>("newest");
    QTest::newRow("three records") << QList<QByteArray>{record_text(1), record_text(2), record_text(3)} << 2;
    // The trailing string is passed over, so the newest record is at index 1, and the string must
    // remain in the file.
    QTest::newRow("a value after the newest record that is no note")
        << QList<QByteArray>{record_text(1), record_text(2), not_a_note} << 1;
    // Dropping has to take out one of two equal records, not both.
    QTest::newRow("the same record twice") << QList<QByteArray>{record_text(1), record_text(1)} << 1;
    QTest::newRow("one record") << QList<QByteArray>{record_text(4)} << 0;
}

void TestRemovedFile::the_newest_record_leaves_and_the_others_stay() {
    QFETCH(QList<QByteArray>, held);
    QFETCH(int, newest);
    Sandbox sandbox;
    Storage storage;
    const QString path = sandbox.data_file(Storage::REMOVED_FILE);
    QVERIFY(write_bytes(path, json_array_layout(held)));

    const std::optional<Json> record = storage.newest_removed_record();
    QVERIFY(record);
    // Laid out again, the parsed record gives the bytes it was read from.
    QCOMPARE(json_element_layout(*record, TextForm::Utf8), held.at(newest));
    // Asking for the newest record only reads; it leaves the file when it is dropped.
    QCOMPARE(read_bytes(path), json_array_layout(held));

    // The record itself names what to drop, so the caller hands back what it was given.
    QCOMPARE(storage.drop_removed_record(*record), QString());

    held.removeAt(newest);
    QCOMPARE(read_bytes(path), json_array_layout(held));
    // Neither a temporary file nor a set-aside copy remains.
    QCOMPARE(entries(sandbox.data_folder()), QStringList{Storage::REMOVED_FILE});
}

void TestRemovedFile::an_unreadable_file_gives_no_record_and_stays_data() {
    // The same rows as for keeping a record. Qt Test looks for a _data slot under each test's own
    // name, so this one passes the call on.
    an_unreadable_file_is_set_aside_data();
}

void TestRemovedFile::an_unreadable_file_gives_no_record_and_stays() {
    QFETCH(QByteArray, held);
    Sandbox sandbox;
    Storage storage;
    const QString path = sandbox.data_file(Storage::REMOVED_FILE);
    QVERIFY(write_bytes(path, held));

    StdoutCapture capture;
    const std::optional<Json> record = storage.newest_removed_record();
    // The record given is well formed, so the refusal can only come from the state of the file.
    const QString dropped = storage.drop_removed_record(Json::parse(record_text(1).toStdString()));
    const QStringList lines = capture.lines();

    QVERIFY(!record);
    QVERIFY(!dropped.isEmpty());
    QCOMPARE(read_bytes(path), held);
    // Unlike keep_removed_record, these two calls must not move the file aside: they have nothing
    // to write in its place.
    QCOMPARE(entries(sandbox.data_folder()), QStringList{Storage::REMOVED_FILE});
    // One line for each of the two calls.
    QCOMPARE(lines.size(), 2);
    for (const QString& line : lines)
        QVERIFY2(line.startsWith(QStringLiteral("[Storage] Could not read ")), qPrintable(line));
}

QTEST_GUILESS_MAIN(TestRemovedFile)
#include "test_removed_file.moc"
