// "–" removes a note at once; its record is kept first in removed.json, byte for byte as the
// notes file held it, and a record that cannot be kept never holds the removal back. Ctrl+Z in
// the main window brings the newest one back as it was; Ctrl+Z in a note stays the note's own.
#include "main_window/main_window.h"
#include "app/wispen_app.h"
#include "app_test_support.h"
#include "main_window/note_list_rows.h"
#include "note_window/note_window.h"
#include "support/typing.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

namespace {

QString removed_file(const AppDataDir& data) {
    return QDir(data.data_dir()).filePath(QStringLiteral("removed.json"));
}

void click_delete_on_first_row(WispenApp& app) {
    QTest::mouseClick(rows_of(*app.main_win).first()->findChild<QPushButton*>("delete_btn"), Qt::LeftButton);
}

// The records of removed.json; none when there is no such file yet.
QList<Json> removed_records(const AppDataDir& data) {
    if (!QFileInfo::exists(removed_file(data)))
        return {};
    const Json records = read_json(removed_file(data));
    if (!records.is_array())
        return {Json("removed.json holds no array")};
    return QList<Json>(records.begin(), records.end());
}

// Three notes that differ in every field a record holds: place, size, colour, opacity, mode,
// text beyond ASCII, checklist, creation time, visibility and reminder.
void load_three_notes(WispenApp& app) {
    const Json records = Json::parse(R"([
      {"id": "0b8e5b52-4a43-4c4e-9d0a-7a61c3b0a001", "x": 40, "y": 60, "w": 310, "h": 290,
       "color": "#1f6f5c", "opacity": 0.7, "title": "Einkauf \u65e5\u672c \ud83d\udc1d",
       "content": "Milch\nBrot", "mode": "checklist",
       "checklist": [{"text": "Milch", "checked": true}, {"text": "\u30d1\u30f3", "checked": false}],
       "created": "2024-03-05T14:07:09.123456", "visible": true,
       "reminder": "2031-01-02T03:04:05", "reminder_fired": false},
      {"id": "0b8e5b52-4a43-4c4e-9d0a-7a61c3b0a002", "x": 400, "y": 90, "w": 250, "h": 240,
       "color": "#6e2e3d", "opacity": 1, "title": "hidden one", "content": "only text",
       "mode": "text", "checklist": [], "created": "2023-12-31T23:59:59", "visible": false,
       "reminder": "2020-05-06T07:08:09", "reminder_fired": true},
      {"id": "0b8e5b52-4a43-4c4e-9d0a-7a61c3b0a003", "x": 150, "y": 300, "w": 270, "h": 260,
       "color": "#3d2e6e", "opacity": 0.92, "title": "", "content": "", "mode": "text",
       "checklist": [], "created": "2022-01-01T00:00:00", "visible": true, "reminder": null,
       "reminder_fired": false}
    ])");
    for (const Json& record : records)
        app._create_note(QString::fromStdString(record["color"].get<std::string>()), record["opacity"],
                         &record);
}

QList<Json> records_of(const QList<NoteWindow*>& notes) {
    QList<Json> records;
    for (const NoteWindow* note : notes)
        records.append(note->to_dict());
    return records;
}

QString dump(const QList<Json>& records) {
    Json array = Json::array();
    for (const Json& record : records)
        array.push_back(record);
    return QString::fromStdString(array.dump(1));
}

// The main window has the keyboard, as after a click into it.
bool activate_main_window(WispenApp& app) {
    app.main_win->activateWindow();
    return QTest::qWaitForWindowActive(app.main_win.get());
}

void press_ctrl_z(QWidget* window) {
    QTest::keyClick(window->windowHandle(), Qt::Key_Z, Qt::ControlModifier);
}

} // namespace

class TestRemovedNotes : public QObject {
    Q_OBJECT

private slots:
    void removed_records_equal_what_the_notes_file_held();
    void a_record_that_cannot_be_kept_does_not_stop_the_removal();
    void ctrl_z_brings_back_the_newest_removed_note_data();
    void ctrl_z_brings_back_the_newest_removed_note();
    void a_note_that_is_listed_is_not_brought_back_twice();
    void a_record_is_kept_until_the_notes_file_holds_its_note();
    void ctrl_z_with_nothing_to_bring_back_changes_nothing_data();
    void ctrl_z_with_nothing_to_bring_back_changes_nothing();
    void ctrl_z_in_a_note_stays_with_the_note_data();
    void ctrl_z_in_a_note_stays_with_the_note();
};

