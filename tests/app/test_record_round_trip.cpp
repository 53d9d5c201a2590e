// A note record read from a file and saved again keeps every value the user's file held, in
// the very form it was written: a whole number stays whole, an empty or null id stays as it
// was. Only a colour that is not exactly "#" and six hex digits is replaced.
#include "app/wispen_app.h"
#include "app_test_support.h"
#include "dialogs/new_note_dialog.h"
#include "note_window/note_window.h"

#include <QSlider>
#include <QTextEdit>

namespace {

const char* const BASE_RECORD = R"({
    "id": "6f1c2d3e-4a5b-4c6d-8e7f-000000000001",
    "x": 300,
    "y": 200,
    "w": 280,
    "h": 320,
    "color": "#1a3d6e",
    "opacity": 0.55,
    "title": "Einkauf",
    "content": "Milch",
    "mode": "text",
    "checklist": [],
    "created": "2024-03-01T08:00:00.250000",
    "visible": true,
    "reminder": null,
    "reminder_fired": false
})";

using Fields = QList<std::pair<QByteArray, QByteArray>>;

// Each field of the base record as the file writes it, in the order it is written.
Fields base_fields() {
    return {{"id", "\"6f1c2d3e-4a5b-4c6d-8e7f-000000000001\""},
            {"x", "300"},
            {"y", "200"},
            {"w", "280"},
            {"h", "320"},
            {"color", "\"#1a3d6e\""},
            {"opacity", "0.55"},
            {"title", "\"Einkauf\""},
            {"content", "\"Milch\""},
            {"mode", "\"text\""},
            {"checklist", "[]"},
            {"created", "\"2024-03-01T08:00:00.250000\""},
            {"visible", "true"},
            {"reminder", "null"},
            {"reminder_fired", "false"}};
}

// The fields of the one record in a written notes file, each with the bytes after its key.
Fields written_fields(const QByteArray& file) {
    Fields fields;
    const QByteArray member_indent(4, ' ');
    for (QByteArray line : file.split('\n')) {
        if (!line.startsWith(member_indent + '"'))
            continue;
        if (line.endsWith(','))
            line.chop(1);
        const qsizetype separator = line.indexOf("\": ");
        fields.append({line.mid(5, separator - 5), line.mid(separator + 3)});
    }
    return fields;
}

// What a user's data folder holds before the start, so that the record is loaded from the
// notes file, or, with no notes file, restored from the sync copy.
void place_record(const AppDataDir& data, const QString& source, const Json& record) {
    if (source == QLatin1String("notes file")) {
        QVERIFY(write_json(data.notes_file(), Json::array({record})));
        return;
    }
    QVERIFY(write_json(data.settings_file(), Json{{"sync_path", data.sync_dir().toStdString()}}));
    QVERIFY(write_json(data.sync_file(), Json::array({record})));
}

} // namespace

class TestRecordRoundTrip : public QObject {
    Q_OBJECT

private slots:
    void stored_fields_are_written_back_data();
    void stored_fields_are_written_back();
    void opacity_from_the_dialog_is_written_as_a_real_data();
    void opacity_from_the_dialog_is_written_as_a_real();
};

