#include "file_helpers.h"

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
    void missing_file_is_not_unreadable();
    void folder_is_unreadable();
    void file_is_read_whole();
};

void TestJsonReading::documents_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("compact");
    QTest::newRow("object keeps key order")
        << QByteArray(R"({"b": 1, "a": 2})") << QByteArray(R"({"b":1,"a":2})");
    QTest::newRow("later duplicate wins in place")
        << QByteArray(R"({"a": 1, "b": 2, "a": 3})") << QByteArray(R"({"a":3,"b":2})");
    QTest::newRow("surrounding white space") << QByteArray(" \r\n\t[1]\n") << QByteArray("[1]");
    QTest::newRow("escaped surrogate pair")
        << QByteArray(R"(["\ud83d\ude00"])") << QByteArray("[\"\xf0\x9f\x98\x80\"]");
    QTest::newRow("raw UTF-8") << QByteArray("[\"caf\xc3\xa9\"]") << QByteArray("[\"caf\xc3\xa9\"]");
    QTest::newRow("scalar") << QByteArray("null") << QByteArray("null");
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

void TestJsonReading::refused_bytes_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("problem_start");
    QTest::newRow("byte-order mark") << QByteArray("\xef\xbb\xbf[]")
                                     << QStringLiteral("it begins with a UTF-8 byte-order mark");
    QTest::newRow("invalid UTF-8") << QByteArray("[\"\xc3\x28\"]") << QStringLiteral("it is not valid UTF-8");
    QTest::newRow("encoded surrogate")
        << QByteArray("[\"\xed\xa0\x80\"]") << QStringLiteral("it is not valid UTF-8");
    QTest::newRow("too deep") << QByteArray(513, '[') + QByteArray(513, ']')
                              << QStringLiteral("it is nested more than 512 levels deep");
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

void TestJsonReading::missing_file_is_not_unreadable() {
    QTemporaryDir dir;

    const JsonRead read = read_json_file(dir.filePath(QStringLiteral("absent.json")));

    QCOMPARE(read.outcome, JsonRead::Outcome::Missing);
    QVERIFY(read.problem.isEmpty());
}

void TestJsonReading::folder_is_unreadable() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("notes.json")));

    const JsonRead read = read_json_file(dir.filePath(QStringLiteral("notes.json")));

    QCOMPARE(read.outcome, JsonRead::Outcome::Unreadable);
    QCOMPARE(read.problem, QStringLiteral("it is a folder"));
}

void TestJsonReading::file_is_read_whole() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("wispen.json"));
    const QByteArray text = "[\"" + QByteArray(300000, 'n') + "\", 2]";
    QVERIFY(write_bytes(path, text));

    const JsonRead read = read_json_file(path);

    QCOMPARE(read.outcome, JsonRead::Outcome::Parsed);
    QCOMPARE(read.value.size(), size_t(2));
    QCOMPARE(read.value.at(0).get_ref<const std::string&>().size(), size_t(300000));
}

QTEST_GUILESS_MAIN(TestJsonReading)
#include "test_json_reading.moc"
