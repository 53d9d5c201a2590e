#pragma once

// Every way a hand edit or a torn copy can leave the notes file or the settings file unreadable,
// as one table for both, and what reading such a file must do: give the empty value, move the
// file aside whole under a dated name, and say so in one line, once.

#include "file_helpers.h"
#include "sandbox.h"
#include "support/stdout_capture.h"

#include "storage/json.h"
#include "storage/storage.h"

#include <QByteArray>
#include <QFileInfo>
#include <QRegularExpression>
#include <QString>
#include <QTest>

// Rows of the column "content" for `file` (Storage::NOTES_FILE or Storage::SETTINGS_FILE). The
// damage is the same for both; each is done to a document of the shape the file should have,
// so that the damage alone makes it unreadable.
inline void add_unreadable_file_rows(const QString& file) {
    const bool notes = file == Storage::NOTES_FILE;
    // `open` and `close` wrap one string value in the file's own shape.
    const QByteArray open = notes ? "[{\"title\": \"" : "{\"sync_path\": \"";
    const QByteArray close = notes ? "\"}]" : "\"}";
    const QByteArray whole = open + "Notes" + close;
    const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("truncated") << open + "half";
    QTest::newRow("missing last bracket") << whole.chopped(1);
    QTest::newRow("Latin-1 inside a string") << open + "Gr\xfc\xdf\x65" + close;
    QTest::newRow("invalid UTF-8 inside a string") << open + "a\xff\xfe" + close;
    QTest::newRow("overlong UTF-8") << open + "\xc0\xaf" + close;
    QTest::newRow("not UTF-8 outside strings") << QByteArray(notes ? "[\xff]" : "{\xff}");
    QTest::newRow("byte-order mark") << "\xef\xbb\xbf" + whole;
    QTest::newRow("comment") << whole + " // mine";
    QTest::newRow("trailing text") << whole + " x";
    QTest::newRow("two documents") << whole + " " + whole;
    QTest::newRow("NUL bytes") << whole.left(2) + QByteArray(2, '\0') + whole.mid(2);
    QTest::newRow("number beyond a double") << QByteArray(notes ? "[1e400]" : "{\"sync_interval\": 1e400}");
    QTest::newRow("nested too deep") << (notes ? deep : "{\"a\": " + deep + "}");
    if (notes) {
        QTest::newRow("object") << QByteArray(R"({"title": "not in a list"})");
        QTest::newRow("string") << QByteArray(R"("notes")");
        QTest::newRow("number") << QByteArray("42");
        QTest::newRow("true") << QByteArray("true");
        QTest::newRow("null") << QByteArray("null");
    } else {
        // The notes file reads it as U+FFFD and keeps a copy; the settings file, read afresh
        // at every look, has no copy to keep.
        QTest::newRow("lone surrogate escape") << open + "\\ud800" + close;
        QTest::newRow("array") << QByteArray(R"([{"sync_interval": 60}])");
        QTest::newRow("string") << QByteArray(R"("settings")");
        QTest::newRow("null") << QByteArray("null");
    }
}

// Puts `content` in `file`, reads it twice with `read` and checks that both reads give `empty`,
// that the file was moved aside whole under a dated name, and that only the first read said so.
template <typename Read>
void verify_set_aside_once(const Sandbox& sandbox, const QString& file, const QByteArray& content, Read read,
                           const Json& empty) {
    const QString path = sandbox.data_file(file);
    QVERIFY(write_bytes(path, content));

    StdoutCapture first_capture(sandbox.capture_file());
    const Json first = read();
    const QStringList first_lines = first_capture.lines();
    StdoutCapture second_capture(sandbox.capture_file());
    const Json second = read();
    const QStringList second_lines = second_capture.lines();

    const QByteArray expected = QByteArray::fromStdString(empty.dump());
    QCOMPARE(QByteArray::fromStdString(first.dump()), expected);
    QCOMPARE(QByteArray::fromStdString(second.dump()), expected);
    QVERIFY(!QFileInfo::exists(path));
    const QStringList set_aside =
        entries(sandbox.data_folder()).filter(file + QStringLiteral(".unreadable-"));
    QCOMPARE(set_aside.size(), 1);
    const QRegularExpression dated(
        QStringLiteral("^%1\\.unreadable-\\d{8}-\\d{6}$").arg(QRegularExpression::escape(file)));
    QVERIFY2(dated.match(set_aside.first()).hasMatch(), qPrintable(set_aside.first()));
    QCOMPARE(read_bytes(sandbox.data_file(set_aside.first())), content);
    QCOMPARE(first_lines.size(), 1);
    QVERIFY2(first_lines.first().startsWith(QStringLiteral("[Storage] Could not read ")),
             qPrintable(first_lines.first()));
    QVERIFY2(first_lines.first().contains(set_aside.first()), qPrintable(first_lines.first()));
    QCOMPARE(second_lines, QStringList());
}
