/*
 * Checks quoted_literal(), which turns a text into a quoted literal with escapes for what would
 * not show on a line. The data slot fills a table of texts and expected literals, and Qt Test runs
 * the slot without the _data suffix once for each row to compare the two. No state passes between
 * rows, so a row can be added or removed on its own.
 */
#include "reminders/quoted_literal.h"

#include <QTest>

class TestQuotedLiteral : public QObject {
    Q_OBJECT

private slots:
    void quotes_and_escapes_data();
    void quotes_and_escapes();
};

void TestQuotedLiteral::quotes_and_escapes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << "2024-02-30T10:00:00"
                           << "'2024-02-30T10:00:00'";
    QTest::newRow("empty") << ""
                           << "''";
    QTest::newRow("plain space") << "a b"
                                 << "'a b'";
    // A single quote alone switches the outer quotes to double ones, which saves a backslash.
    QTest::newRow("single quote") << "it's"
                                  << R"("it's")";
    QTest::newRow("double quote only") << R"(say "hi")"
                                       << R"('say "hi"')";
    // With both kinds present the outer quotes stay single, and only the single quote is escaped.
    QTest::newRow("single and double quote") << R"(it's "x")"
                                             << R"('it\'s "x"')";
    QTest::newRow("backslash") << R"(a\b)"
                               << R"('a\\b')";
    QTest::newRow("backslash in double quotes") << R"(it's a\b)"
                                                << R"("it's a\\b")";
    QTest::newRow("tab, line feed, carriage return") << "a\tb\nc\rd"
                                                     << R"('a\tb\nc\rd')";
    QTest::newRow("control character") << QStringLiteral("a\u0001b") << R"('a\x01b')";
    QTest::newRow("escape character") << QStringLiteral("\u001b[0m") << R"('\x1b[0m')";
    QTest::newRow("delete") << QStringLiteral("\u007f") << R"('\x7f')";
    QTest::newRow("C1 control") << QStringLiteral("\u0085") << R"('\x85')";
    QTest::newRow("no-break space") << QStringLiteral("10\u00a0am") << R"('10\xa0am')";
    QTest::newRow("zero-width space") << QStringLiteral("a\u200bb") << R"('a\u200bb')";
    QTest::newRow("byte order mark") << QStringLiteral("\ufeffx") << R"('\ufeffx')";
    QTest::newRow("line separator") << QStringLiteral("a\u2028b") << R"('a\u2028b')";
    QTest::newRow("paragraph separator") << QStringLiteral("a\u2029b") << R"('a\u2029b')";
    QTest::newRow("ideographic space") << QStringLiteral("a\u3000b") << R"('a\u3000b')";
    QTest::newRow("private use") << QStringLiteral("\ue000") << R"('\ue000')";
    QTest::newRow("unassigned") << QStringLiteral("\u0378") << R"('\u0378')";
    QTest::newRow("lone surrogate") << QString(QChar(0xd800)) << R"('\ud800')";
    // QString holds this as the pair d83d dd14. It must be read as one code point, or it would
    // come out as two surrogate escapes like the row above.
    QTest::newRow("emoji") << QStringLiteral("bell \U0001F514 now")
                           << QStringLiteral("'bell \U0001F514 now'");
    QTest::newRow("format character beyond 16 bits") << QStringLiteral("\U000E0001") << R"('\U000e0001')";
    QTest::newRow("private use beyond 16 bits") << QStringLiteral("\U000F0000") << R"('\U000f0000')";
    QTest::newRow("letters of other scripts")
        << QStringLiteral("caf\u00e9 \u65e5\u672c") << QStringLiteral("'caf\u00e9 \u65e5\u672c'");
}

void TestQuotedLiteral::quotes_and_escapes() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(quoted_literal(text), expected);
}

QTEST_GUILESS_MAIN(TestQuotedLiteral)
#include "test_quoted_literal.moc"
