/*
 * Pins down, byte for byte, how a JSON value is written as text in the two forms AsciiOnly and
 * Utf8, and which values count as true. Most tests come in pairs: a method ending in _data fills a
 * table of named rows, and Qt Test then runs the method of the same name once per row, where
 * QFETCH picks up the columns. Expected texts are spelled out by hand where the exact form
 * matters. Two tests instead compare results with each other: an array joined from its elements
 * against the whole array, and a value against what its own text parses to.
 */
#include "storage/json_layout.h"

#include <QTest>

#include <cmath>
#include <limits>

// Qt Test finds the tests through the private slots, so a table belongs to a test only by its name
// plus _data. The names given to QFETCH must match the column names as strings; a mismatch shows
// up only when the test runs.
class TestJsonLayout : public QObject {
    Q_OBJECT

private slots:
    void real_numbers_data();
    void real_numbers();
    void not_a_number_is_written_as_null();
    void string_characters_data();
    void string_characters();
    void invalid_utf8_is_replaced_not_dropped_data();
    void invalid_utf8_is_replaced_not_dropped();
    void whole_numbers_data();
    void whole_numbers();
    void empty_containers();
    void nested_layout();
    void array_from_laid_out_elements_data();
    void array_from_laid_out_elements();
    void written_text_reads_back_to_the_same_value();
    void counts_as_true_data();
    void counts_as_true();
};

// The rows mark where plain notation gives way to an exponent. On the large side 1e15, with
// sixteen digits before the point, is written out, while 1e16 becomes 1e+16. On the small side
// 0.0001 is written out, while 0.00001 becomes 1e-05. The exponent carries a sign and at least two
// digits.
void TestJsonLayout::real_numbers_data() {
    QTest::addColumn<double>("number");
    QTest::addColumn<QByteArray>("text");
    // A real without a fraction keeps ".0"; written as "1" it would read back as a whole number.
    QTest::newRow("whole one") << 1.0 << QByteArray("1.0");
    QTest::newRow("whole interval") << 21.0 << QByteArray("21.0");
    QTest::newRow("zero") << 0.0 << QByteArray("0.0");
    // -0.0 and 0.0 compare equal as numbers, so only the text can show that the sign was kept.
    QTest::newRow("negative zero") << -0.0 << QByteArray("-0.0");
    QTest::newRow("opacity") << 0.92 << QByteArray("0.92");
    // The sum is a different double from 0.3, and it takes seventeen significant digits to read
    // back the same one. The row for 0.92 shows that no digits are added where fewer are enough.
    QTest::newRow("sum with rounding") << 0.1 + 0.2 << QByteArray("0.30000000000000004");
    QTest::newRow("negative half") << -0.5 << QByteArray("-0.5");
    QTest::newRow("fraction with integer part") << 123456789.125 << QByteArray("123456789.125");
    QTest::newRow("sixteen digits before the point") << 1e15 << QByteArray("1000000000000000.0");
    QTest::newRow("sixteen significant digits") << 1234567890123456.0 << QByteArray("1234567890123456.0");
    QTest::newRow("seventeen digits before the point") << 1e16 << QByteArray("1e+16");
    QTest::newRow("large with fraction digits") << 1.5e17 << QByteArray("1.5e+17");
    QTest::newRow("ten thousandth") << 0.0001 << QByteArray("0.0001");
    QTest::newRow("hundred thousandth") << 0.00001 << QByteArray("1e-05");
    QTest::newRow("small with digits") << -1.5e-7 << QByteArray("-1.5e-07");
    QTest::newRow("three digit exponent") << 1e100 << QByteArray("1e+100");
    QTest::newRow("largest") << std::numeric_limits<double>::max() << QByteArray("1.7976931348623157e+308");
    // One digit is enough here: the value is about 4.94e-324, and 5e-324 reads back to it because
    // no other double is nearer.
    QTest::newRow("smallest subnormal") << std::numeric_limits<double>::denorm_min() << QByteArray("5e-324");
}

