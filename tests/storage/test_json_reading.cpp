/*
 * Checks what comes out of reading JSON, from bytes in memory through parse_json_document() and
 * from a path through read_json_file(). Both give a JsonRead, whose outcome tells Parsed, Missing
 * and Unreadable apart and whose problem says in words why something was refused. The tables cover
 * accepted documents, refused ones, whole numbers too long for 64 bits and escapes of half a
 * character. The file tests each work in a temporary folder of their own, so they share no state
 * and can run in any order.
 */
#include "file_helpers.h"

#include "storage/json_layout.h"
#include "storage/json_reading.h"

#include <QTemporaryDir>
#include <QTest>

class TestJsonReading : public QObject {
    Q_OBJECT

private slots:
    void documents_data();
    void documents();
    void refused_bytes_data();
    void refused_bytes();
    void long_whole_numbers_are_written_back_as_read_data();
    void long_whole_numbers_are_written_back_as_read();
    void lone_surrogate_halves_read_as_replacement_data();
    void lone_surrogate_halves_read_as_replacement();
    void missing_file_is_not_unreadable();
    void folder_is_unreadable();
    void file_is_read_whole();
};

// The second column is the value dumped without white space. Comparing text rather than values
// makes key order count.
void TestJsonReading::documents_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("compact");
    QTest::newRow("object keeps key order")
        << QByteArray(R"({"b": 1, "a": 2})") << QByteArray(R"({"b":1,"a":2})");
    // The key keeps the place of its first appearance and takes the value of its last, so "a"
    // stays in front of "b" but holds 3.
    QTest::newRow("later duplicate wins in place")
        << QByteArray(R"({"a": 1, "b": 2, "a": 3})") << QByteArray(R"({"a":3,"b":2})");
    QTest::newRow("surrounding white space") << QByteArray(" \r\n\t[1]\n") << QByteArray("[1]");
    QTest::newRow("escaped surrogate pair")
        << QByteArray(R"(["\ud83d\ude00"])") << QByteArray("[\"\xf0\x9f\x98\x80\"]");
    QTest::newRow("raw UTF-8") << QByteArray("[\"caf\xc3\xa9\"]") << QByteArray("[\"caf\xc3\xa9\"]");
    QTest::newRow("scalar") << QByteArray("null") << QByteArray("null");
    // 512 levels is the deepest nesting accepted; refused_bytes_data() has the first depth
    // refused, 513.
    QTest::newRow("deep but allowed")
        << QByteArray(512, '[') + QByteArray(512, ']') << QByteArray(512, '[') + QByteArray(512, ']');
}

void TestJsonReading::documents() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, compact);

    const JsonRead read = parse_json_document(bytes);

    QCOMPARE(read.outcome, JsonRead::Outcome::Parsed);
    QCOMPARE(QByteArray::fromStdString(read.value.dump()), compact);
}

// Only the start of the message is fixed, since after "parse error" the parser adds details of its
// own.
void TestJsonReading::refused_bytes_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("problem_start");
    QTest::newRow("byte-order mark") << QByteArray("\xef\xbb\xbf[]")
                                     << QStringLiteral("it begins with a UTF-8 byte-order mark");
    // c3 opens a two-byte sequence, but 28 is a plain "(" and cannot continue it.
    QTest::newRow("invalid UTF-8") << QByteArray("[\"\xc3\x28\"]") << QStringLiteral("it is not valid UTF-8");
    QTest::newRow("encoded surrogate")
        << QByteArray("[\"\xed\xa0\x80\"]") << QStringLiteral("it is not valid UTF-8");
    QTest::newRow("too deep") << QByteArray(513, '[') + QByteArray(513, ']')
                              << QStringLiteral("it is nested more than 512 levels deep");
    // The 600 brackets would break the depth limit if those inside a string were counted. The
    // stray x makes the document invalid anyway, so the message shows which check refused it: the
    // parser, not the depth limit.
    QTest::newRow("brackets in strings do not count") << QByteArray("[\"" + QByteArray(600, '[') + "\"") + "x"
                                                      << QStringLiteral("it is not valid JSON: parse error");
    QTest::newRow("trailing comma") << QByteArray("[1,]")
                                    << QStringLiteral("it is not valid JSON: parse error");
    QTest::newRow("NaN") << QByteArray("[NaN]") << QStringLiteral("it is not valid JSON: parse error");
    QTest::newRow("empty") << QByteArray() << QStringLiteral("it is not valid JSON: parse error");
}

void TestJsonReading::refused_bytes() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, problem_start);

    const JsonRead read = parse_json_document(bytes);

    QCOMPARE(read.outcome, JsonRead::Outcome::Unreadable);
    QVERIFY2(read.problem.startsWith(problem_start), qPrintable(read.problem));
}

// The rows sit on both sides of the 64-bit limits. Read as a double, 18446744073709551616 would be
// written back as 1.8446744073709552e+19, and longer numbers would lose digits for good.
void TestJsonReading::long_whole_numbers_are_written_back_as_read_data() {
    QTest::addColumn<QByteArray>("number");
    QTest::newRow("largest 64-bit whole number") << QByteArray("18446744073709551615");
    QTest::newRow("one beyond 64 bits") << QByteArray("18446744073709551616");
    QTest::newRow("a hundred quintillion") << QByteArray("100000000000000000000");
    QTest::newRow("more digits than a double holds") << QByteArray("123456789012345678901234567890");
    QTest::newRow("smallest 64-bit whole number") << QByteArray("-9223372036854775808");
    QTest::newRow("one below 64 bits") << QByteArray("-9223372036854775809");
    QTest::newRow("negative and long") << QByteArray("-100000000000000000001");
}