void TestRecordRoundTrip::stored_fields_are_written_back_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<bool>("shows_text");

    struct Case {
        const char* name;
        const char* field;
        const char* stored;
        const char* written;
        bool shows_text;
    };
    const Case cases[] = {
        {"opacity whole 1", "opacity", "1", "1", true},
        {"opacity whole 0", "opacity", "0", "0", true},
        {"opacity real 1.0", "opacity", "1.0", "1.0", true},
        {"opacity real 0.55", "opacity", "0.55", "0.55", true},
        {"opacity beyond 1", "opacity", "1.5", "1.5", true},
        {"opacity null", "opacity", "null", "null", true},
        {"id empty", "id", R"("")", R"("")", true},
        {"id null", "id", "null", "null", true},
        {"id not a UUID", "id", R"("mine")", R"("mine")", true},
        {"created empty", "created", R"("")", R"("")", true},
        {"created null", "created", "null", "null", true},
        {"mode checklist", "mode", R"("checklist")", R"("checklist")", false},
        {"mode null", "mode", "null", "null", false},
        {"mode unknown", "mode", R"("weird")", R"("weird")", false},
        {"mode upper-case TEXT", "mode", R"("TEXT")", R"("TEXT")", false},
        {"colour upper case", "color", R"("#AABBCC")", R"("#aabbcc")", true},
        {"colour mixed case", "color", R"("#aAbBcC")", R"("#aabbcc")", true},
        {"colour short form", "color", R"("#abc")", R"("#3d2e6e")", true},
        {"colour name", "color", R"("red")", R"("#3d2e6e")", true},
        {"colour with a trailing line feed", "color", R"("#aabbcc\n")", R"("#3d2e6e")", true},
        {"colour with a leading line feed", "color", R"("\n#aabbcc")", R"("#3d2e6e")", true},
        {"colour with a trailing space", "color", R"("#aabbcc ")", R"("#3d2e6e")", true},
        {"colour with eight digits", "color", R"("#aabbccdd")", R"("#3d2e6e")", true},
        {"colour without its #", "color", R"("aabbcc")", R"("#3d2e6e")", true},
        {"colour empty", "color", R"("")", R"("#3d2e6e")", true},
        {"colour null", "color", "null", R"("#3d2e6e")", true},
        // U+FEFF opens a text as its own first character, not as a byte-order mark.
        {"title opening with U+FEFF", "title", R"("\ufeffEinkauf")", "\"\xEF\xBB\xBF" "Einkauf\"", true},
        {"content opening with U+FEFF", "content", R"("\ufeffMilch")", "\"\xEF\xBB\xBF" "Milch\"", true},
        {"reminder opening with U+FEFF", "reminder", R"("\ufeff2030-01-01 10:00:00")",
         "\"\xEF\xBB\xBF" "2030-01-01 10:00:00\"", true},
        {"mode opening with U+FEFF", "mode", R"("\ufefftext")", "\"\xEF\xBB\xBF" "text\"", false},
        // The editor shows these as spaces and line breaks; the file keeps them as they were.
        {"content with a no-break space", "content", R"("5\u00a0\u20ac")", "\"5\xC2\xA0\xE2\x82\xAC\"", true},
        {"content with a line separator", "content", R"("a\u2028b")", "\"a\xE2\x80\xA8" "b\"", true},
        {"content with a paragraph separator", "content", R"("a\u2029b")", "\"a\xE2\x80\xA9" "b\"", true},
        {"content with Windows line ends", "content", R"("a\r\nb\r\n")", R"("a\r\nb\r\n")", true},
    };
    for (const char* source : {"notes file", "sync copy"}) {
        for (const Case& row : cases)
            QTest::addRow("%s: %s", source, row.name)
                << QString::fromLatin1(source) << QByteArray(row.field) << QByteArray(row.stored)
                << QByteArray(row.written) << row.shows_text;
    }
}

void TestRecordRoundTrip::stored_fields_are_written_back() {
    QFETCH(QString, source);
    QFETCH(QByteArray, field);
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, written);
    QFETCH(bool, shows_text);
    AppDataDir data;
    Json record = Json::parse(BASE_RECORD);
    record[field.toStdString()] = Json::parse(stored.toStdString());
    place_record(data, source, record);

    WispenApp app;
    app.tray_message = [](const QString&, const QString&, int) {};
    QCOMPARE(app.notes.size(), 1);
    app._do_save();

    Fields expected = base_fields();
    for (auto& [key, value] : expected) {
        if (key == field)
            value = written;
    }
    const QByteArray file = read_bytes(data.notes_file());
    QCOMPARE(written_fields(file), expected);
    // The note paints the colour it writes, and shows the content its mode names.
    const NoteWindow* note = app.notes.first();
    QCOMPARE(QByteArray("\"" + note->bg_color.name().toLatin1() + "\""), expected.at(5).second);
    QCOMPARE(note->_text && note->_text->isVisibleTo(note), shows_text);
    QCOMPARE(note->_cl_container && note->_cl_container->isVisibleTo(note), !shows_text);
}

void TestRecordRoundTrip::opacity_from_the_dialog_is_written_as_a_real_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("slider to its end") << int(Qt::Key_End) << QByteArray("1.0");
    QTest::newRow("slider to its start") << int(Qt::Key_Home) << QByteArray("0.2");
}

void TestRecordRoundTrip::opacity_from_the_dialog_is_written_as_a_real() {
    QFETCH(int, key);
    QFETCH(QByteArray, written);
    AppDataDir data;
    WispenApp app;
    answer_dialogs(QDialog::Accepted, [key](QDialog& dialog) {
        auto* slider = dialog.findChild<QSlider*>(QStringLiteral("op_slider"));
        QVERIFY(slider);
        QTest::keyClick(slider, Qt::Key(key));
    });

    app.new_note_dialog();
    QCOMPARE(app.notes.size(), 1);
    app._do_save();

    const Fields fields = written_fields(read_bytes(data.notes_file()));
    QCOMPARE(fields.size(), 15);
    QCOMPARE(fields.at(6), (std::pair<QByteArray, QByteArray>("opacity", written)));
}

QTEST_MAIN(TestRecordRoundTrip)
#include "test_record_round_trip.moc"