void TestRemovedNotes::removed_records_equal_what_the_notes_file_held() {
    AppDataDir data;
    WispenApp app;
    NoteWindow* first = app._create_note(QStringLiteral("#1f6f5c"), 0.7);
    type_text(first->_title, QStringLiteral("Einkauf \u65e5\u672c \U0001F41D"));
    NoteWindow* second = app._create_note();
    QTest::keyClicks(second->_text, QStringLiteral("line one"));
    app._do_save();
    const QByteArray held = read_bytes(data.notes_file());

    click_delete_on_first_row(app);
    click_delete_on_first_row(app);

    QVERIFY(app.notes.isEmpty());
    QCOMPARE(read_bytes(removed_file(data)), held);
}

void TestRemovedNotes::a_record_that_cannot_be_kept_does_not_stop_the_removal() {
    AppDataDir data;
    WispenApp app;
    NoteWindow* note = app._create_note();
    type_text(note->_title, QStringLiteral("doomed"));
    QVERIFY(make_unreplaceable(removed_file(data), "[]"));

    StdoutCapture capture;
    click_delete_on_first_row(app);

    QVERIFY(app.notes.isEmpty());
    QVERIFY(rows_of(*app.main_win).isEmpty());
    const QStringList lines = capture.diagnostic_lines();
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().startsWith(QStringLiteral("[Storage] Failed to keep the removed note: ")),
             qPrintable(lines.first()));
    QCOMPARE(read_bytes(removed_file(data)), QByteArray("[]"));
}

void TestRemovedNotes::ctrl_z_brings_back_the_newest_removed_note_data() {
    QTest::addColumn<QString>("steps");
    QTest::newRow("one removal") << "remove:0 undo";
    QTest::newRow("two removals, back in reverse order") << "remove:0 remove:1 undo undo";
    QTest::newRow("a hidden note comes back hidden") << "remove:1 undo";
    QTest::newRow("closed, edited, then removed") << "close:0 title:2 remove:0 undo";
    QTest::newRow("more presses than removals") << "remove:2 undo undo remove:1 undo";
    QTest::newRow("every note, back in reverse order") << "remove:2 remove:0 remove:0 undo undo undo";
    QTest::newRow("removals between presses") << "remove:0 undo remove:2 remove:0 undo remove:0 undo undo";
}

// Each "remove:i" clicks "–" on row i, "undo" presses Ctrl+Z in the main window; the notes a
// user expects are followed alongside: a removal puts the note's record on a pile, Ctrl+Z takes
// the top one back to the end of the list, exactly as it was.
void TestRemovedNotes::ctrl_z_brings_back_the_newest_removed_note() {
    QFETCH(QString, steps);
    AppDataDir data;
    WispenApp app;
    load_three_notes(app);
    QVERIFY(activate_main_window(app));
    QList<Json> expected = records_of(app.notes);
    QList<Json> removed;

    for (const QString& step : steps.split(QLatin1Char(' '))) {
        const QString verb = step.section(QLatin1Char(':'), 0, 0);
        const int index = step.section(QLatin1Char(':'), 1, 1).toInt();
        if (verb == "remove") {
            removed.append(app.notes.at(index)->to_dict());
            expected.removeAt(index);
            QTest::mouseClick(rows_of(*app.main_win).at(index)->findChild<QPushButton*>("delete_btn"),
                              Qt::LeftButton);
        } else if (verb == "undo") {
            // The window keeps the keyboard after each press, so the next press reaches it too.
            QVERIFY(QTest::qWaitForWindowActive(app.main_win.get()));
            press_ctrl_z(app.main_win.get());
            if (!removed.isEmpty())
                expected.append(removed.takeLast());
        } else if (verb == "close") {
            QTest::mouseClick(app.notes.at(index)->_close_btn, Qt::LeftButton);
            expected[index] = app.notes.at(index)->to_dict();
            QCOMPARE(expected.at(index)["visible"], Json(false));
        } else if (verb == "title") {
            type_text(app.notes.at(index)->_title, QStringLiteral("\u00e9\U0001F41D"));
            expected[index] = app.notes.at(index)->to_dict();
        }
        process_deferred_deletes();

        QCOMPARE(dump(records_of(app.notes)), dump(expected));
        for (int i = 0; i < app.notes.size(); ++i)
            QCOMPARE(app.notes.at(i)->isVisible(), expected.at(i)["visible"].get<bool>());
        QCOMPARE(dump(removed_records(data)), dump(removed));
        const QString difference = list_difference(*app.main_win, app.notes);
        QVERIFY2(difference.isEmpty(), qPrintable(QStringLiteral("after %1: %2").arg(step, difference)));
        // A note that comes back is saved at once: it has just left the file of removed notes.
        if (verb == "undo")
            QCOMPARE(QString::fromStdString(read_json(data.notes_file()).dump(1)), dump(expected));
    }
}