void TestJsonLayout::real_numbers() {
    QFETCH(double, number);
    QFETCH(QByteArray, text);
    QCOMPARE(json_layout(Json(number), TextForm::Utf8), text);
}

// JSON has no spelling for these three values. Each becomes null in its own place, so the array
// keeps its length, but the text no longer reads back to the same numbers.
void TestJsonLayout::not_a_number_is_written_as_null() {
    Json values = Json::array(
        {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()});
    QCOMPARE(json_layout(values, TextForm::AsciiOnly), QByteArray("[\n  null,\n  null,\n  null\n]"));
}

void TestJsonLayout::string_characters_data() {
    QTest::addColumn<QByteArray>("utf8");
    QTest::addColumn<QByteArray>("ascii_only");
    QTest::addColumn<QByteArray>("raw_utf8");
    QTest::newRow("plain") << QByteArray("Plan B") << QByteArray(R"("Plan B")") << QByteArray(R"("Plan B")");
    QTest::newRow("quote") << QByteArray("say \"hi\"") << QByteArray(R"("say \"hi\"")")
                           << QByteArray(R"("say \"hi\"")");
    QTest::newRow("backslash") << QByteArray("C:\\notes") << QByteArray(R"("C:\\notes")")
                               << QByteArray(R"("C:\\notes")");
    QTest::newRow("solidus stays") << QByteArray("a/b") << QByteArray(R"("a/b")") << QByteArray(R"("a/b")");
    QTest::newRow("short escapes") << QByteArray("\n\r\t\b\f") << QByteArray(R"("\n\r\t\b\f")")
                                   << QByteArray(R"("\n\r\t\b\f")");
    QTest::newRow("other control characters")
        << QByteArray("\x01\x1f", 2) << QByteArray(R"("\u0001\u001f")") << QByteArray(R"("\u0001\u001f")");
    // The length must be given: without it QByteArray stops at the zero byte and the row would
    // test just "a".
    QTest::newRow("nul") << QByteArray("a\0b", 3) << QByteArray(R"("a\u0000b")")
                         << QByteArray(R"("a\u0000b")");
    QTest::newRow("delete") << QByteArray("\x7f") << QByteArray(R"("\u007f")") << QByteArray("\"\x7f\"");
    QTest::newRow("e acute") << QByteArray("caf\xc3\xa9") << QByteArray(R"("caf\u00e9")")
                             << QByteArray("\"caf\xc3\xa9\"");
    QTest::newRow("lower-case hex digits")
        << QByteArray("\xe2\x82\xac") << QByteArray(R"("\u20ac")") << QByteArray("\"\xe2\x82\xac\"");
    // Beyond U+FFFF one escape is too short, so two are written. For U+1F600, taking off 0x10000
    // leaves 0xF600; its upper ten bits, 0x3D, give d83d and its lower ten, 0x200, give de00.
    QTest::newRow("emoji as surrogate pair")
        << QByteArray("\xf0\x9f\x98\x80") << QByteArray(R"("\ud83d\ude00")")
        << QByteArray("\"\xf0\x9f\x98\x80\"");
    QTest::newRow("last code point") << QByteArray("\xf4\x8f\xbf\xbf") << QByteArray(R"("\udbff\udfff")")
                                     << QByteArray("\"\xf4\x8f\xbf\xbf\"");
}

void TestJsonLayout::string_characters() {
    QFETCH(QByteArray, utf8);
    QFETCH(QByteArray, ascii_only);
    QFETCH(QByteArray, raw_utf8);
    // The string goes in as a value and is not parsed, so backslashes and quotes in the row are
    // plain characters. toStdString() keeps the full length, zero bytes included.
    const Json value = utf8.toStdString();
    QCOMPARE(json_layout(value, TextForm::AsciiOnly), ascii_only);
    QCOMPARE(json_layout(value, TextForm::Utf8), raw_utf8);
}