void TestJsonReading::long_whole_numbers_are_written_back_as_read() {
    QFETCH(QByteArray, number);
    // The document is built in the exact layout json_layout() writes, so input and output can be
    // compared byte for byte. The number stands once as a member and once in a nested list.
    const QByteArray file = "{\n  \"opacity\": " + number + ",\n  \"later\": [\n    " + number + "\n  ]\n}";

    const JsonRead read = parse_json_document(file);

    QCOMPARE(read.outcome, JsonRead::Outcome::Parsed);
    QCOMPARE(json_layout(read.value, TextForm::AsciiOnly), file);
    QCOMPARE(json_layout(read.value, TextForm::Utf8), file);
}

// A high half (d800 to dbff) directly followed by a low half (dc00 to dfff) makes one character; a
// half without its partner becomes U+FFFD. Hex digits may be in either case, and keys are treated
// like values.
void TestJsonReading::lone_surrogate_halves_read_as_replacement_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("compact");
    QTest::addColumn<bool>("replaced");
    // Kept as a separate string because \xbd written right before a letter such as b would take
    // that letter as a further hex digit.
    const QByteArray fffd = "\xef\xbf\xbd";
    QTest::newRow("high half alone") << QByteArray(R"(["a\ud800b"])") << "[\"a" + fffd + "b\"]" << true;
    QTest::newRow("low half alone") << QByteArray(R"(["\uDC00"])") << "[\"" + fffd + "\"]" << true;
    QTest::newRow("high half before a letter escape")
        << QByteArray(R"(["\ud83d\u0041"])") << "[\"" + fffd + "A\"]" << true;
    QTest::newRow("two high halves") << QByteArray(R"(["\ud83d\ud83d\ude00"])")
                                     << "[\"" + fffd + "\xf0\x9f\x98\x80\"]" << true;
    QTest::newRow("in a key") << QByteArray(R"({"\udfff": 1})") << "{\"" + fffd + "\":1}" << true;
    QTest::newRow("a whole pair") << QByteArray(R"(["\ud83d\ude00"])") << QByteArray("[\"\xf0\x9f\x98\x80\"]")
                                  << false;
    QTest::newRow("an escaped backslash before u")
        << QByteArray(R"(["\\ud800"])") << QByteArray(R"(["\\ud800"])") << false;
    // The escaped quote must not be taken for the end of the string, or the half in the next
    // string would be misjudged.
    QTest::newRow("an escaped quote before it")
        << QByteArray("[\"\\\"\", \"\\ud800\"]") << "[\"\\\"\",\"" + fffd + "\"]" << true;
}

void TestJsonReading::lone_surrogate_halves_read_as_replacement() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, compact);
    QFETCH(bool, replaced);

    const JsonRead read = parse_json_document(bytes, LoneSurrogates::replaced);
    // The same bytes are read again in the default mode, which refuses a lone half. Replacement
    // therefore has to be asked for, and halves_replaced tells the caller that the value differs
    // from the file.
    const JsonRead strict = parse_json_document(bytes);

    QCOMPARE(read.outcome, JsonRead::Outcome::Parsed);
    QCOMPARE(QByteArray::fromStdString(read.value.dump()), compact);
    QCOMPARE(read.halves_replaced, replaced);
    QCOMPARE(strict.outcome, replaced ? JsonRead::Outcome::Unreadable : JsonRead::Outcome::Parsed);
}

// An absent file has an outcome of its own and no problem text, so callers can tell it from a file
// that is there but cannot be used.
void TestJsonReading::missing_file_is_not_unreadable() {
    QTemporaryDir dir;

    const JsonRead read = read_json_file(dir.filePath(QStringLiteral("absent.json")));

    QCOMPARE(read.outcome, JsonRead::Outcome::Missing);
    QVERIFY(read.problem.isEmpty());
}

void TestJsonReading::folder_is_unreadable() {
    QTemporaryDir dir;
    // The folder takes the name a file would have, so the path exists but has no bytes to read.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("notes.json")));

    const JsonRead read = read_json_file(dir.filePath(QStringLiteral("notes.json")));

    QCOMPARE(read.outcome, JsonRead::Outcome::Unreadable);
    QCOMPARE(read.problem, QStringLiteral("it is a folder"));
}

void TestJsonReading::file_is_read_whole() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("wispen.json"));
    // The 2 behind the long string shows that reading went on to the end, and the string's length
    // shows that nothing was lost on the way.
    const QByteArray text = "[\"" + QByteArray(300000, 'n') + "\", 2]";
    QVERIFY(write_bytes(path, text));

    const JsonRead read = read_json_file(path);

    QCOMPARE(read.outcome, JsonRead::Outcome::Parsed);
    // QCOMPARE wants the same type on both sides, hence size_t(2) and not a plain 2.
    QCOMPARE(read.value.size(), size_t(2));
    QCOMPARE(read.value.at(0).get_ref<const std::string&>().size(), size_t(300000));
}

QTEST_GUILESS_MAIN(TestJsonReading)
#include "test_json_reading.moc"