void TestRemovedNotes::a_note_that_is_listed_is_not_brought_back_twice() {
    AppDataDir data;
    WispenApp app;
    load_three_notes(app);
    // The user copied a record back into the notes file by hand, and it is listed again; an
    // older removal lies below it.
    Json older = app.notes.at(0)->to_dict();
    older["id"] = "0b8e5b52-4a43-4c4e-9d0a-7a61c3b0a0ff";
    older["title"] = "older";
    const Json listed = app.notes.at(1)->to_dict();
    QVERIFY(write_json(removed_file(data), Json::array({older, listed})));
    QVERIFY(activate_main_window(app));
    const QList<Json> before = records_of(app.notes);

    press_ctrl_z(app.main_win.get());

    QCOMPARE(dump(records_of(app.notes)), dump(before));
    QCOMPARE(read_json(removed_file(data)), Json::array({older}));

    QVERIFY(QTest::qWaitForWindowActive(app.main_win.get()));
    press_ctrl_z(app.main_win.get());

    QCOMPARE(dump(records_of(app.notes)), dump(before + QList<Json>{older}));
    QCOMPARE(read_json(removed_file(data)), Json::array());
}

void TestRemovedNotes::a_record_is_kept_until_the_notes_file_holds_its_note() {
    AppDataDir data;
    WispenApp app;
    load_three_notes(app);
    app._do_save();
    QVERIFY(activate_main_window(app));
    const Json first = app.notes.first()->to_dict();
    click_delete_on_first_row(app);
    QVERIFY(make_unreplaceable(data.notes_file(), read_bytes(data.notes_file())));

    StdoutCapture capture;
    press_ctrl_z(app.main_win.get());
    const QStringList lines = capture.diagnostic_lines();

    // The note is back on screen, but only removed.json holds it on disk.
    QCOMPARE(app.notes.size(), 3);
    QCOMPARE(app.notes.last()->to_dict(), first);
    QCOMPARE(read_json(removed_file(data)), Json::array({first}));
    QVERIFY(!lines.isEmpty());
    QVERIFY2(lines.first().startsWith(QStringLiteral("[Storage] Failed to save notes: ")),
             qPrintable(lines.first()));

    // Once notes.json can be written, the next Ctrl+Z saves the note and lets its record go,
    // without listing the note twice.
    QVERIFY(remove_unreplaceable(data.notes_file()));
    QVERIFY(QTest::qWaitForWindowActive(app.main_win.get()));
    press_ctrl_z(app.main_win.get());

    QCOMPARE(dump(records_of(app.notes)), QString::fromStdString(read_json(data.notes_file()).dump(1)));
    QCOMPARE(app.notes.size(), 3);
    QCOMPARE(read_json(removed_file(data)), Json::array());
}

void TestRemovedNotes::ctrl_z_with_nothing_to_bring_back_changes_nothing_data() {
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("diagnostic");
    QTest::newRow("no file") << false << QByteArray() << QString();
    QTest::newRow("no records") << true << QByteArray("[]") << QString();
    QTest::newRow("nothing that is a note") << true << QByteArray("[\n  1,\n  \"x\"\n]") << QString();
    QTest::newRow("not JSON") << true << QByteArray("[{\"id\": \"a\", ")
                              << QStringLiteral("[Storage] Could not read ");
    QTest::newRow("not an array") << true << QByteArray("{\"id\": \"a\"}")
                                  << QStringLiteral("[Storage] Could not read ");
}