// In these rows every byte of a broken sequence turns into its own U+FFFD: the cut-off e2 82 gives
// two, the encoded surrogate ed a0 80 gives three, f4 90 80 80 gives four. Valid characters around
// them stay.
void TestJsonLayout::invalid_utf8_is_replaced_not_dropped_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("ascii_only");
    QTest::newRow("stray continuation byte") << QByteArray("a\x80z") << QByteArray(R"("a\ufffdz")");
    QTest::newRow("invalid lead byte") << QByteArray("a\xffz") << QByteArray(R"("a\ufffdz")");
    QTest::newRow("truncated sequence at the end")
        << QByteArray("a\xe2\x82") << QByteArray(R"("a\ufffd\ufffd")");
    QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << QByteArray(R"("\ufffd\ufffd")");
    QTest::newRow("encoded surrogate")
        << QByteArray("\xed\xa0\x80!") << QByteArray(R"("\ufffd\ufffd\ufffd!")");
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xf4\x90\x80\x80")
                                     << QByteArray(R"("\ufffd\ufffd\ufffd\ufffd")");
}

void TestJsonLayout::invalid_utf8_is_replaced_not_dropped() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, ascii_only);
    const Json value = bytes.toStdString();
    QCOMPARE(json_layout(value, TextForm::AsciiOnly), ascii_only);
    const QByteArray raw = json_layout(value, TextForm::Utf8);
    QCOMPARE(raw, QByteArray(ascii_only).replace("\\ufffd", "\xef\xbf\xbd"));
}

// Numbers are given as document text so that the parser decides between whole and real, as it
// would for a file.
void TestJsonLayout::whole_numbers_data() {
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("one") << QByteArray("1") << QByteArray("1");
    QTest::newRow("negative") << QByteArray("-120") << QByteArray("-120");
    QTest::newRow("smallest 64-bit") << QByteArray("-9223372036854775808")
                                     << QByteArray("-9223372036854775808");
    // Going through a double would round this to 18446744073709551616, so whole numbers have to be
    // written from their integer value.
    QTest::newRow("largest unsigned 64-bit")
        << QByteArray("18446744073709551615") << QByteArray("18446744073709551615");
    QTest::newRow("real with point stays real") << QByteArray("1.0") << QByteArray("1.0");
    // The spelling is not kept, but the kind is: an exponent makes the number real, hence 100.0
    // and not 100.
    QTest::newRow("real written with exponent") << QByteArray("1e2") << QByteArray("100.0");
}

void TestJsonLayout::whole_numbers() {
    QFETCH(QByteArray, document);
    QFETCH(QByteArray, text);
    QCOMPARE(json_layout(Json::parse(document.toStdString()), TextForm::Utf8), text);
}

// An empty list or object stays closed up as [] or {}, on its own and as a member, with no line
// break between the brackets.
void TestJsonLayout::empty_containers() {
    Json value = Json::object();
    value["list"] = Json::array();
    value["object"] = Json::object();
    QCOMPARE(json_layout(Json::array(), TextForm::Utf8), QByteArray("[]"));
    QCOMPARE(json_layout(Json::object(), TextForm::AsciiOnly), QByteArray("{}"));
    QCOMPARE(json_layout(value, TextForm::Utf8), QByteArray("{\n  \"list\": [],\n  \"object\": {}\n}"));
}

// Each level indents by two spaces and no line break follows the last bracket. "zeta" is set
// before "alpha" and must come out first, so keys are written in insertion order, not sorted.
void TestJsonLayout::nested_layout() {
    Json item = Json::object();
    item["text"] = "milk";
    item["checked"] = true;
    Json record = Json::object();
    record["zeta"] = 1;
    record["alpha"] = Json::array({item, Json::array({nullptr, false})});
    const QByteArray expected = "[\n"
                                "  {\n"
                                "    \"zeta\": 1,\n"
                                "    \"alpha\": [\n"
                                "      {\n"
                                "        \"text\": \"milk\",\n"
                                "        \"checked\": true\n"
                                "      },\n"
                                "      [\n"
                                "        null,\n"
                                "        false\n"
                                "      ]\n"
                                "    ]\n"
                                "  }\n"
                                "]";
    QCOMPARE(json_layout(Json::array({record}), TextForm::Utf8), expected);
}