void TestRemovedNotes::ctrl_z_with_nothing_to_bring_back_changes_nothing() {
    QFETCH(bool, exists);
    QFETCH(QByteArray, contents);
    QFETCH(QString, diagnostic);
    AppDataDir data;
    WispenApp app;
    load_three_notes(app);
    if (exists)
        QVERIFY(write_bytes(removed_file(data), contents));
    QVERIFY(activate_main_window(app));
    const QList<Json> before = records_of(app.notes);

    StdoutCapture capture;
    press_ctrl_z(app.main_win.get());
    const QStringList lines = capture.diagnostic_lines();

    QCOMPARE(dump(records_of(app.notes)), dump(before));
    QCOMPARE(QFileInfo::exists(removed_file(data)), exists);
    QCOMPARE(read_bytes(removed_file(data)), contents);
    // Only the unreadable file is worth a line, and the line says nothing came back.
    QCOMPARE(lines.size(), diagnostic.isEmpty() ? 0 : 1);
    if (!diagnostic.isEmpty())
        QVERIFY2(lines.first().startsWith(diagnostic) &&
                     lines.first().endsWith(QStringLiteral("; no note was brought back")),
                 qPrintable(lines.first()));

    // The next removal comes back as any other, and what the file held is still there: in it
    // when it could be read, in the copy set aside when it could not.
    const Json first = app.notes.first()->to_dict();
    click_delete_on_first_row(app);
    QVERIFY(QTest::qWaitForWindowActive(app.main_win.get()));
    press_ctrl_z(app.main_win.get());
    QCOMPARE(dump(records_of(app.notes)), dump(before.mid(1) + QList<Json>{first}));
    if (diagnostic.isEmpty()) {
        const Json held = exists ? Json::parse(contents.constBegin(), contents.constEnd()) : Json::array();
        QCOMPARE(read_json(removed_file(data)), held);
    } else {
        const QStringList set_aside =
            QDir(data.data_dir()).entryList({QStringLiteral("removed.json.unreadable-*")}, QDir::Files);
        QCOMPARE(set_aside.size(), 1);
        QCOMPARE(read_bytes(QDir(data.data_dir()).filePath(set_aside.first())), contents);
        QCOMPARE(read_json(removed_file(data)), Json::array());
    }
}

void TestRemovedNotes::ctrl_z_in_a_note_stays_with_the_note_data() {
    QTest::addColumn<QString>("place");
    QTest::newRow("in its text") << "text";
    QTest::newRow("in its title") << "title";
    // A tick box takes no Ctrl+Z of its own, so the key goes on to the window's shortcuts.
    QTest::newRow("on a tick box reached by Tab") << "tick box";
}

void TestRemovedNotes::ctrl_z_in_a_note_stays_with_the_note() {
    QFETCH(QString, place);
    AppDataDir data;
    WispenApp app;
    load_three_notes(app);
    QTest::mouseClick(rows_of(*app.main_win).at(1)->findChild<QPushButton*>("delete_btn"), Qt::LeftButton);
    process_deferred_deletes();
    const QByteArray removed_before = read_bytes(removed_file(data));
    QCOMPARE(read_json(removed_file(data)).size(), std::size_t(1));
    // Left: the checklist note first, then a shown note in text mode.
    NoteWindow* note = app.notes.at(place == "tick box" ? 0 : 1);
    note->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(note));
    QString typed_in_before;
    QString typed_in_after;
    QCheckBox* box = nullptr;
    if (place == "text") {
        QTest::mouseClick(note->_text->viewport(), Qt::LeftButton);
        QTest::keyClick(note->_text, Qt::Key_End, Qt::ControlModifier);
        typed_in_before = note->_text->toPlainText();
        QCOMPARE(QApplication::focusWidget(), note->_text);
        QTest::keyClicks(note->_text, QStringLiteral(" more"));
        QCOMPARE(note->_text->toPlainText(), typed_in_before + QStringLiteral(" more"));
    } else if (place == "title") {
        QTest::mouseClick(note->_title, Qt::LeftButton);
        QTest::keyClick(note->_title, Qt::Key_End);
        typed_in_before = note->_title->text();
        QCOMPARE(QApplication::focusWidget(), note->_title);
        QTest::keyClicks(note->_title, QStringLiteral(" more"));
        QCOMPARE(note->_title->text(), typed_in_before + QStringLiteral(" more"));
    } else {
        // The row that is not ticked yet, so that a tick by the key would show.
        auto* row_edit = note->findChild<QLineEdit*>("cl_edit");
        QVERIFY(row_edit);
        box = row_edit->parentWidget()->findChild<QCheckBox*>("cl_check");
        QVERIFY(box && !box->isChecked());
        QTest::mouseClick(row_edit, Qt::LeftButton);
        QTest::keyClick(note->windowHandle(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), box);
    }
    const int listed = app.notes.size();

    press_ctrl_z(note);

    if (place == "text")
        typed_in_after = note->_text->toPlainText();
    else if (place == "title")
        typed_in_after = note->_title->text();
    QCOMPARE(typed_in_after, typed_in_before);
    if (box)
        QVERIFY(!box->isChecked());
    QCOMPARE(app.notes.size(), listed);
    QCOMPARE(read_bytes(removed_file(data)), removed_before);

    // The same keys in the main window do bring the note back.
    QVERIFY(activate_main_window(app));
    press_ctrl_z(app.main_win.get());
    QCOMPARE(app.notes.size(), listed + 1);
    QCOMPARE(read_json(removed_file(data)), Json::array());
}

QTEST_MAIN(TestRemovedNotes)
#include "test_removed_notes.moc"