void TestJsonLayout::array_from_laid_out_elements_data() {
    QTest::addColumn<QByteArray>("array");
    // With nothing to join, the result must still be [] without a line break.
    QTest::newRow("no elements") << QByteArray("[]");
    QTest::newRow("one empty object") << QByteArray("[{}]");
    QTest::newRow("scalars") << QByteArray(R"([1, 0.55, -0.0, null, true, "a\nb"])");
    QTest::newRow("records with nested lists") << QByteArray(
        R"([{"title": "Заметка 🎉", "checklist": [{"text": "x", "checked": false}], "opacity": 1},)"
        R"( {"checklist": [], "reminder": null, "nested": [[], [{}], [[1]]]}])");
}

// Each element laid out on its own and joined gives the same bytes as the whole array.
void TestJsonLayout::array_from_laid_out_elements() {
    QFETCH(QByteArray, array);
    const Json value = Json::parse(array.toStdString());
    QList<QByteArray> elements;
    // json_array_layout() gets finished bytes and no values, so order and indentation must already
    // fit when the pieces are joined.
    for (const Json& element : value)
        elements.append(json_element_layout(element, TextForm::Utf8));
    QCOMPARE(json_array_layout(elements), json_layout(value, TextForm::Utf8));
}

// Equality does not see everything: -0.0 equals 0.0, so a lost sign would pass here and is caught
// by real_numbers() instead.
void TestJsonLayout::written_text_reads_back_to_the_same_value() {
    const Json value =
        Json::parse(R"({"b": [1, 2.5, -0.0, 1e300, "\u00e9\ud83d\ude00\u0000\"\\"], "a": {"x": null}})");
    QVERIFY(Json::parse(json_layout(value, TextForm::AsciiOnly).toStdString()) == value);
    QVERIFY(Json::parse(json_layout(value, TextForm::Utf8).toStdString()) == value);
}

// False, null, any zero and empty text, lists or objects count as false. Contents are not looked
// into: the text "false", [false] and {"a": 0} are not empty and so count as true.
void TestJsonLayout::counts_as_true_data() {
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<bool>("expected");
    QTest::newRow("false") << QByteArray("false") << false;
    QTest::newRow("true") << QByteArray("true") << true;
    QTest::newRow("null") << QByteArray("null") << false;
    QTest::newRow("zero") << QByteArray("0") << false;
    QTest::newRow("real zero") << QByteArray("0.0") << false;
    QTest::newRow("negative zero") << QByteArray("-0.0") << false;
    QTest::newRow("negative number") << QByteArray("-1") << true;
    QTest::newRow("large unsigned") << QByteArray("18446744073709551615") << true;
    // Guards against cutting the number down to a whole one first, which would make it 0.
    QTest::newRow("small real") << QByteArray("0.001") << true;
    QTest::newRow("empty text") << QByteArray("\"\"") << false;
    QTest::newRow("text false") << QByteArray("\"false\"") << true;
    QTest::newRow("space") << QByteArray("\" \"") << true;
    QTest::newRow("empty list") << QByteArray("[]") << false;
    QTest::newRow("list of false") << QByteArray("[false]") << true;
    QTest::newRow("empty object") << QByteArray("{}") << false;
    QTest::newRow("object") << QByteArray("{\"a\": 0}") << true;
}

void TestJsonLayout::counts_as_true() {
    QFETCH(QByteArray, document);
    QFETCH(bool, expected);
    // The leading :: is needed, as inside the class the plain name means the test slot, which
    // takes no arguments.
    QCOMPARE(::counts_as_true(Json::parse(document.toStdString())), expected);
}

QTEST_GUILESS_MAIN(TestJsonLayout)
#include "test_json_layout.moc"
