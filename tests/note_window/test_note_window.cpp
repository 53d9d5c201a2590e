/*
 * Checks the note window as a whole: what it reads from a JSON record and exports again, which
 * actions it reports, how it is dragged, placed and resized, and how it looks. The tests build a
 * window against a fake host and compare the exported record, the child widgets or rendered
 * pixels. Where reports matter, a counting wrapper holds the note and tallies its changes and
 * hides. Tests that depend on painting or applied styles show the window first and wait until it
 * is exposed. Windows are declared after their host, so they are destroyed before it.
 */
#include <QtTest>

#include <QAccessible>
#include <QCheckBox>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSizeGrip>
#include <QTextEdit>
#include <QUuid>
#include <QVBoxLayout>

#include "note_window/check_item.h"
#include "note_window/fake_note_host.h"
#include "note_window/note_colours.h"
#include "note_window/note_input.h"
#include "note_window/note_style.h"
#include "note_window/note_window.h"

namespace {
// Lower case and without braces, which QUuid::toString adds by default. The third group starts
// with the version digit 4 and the fourth with 8, 9, a or b, as version 4 requires.
const QRegularExpression
    UUID_V4(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
// Local time carries neither a Z nor an offset. The fraction is either absent or exactly six
// digits long.
const QRegularExpression LOCAL_ISO(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(\\.\\d{6})?$"));
} // namespace

class TestNoteWindow : public QObject {
    Q_OBJECT

private slots:
    void record_fields_are_read_data();
    void record_fields_are_read();
    void record_keys_come_out_in_order();
    void a_note_without_record_is_new_data();
    void a_note_without_record_is_new();
    void a_record_carries_id_and_created_unchanged();
    void colour_is_exported_lower_case();
    void unreadable_colour_becomes_the_default();
    void opacity_above_one_is_kept();
    void markup_content_stays_literal();
    void a_long_title_shows_its_beginning();
    void window_is_a_hidden_frameless_top_level();
    void widget_tree_matches_the_header_and_body();
    void change_reports_data();
    void change_reports();
    void building_with_rows_reports_nothing();
    void close_button_hides_and_reports_once();
    void a_drag_starts_only_from_the_header_data();
    void a_drag_starts_only_from_the_header();
    void release_ends_the_drag();
    void cascade_position_data();
    void cascade_position();
    void grip_follows_the_lower_right_corner();
    void painted_card_shadow_separator_and_grip();
    void every_widget_takes_the_colours_of_its_note_data();
    void every_widget_takes_the_colours_of_its_note();
    void a_note_looks_as_with_the_sheet_set_on_itself();
    void a_note_keeps_its_look_when_another_of_its_colour_goes();
    void a_screen_reader_finds_the_note_under_the_application();
};

// Each row reads one record and compares one exported key as JSON text, so the type counts as well
// as the value: a position exported as a string would have quotes and fail.
void TestNoteWindow::record_fields_are_read_data() {
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("exported");

    // A record with nothing but a title still counts as an existing note. It gets the fixed
    // position 120, 120 and not a place beside the main window, as a new note does.
    QTest::newRow("only a title: position") << R"({"title":"Shopping"})"
                                            << "x"
                                            << "120";
    QTest::newRow("only a title: y") << R"({"title":"Shopping"})"
                                     << "y"
                                     << "120";
    QTest::newRow("only a title: width") << R"({"title":"Shopping"})"
                                         << "w"
                                         << "270";
    QTest::newRow("only a title: height") << R"({"title":"Shopping"})"
                                          << "h"
                                          << "260";
    QTest::newRow("only a title: title") << R"({"title":"Shopping"})"
                                         << "title"
                                         << R"("Shopping")";
    QTest::newRow("only a title: content") << R"({"title":"Shopping"})"
                                           << "content"
                                           << R"("")";
    QTest::newRow("only a title: mode") << R"({"title":"Shopping"})"
                                        << "mode"
                                        << R"("text")";
    QTest::newRow("only a title: checklist") << R"({"title":"Shopping"})"
                                             << "checklist"
                                             << "[]";
    QTest::newRow("only a title: reminder") << R"({"title":"Shopping"})"
                                            << "reminder"
                                            << "null";
    QTest::newRow("only a title: fired") << R"({"title":"Shopping"})"
                                         << "reminder_fired"
                                         << "false";
    // The flag gives the window's present state, and this test never shows the note.
    QTest::newRow("only a title: hidden until shown") << R"({"title":"Shopping"})"
                                                      << "visible"
                                                      << "false";
    // Positions outside the screen come back unchanged; reading a record does not move the note
    // onto the desktop.
    QTest::newRow("position kept") << R"({"x":-300,"y":5000})"
                                   << "y"
                                   << "5000";
    QTest::newRow("negative position kept") << R"({"x":-300,"y":5000})"
                                            << "x"
                                            << "-300";
    QTest::newRow("size kept") << R"({"w":400,"h":330})"
                               << "w"
                               << "400";
    QTest::newRow("size without position: x") << R"({"w":400,"h":330})"
                                              << "x"
                                              << "120";
    // Spaces around the title are part of what was typed and survive the round trip.
    QTest::newRow("title untrimmed") << R"({"title":"  Shopping  "})"
                                     << "title"
                                     << R"("  Shopping  ")";
    QTest::newRow("content") << R"({"content":"milk\neggs"})"
                             << "content"
                             << R"("milk\neggs")";
    QTest::newRow("checklist mode") << R"({"mode":"checklist"})"
                                    << "mode"
                                    << R"("checklist")";
    // A mode the window does not know is exported as it came, so saving the note does not turn it
    // into text mode.
    QTest::newRow("unknown mode kept") << R"({"mode":"kanban"})"
                                       << "mode"
                                       << R"("kanban")";
    // A row without a checked field is unticked, and the export writes the field out.
    QTest::newRow("rows in order") << R"({"checklist":[{"text":"a","checked":true},{"text":"b"}]})"
                                   << "checklist"
                                   << R"([{"text":"a","checked":true},{"text":"b","checked":false}])";
    QTest::newRow("reminder") << R"({"reminder":"2030-01-02T09:30:00","reminder_fired":true})"
                              << "reminder"
                              << R"("2030-01-02T09:30:00")";
    QTest::newRow("fired flag") << R"({"reminder":"2030-01-02T09:30:00","reminder_fired":true})"
                                << "reminder_fired"
                                << "true";
    QTest::newRow("letters beyond ascii") << R"({"title":"Einkäufe 🛒"})"
                                          << "title"
                                          << R"("Einkäufe 🛒")";

    // Hand-edited records: a field of the wrong type takes its default, the rest is kept.
    QTest::newRow("text position") << R"({"x":"left","y":200})"
                                   << "x"
                                   << "120";
    QTest::newRow("text position keeps y") << R"({"x":"left","y":200})"
                                           << "y"
                                           << "200";
    // Reals go to the nearest whole pixel and are not cut off: 150.6 gives 151, where truncation
    // would give 150, and 99.4 gives 99.
    QTest::newRow("real position rounds") << R"({"x":150.6,"y":99.4})"
                                          << "x"
                                          << "151";
    QTest::newRow("real position rounds down") << R"({"x":150.6,"y":99.4})"
                                               << "y"
                                               << "99";
    // 1e300 does not fit an int, and converting it would be undefined. The field therefore counts
    // as unreadable and takes the default, not the upper limit.
    QTest::newRow("position beyond range") << R"({"x":1e300})"
                                           << "x"
                                           << "120";
    QTest::newRow("null width") << R"({"w":null})"
                                << "w"
                                << "270";
    QTest::newRow("number title") << R"({"title":5,"content":"kept"})"
                                  << "title"
                                  << R"("")";
    QTest::newRow("number title keeps content") << R"({"title":5,"content":"kept"})"
                                                << "content"
                                                << R"("kept")";
    QTest::newRow("null title") << R"({"title":null})"
                                << "title"
                                << R"("")";
    QTest::newRow("array content") << R"({"content":["a"]})"
                                   << "content"
                                   << R"("")";
    // Unlike title and content, a mode of the wrong type is not replaced: null and 2 are exported
    // as they are.
    QTest::newRow("null mode") << R"({"mode":null})"
                               << "mode"
                               << "null";
    QTest::newRow("number mode") << R"({"mode":2})"
                                 << "mode"
                                 << "2";
    QTest::newRow("checklist not an array") << R"({"checklist":"milk"})"
                                            << "checklist"
                                            << "[]";
    // Of the five entries only the object becomes a row. The number, the text, the null and the
    // array are dropped without ending the reading, so the object in fourth place is still found.
    QTest::newRow("rows that are not objects") << R"({"checklist":[1,"milk",null,{"text":"eggs"},[true]]})"
                                               << "checklist"
                                               << R"([{"text":"eggs","checked":false}])";
    // An object stays a row even when both its fields are unusable; they fall back to empty text
    // and unticked.
    QTest::newRow("row fields of the wrong type") << R"({"checklist":[{"text":7,"checked":"yes"}]})"
                                                  << "checklist"
                                                  << R"([{"text":"","checked":false}])";
    // Only text counts as a reminder, so a number is exported as null even though its digits
    // resemble a date.
    QTest::newRow("reminder not text") << R"({"reminder":20300102,"reminder_fired":false})"
                                       << "reminder"
                                       << "null";
    // Carried as it was until a firing or the dialog sets it; only true counts as fired.
    QTest::newRow("fired flag not boolean") << R"({"reminder":"2030-01-02T09:30:00","reminder_fired":"yes"})"
                                            << "reminder_fired"
                                            << "\"yes\"";
    QTest::newRow("fired flag null") << R"({"reminder":"2030-01-02T09:30:00","reminder_fired":null})"
                                     << "reminder_fired"
                                     << "null";
    // Adding the width to 2147483624 would pass the largest int, 2147483647. The limit of 16777216
    // leaves room for such sums: with the widest note the right side is at 16793600.
    QTest::newRow("a position beyond any desktop is pulled in") << R"({"x":2147483624,"w":16384})"
                                                                << "x"
                                                                << "16777216";
    QTest::newRow("a negative position beyond any desktop is pulled in") << R"({"y":-2147483648})"
                                                                         << "y"
                                                                         << "-16777216";
    // Within the limits nothing is changed, so 90000 stays although hardly any desktop reaches
    // that far.
    QTest::newRow("an off-screen position is kept") << R"({"x":-5000,"y":90000})"
                                                    << "y"
                                                    << "90000";
    // A size that is too large is cut to 16384 and not replaced by the default: 100000000 becomes
    // 16384, not 270.
    QTest::newRow("a width no screen has is capped") << R"({"w":100000000,"h":300})"
                                                     << "w"
                                                     << "16384";
    QTest::newRow("a height no screen has is capped") << R"({"w":300,"h":2000000})"
                                                      << "h"
                                                      << "16384";
    // The two fields are judged separately, so a flag of the wrong type does not cost the note its
    // reminder.
    QTest::newRow("reminder kept beside a wrong flag")
        << R"({"reminder":"2030-01-02T09:30:00","reminder_fired":"yes"})"
        << "reminder"
        << R"("2030-01-02T09:30:00")";
}

void TestNoteWindow::record_fields_are_read() {
    QFETCH(QString, record);
    QFETCH(QString, key);
    QFETCH(QString, exported);
    FakeNoteHost host;
    const Json data = Json::parse(record.toStdString());
    NoteWindow note(&host, QStringLiteral("#3d2e6e"), QStringLiteral("#f0f0ff"), 0.92, &data);

    const Json out = note.to_dict();
    // Reading with at throws when the key is absent, so a field dropped from the export cannot
    // pass for null.
    QCOMPARE(QString::fromStdString(out.at(key.toStdString()).dump()), exported);
}

// The record lists four keys out of order. The export follows its own fixed sequence and fills in
// the other fields, so the order of the keys does not depend on the record the note came from.
void TestNoteWindow::record_keys_come_out_in_order() {
    FakeNoteHost host;
    const Json data = record_from(R"({"reminder_fired":false,"title":"t","id":"abc","x":1})");
    NoteWindow note(&host, QStringLiteral("#3d2e6e"), QStringLiteral("#f0f0ff"), 0.92, &data);

    const Json out = note.to_dict();
    QStringList keys;
    for (const auto& item : out.items())
        keys << QString::fromStdString(item.key());
    QCOMPARE(keys, QStringList({"id", "x", "y", "w", "h", "color", "opacity", "title", "content", "mode",
                                "checklist", "created", "visible", "reminder", "reminder_fired"}));
}

// A null pointer and an empty object must lead to the same result: a new note with a fresh id, a
// creation time and a place beside the main window.
void TestNoteWindow::a_note_without_record_is_new_data() {
    QTest::addColumn<bool>("empty_object");
    QTest::newRow("no record") << false;
    QTest::newRow("empty record") << true;
}

void TestNoteWindow::a_note_without_record_is_new() {
    QFETCH(bool, empty_object);
    FakeNoteHost host;
    host.count = 1; // no offset, so the position is the main window's right side
    const Json empty = Json::object();
    NoteWindow note(&host, QStringLiteral("#3d2e6e"), QStringLiteral("#f0f0ff"), 0.92,
                    empty_object ? &empty : nullptr);

    const Json out = note.to_dict();
    QVERIFY(UUID_V4.match(QString::fromStdString(out["id"].get<std::string>())).hasMatch());
    QVERIFY(LOCAL_ISO.match(QString::fromStdString(out["created"].get<std::string>())).hasMatch());
    QCOMPARE(out["w"].get<int>(), 270);
    QCOMPARE(out["h"].get<int>(), 260);
    // The main window's left side at 40, its width of 200 and a gap of 12 make 252. Its top, 50,
    // is taken over as it is.
    QCOMPARE(out["x"].get<int>(), 40 + 200 + 12);
    QCOMPARE(out["y"].get<int>(), 50);
    QCOMPARE(out["mode"].get<std::string>(), "text");
    QVERIFY(out["reminder"].is_null());
}

// Neither value is checked or normalised: an id that is no UUID and a time with microseconds come
// back character for character.
void TestNoteWindow::a_record_carries_id_and_created_unchanged() {
    FakeNoteHost host;
    const Json data = record_from(R"({"id":"not-a-uuid","created":"2024-02-29T23:59:59.000001"})");
    NoteWindow note(&host, QStringLiteral("#3d2e6e"), QStringLiteral("#f0f0ff"), 0.92, &data);

    QCOMPARE(note.to_dict()["id"].get<std::string>(), "not-a-uuid");
    QCOMPARE(note.to_dict()["created"].get<std::string>(), "2024-02-29T23:59:59.000001");
}

// Both the argument and the record use capitals here. Exporting one spelling lets equal colours
// compare equal as text.
void TestNoteWindow::colour_is_exported_lower_case() {
    FakeNoteHost host;
    const Json data = record_from(R"({"color":"#3D2E6E"})");
    NoteWindow note(&host, QStringLiteral("#3D2E6E"), QStringLiteral("#f0f0ff"), 0.92, &data);

    QCOMPARE(note.to_dict()["color"].get<std::string>(), "#3d2e6e");
}

// Background and text colour each fall back to their own default, #3d2e6e and #f0f0ff, and the
// rest of the record is still read.
void TestNoteWindow::unreadable_colour_becomes_the_default() {
    FakeNoteHost host;
    const Json data = record_from(R"({"color":"red","title":"kept"})");
    NoteWindow note(&host, QStringLiteral("red"), QStringLiteral("also not a colour"), 0.92, &data);

    QCOMPARE(note.to_dict()["color"].get<std::string>(), "#3d2e6e");
    QCOMPARE(note.txt_color.name(), QStringLiteral("#f0f0ff"));
    QCOMPARE(note.title_text(), QStringLiteral("kept"));
}

// Qt limits a window's opacity to the range 0 to 1, so exporting what windowOpacity returns would
// turn 1.5 into 1. The exported number has to come from the value the note was given.
void TestNoteWindow::opacity_above_one_is_kept() {
    FakeNoteHost host;
    const Json data = record_from(R"({"opacity":1.5})");
    NoteWindow note(&host, QStringLiteral("#3d2e6e"), QStringLiteral("#f0f0ff"), 1.5, &data);

    QCOMPARE(note.windowOpacity(), 1.0);
    QCOMPARE(note.to_dict()["opacity"].get<double>(), 1.5);
}

// Read as rich text, the tags would vanish, the line break would become a space and the entity at
// the end a bare ampersand. The string must stay identical in the editor and in the export.
void TestNoteWindow::markup_content_stays_literal() {
    FakeNoteHost host;
    const char* markup = "<b>bold</b>\n<i>not italic</i> &amp;";
    Json data = Json::object();
    data["content"] = markup;
    NoteWindow note(&host, QStringLiteral("#3d2e6e"), QStringLiteral("#f0f0ff"), 0.92, &data);

    QCOMPARE(note._text->toPlainText(), QString::fromUtf8(markup));
    QCOMPARE(note.to_dict()["content"].get<std::string>(), markup);
}

// QLineEdit puts the cursor at the end when its text is set and scrolls to it, which would show
// the tail of a title wider than the field. With the cursor at 0 the first words are in view.
void TestNoteWindow::a_long_title_shows_its_beginning() {
    FakeNoteHost host;
    const Json data = record_from(R"({"title":"Ideas for the weekend and the long holiday after it"})");
    NoteWindow note(&host, QStringLiteral("#3d2e6e"), QStringLiteral("#f0f0ff"), 0.92, &data);

    QCOMPARE(note._title->cursorPosition(), 0);
}

void TestNoteWindow::window_is_a_hidden_frameless_top_level() {
    FakeNoteHost host;
    NoteWindow note(&host, QStringLiteral("#3d2e6e"), QStringLiteral("#f0f0ff"), 0.92);

    QVERIFY(note.isWindow());
    QVERIFY(note.isHidden());
    QVERIFY(note.windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(!note.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // The type is compared as a whole because other types, such as Qt::Dialog and Qt::Tool,
    // contain the Qt::Window bit too, and testing that flag alone would accept them.
    QCOMPARE(note.windowType(), Qt::Window);
    QVERIFY(note.testAttribute(Qt::WA_TranslucentBackground));
    QCOMPARE(note.windowTitle(), QStringLiteral("Wispen"));
    // QIcon has no equality operator. Copies of one icon share their cache key, so equal keys show
    // that the host's icon was taken over.
    QCOMPARE(note.windowIcon().cacheKey(), host.icon.cacheKey());
}

void TestNoteWindow::widget_tree_matches_the_header_and_body() {
    FakeNoteHost host;
    NoteWindow note(&host, QStringLiteral("#3d2e6e"), QStringLiteral("#f0f0ff"), 0.92);

    QCOMPARE(note._header->height(), NoteWindow::HEADER_H);
    QCOMPARE(note._title->placeholderText(), QStringLiteral("Title…"));
    // Comparing the search result with the member shows that the object name and the pointer
    // belong to the same widget.
    QCOMPARE(note.findChild<QPushButton*>(QStringLiteral("bell_btn")), note._bell_btn);
    QCOMPARE(note._share_btn->text(), QStringLiteral("⎘"));
    QCOMPARE(note._share_btn->toolTip(), QStringLiteral("Copy to clipboard"));
    QCOMPARE(note._close_btn->text(), QStringLiteral("×"));
    QVERIFY(note._close_btn->toolTip().isEmpty());
    QCOMPARE(note._close_btn->size(), QSize(22, 22));
    QCOMPARE(note.findChild<QWidget*>(QStringLiteral("note_body")), note._body);
    QCOMPARE(note._text->placeholderText(), QStringLiteral("Start typing…"));
    QCOMPARE(note._grip->parentWidget(), &note);
    QCOMPARE(note._grip->size(), QSize(20, 20));

    // A new note starts in text mode, so it is switched over before the checklist parts are looked
    // up.
    note._toggle_mode();
    QCOMPARE(note.findChild<QWidget*>(QStringLiteral("cl_container")), note._cl_container);
    QCOMPARE(note.findChild<QPushButton*>(QStringLiteral("cl_add_btn"))->text(),
             QStringLiteral("＋  Add checklist item"));
    // Below the text editor in the body, as if both had been there from the start.
    QCOMPARE(note._bl->indexOf(note._text), 0);
    QCOMPARE(note._bl->indexOf(note._cl_container), 1);
    QCOMPARE(note._bl->indexOf(note._add_btn), 2);
}

// Reports are counted per letter and per move, not once per edit or drag. The rows with 0 name
// actions that must stay silent, resizing by the grip among them.
void TestNoteWindow::change_reports_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("changes");
    QTest::newRow("typing three letters in the title") << "title" << 3;
    QTest::newRow("typing two letters in the text") << "text" << 2;
    QTest::newRow("five drag moves") << "drag" << 5;
    QTest::newRow("resizing by the grip") << "grip" << 0;
    QTest::newRow("showing, raising and hiding from outside") << "show" << 0;
    QTest::newRow("exporting the record") << "export" << 0;
    QTest::newRow("closing the window other than by its button") << "close" << 0;
}

// The action name picks the branch. A name without a branch would leave the note untouched and
// still compare the counts, so a new row needs its own branch.
void TestNoteWindow::change_reports() {
    QFETCH(QString, action);
    FakeNoteHost host;
    CountedNote counted(host);
    NoteWindow* note = counted.note.get();

    if (action == "title") {
        QTest::keyClicks(note->_title, QStringLiteral("abc"));
        QCOMPARE(note->title_text(), QStringLiteral("abc"));
    } else if (action == "text") {
        QTest::keyClicks(note->_text, QStringLiteral("ab"));
        QCOMPARE(note->_text->toPlainText(), QStringLiteral("ab"));
    } else if (action == "drag") {
        const QPoint before = note->pos();
        drag_header(note, 5);
        // Spread over five moves, (15, 10) is 3 pixels right and 2 down for each.
        QCOMPARE(note->pos(), before + QPoint(15, 10));
    } else if (action == "grip") {
        note->show();
        QVERIFY(QTest::qWaitForWindowExposed(note));
        const QSize before = note->size();
        pull_grip(note, QPoint(40, 30));
        // The new size may arrive with later events, so the comparison is retried while the event
        // loop runs.
        QTRY_COMPARE(note->size(), before + QSize(40, 30));
    } else if (action == "show") {
        note->show();
        note->raise();
        note->activateWindow();
        note->hide();
        QVERIFY(note->isHidden());
    } else if (action == "close") {
        note->show();
        QVERIFY(note->close());
        QVERIFY(note->isHidden());
    } else if (action == "export") {
        // QCOMPARE wants both sides of one type, hence the cast. The 15 matches the number of keys
        // in the fixed export order tested above.
        QCOMPARE(note->to_dict().size(), std::size_t(15));
    }
    // Delivers events that are still waiting, so that a late report is counted before the
    // comparison.
    QCoreApplication::processEvents();
    QTEST(counted.changes, "changes");
    // Holds for each row: neither hide() nor close() may count as the user putting the note away
    // by its button.
    QCOMPARE(counted.hides, 0);
}

// Loading fills the same fields a user types into, so it must not be taken for an edit; otherwise
// opening a saved note would already report changes.
void TestNoteWindow::building_with_rows_reports_nothing() {
    FakeNoteHost host;
    const Json data = record_from(
        R"({"title":"t","content":"c","mode":"checklist","checklist":[{"text":"a"},{"text":"b"},{"text":"c"}]})");
    CountedNote counted(host, &data);

    QTest::qWait(100); // past the 40 ms a focused row would take
    // Finding three rows proves that the checklist was really built, so the zeros below mean
    // something.
    QCOMPARE(counted.note->findChildren<CheckItem*>().size(), 3);
    QCOMPARE(counted.changes, 0);
    QCOMPARE(counted.hides, 0);
}

// The button gives one hide report, naming the note, and leaves the change count alone. Hiding the
// window in the other ways tested above gives no report at all.
void TestNoteWindow::close_button_hides_and_reports_once() {
    FakeNoteHost host;
    CountedNote counted(host);
    counted.note->show();

    counted.note->_close_btn->click();

    QVERIFY(counted.note->isHidden());
    QCOMPARE(counted.hides, 1);
    QCOMPARE(counted.last_hidden, counted.note.get());
    QCOMPARE(counted.changes, 0);
    QCOMPARE(counted.note->to_dict()["visible"].get<bool>(), false);
}

// A left press on free header space or on the dot starts a drag, while the title field and the
// buttons keep their presses. The window rows probe the limit at y 38: 37.5 must still drag, so
// the position has to be compared as a real number, since rounding would make it 38.
void TestNoteWindow::a_drag_starts_only_from_the_header_data() {
    QTest::addColumn<QString>("part"); // where the press lands
    QTest::addColumn<QPointF>("at");   // in that part's own coordinates
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("drags");
    const int left = Qt::LeftButton;
    QTest::newRow("top of the header") << "window" << QPointF(5, 0) << left << true;
    QTest::newRow("just above the line") << "window" << QPointF(5, 37.5) << left << true;
    QTest::newRow("on the line") << "window" << QPointF(5, 38) << left << false;
    QTest::newRow("in the body") << "window" << QPointF(5, 120) << left << false;
    QTest::newRow("dot") << "dot" << QPointF(3, 3) << left << true;
    QTest::newRow("header margin") << "header" << QPointF(3, 3) << left << true;
    QTest::newRow("title field") << "title" << QPointF(3, 3) << left << false;
    QTest::newRow("bell button") << "bell" << QPointF(3, 3) << left << false;
    QTest::newRow("close button") << "close" << QPointF(3, 3) << left << false;
    QTest::newRow("right button on the header")
        << "window" << QPointF(5, 10) << int(Qt::RightButton) << false;
}

void TestNoteWindow::a_drag_starts_only_from_the_header() {
    QFETCH(QString, part);
    QFETCH(QPointF, at);
    QFETCH(int, button);
    QFETCH(bool, drags);
    FakeNoteHost host;
    CountedNote counted(host);
    NoteWindow* note = counted.note.get();
    const QHash<QString, QWidget*> parts = {{"window", note},          {"dot", note->_dot},
                                            {"header", note->_header}, {"title", note->_title},
                                            {"bell", note->_bell_btn}, {"close", note->_close_btn}};
    // A part name that is not in the table gives a null pointer, which the next line stops before
    // it is used.
    QWidget* pressed = parts.value(part);
    QVERIFY(pressed);
    const QPoint before = note->pos();
    // The press is given in the part's coordinates but the move goes to the window, so the point
    // is converted first. Only then does adding (20, 7) ask for a shift of exactly that much.
    const QPointF on_note = at + QPointF(pressed->mapTo(note, QPoint(0, 0)));
    const auto held = Qt::MouseButton(button);

    send_mouse(pressed, QEvent::MouseButtonPress, at, held, held);
    // The left button is down during the move too, so only the press decides.
    send_mouse(note, QEvent::MouseMove, on_note + QPointF(20, 7), Qt::NoButton, held | Qt::LeftButton);

    // A drag of one move reports once. Without a drag, neither the position nor the count may
    // change.
    QCOMPARE(note->pos(), drags ? before + QPoint(20, 7) : before);
    QCOMPARE(counted.changes, drags ? 1 : 0);
}

// The last move still claims that the left button is down, so only the release inside the drag can
// have ended it. The count stays at 2, one for each real move.
void TestNoteWindow::release_ends_the_drag() {
    FakeNoteHost host;
    CountedNote counted(host);
    NoteWindow* note = counted.note.get();
    drag_header(note, 2);
    const QPoint after_drag = note->pos();

    send_mouse(note, QEvent::MouseMove, QPointF(90, 30), Qt::NoButton, Qt::LeftButton);

    QCOMPARE(note->pos(), after_drag);
    QCOMPARE(counted.changes, 2);
}

// The offset is the number of notes less one, modulo 8, times 24: two notes give 24, eight give
// 168 and nine give 0 again. With no note the first step yields -1, which has to wrap round to 7
// and give 168; the C++ % operator alone would leave -1 and an offset of -24.
void TestNoteWindow::cascade_position_data() {
    QTest::addColumn<int>("notes");
    QTest::addColumn<QPoint>("main_pos");
    QTest::addColumn<QPoint>("expected");
    // The main window is 100 wide and 80 high; the note is 270 wide.
    const int right = QGuiApplication::primaryScreen()->availableGeometry().right();
    // The 112 is the main window's width of 100 plus the gap of 12.
    QTest::newRow("no note yet: offset 168") << 0 << QPoint(10, 20) << QPoint(10 + 112 + 168, 20 + 168);
    QTest::newRow("one note: offset 0") << 1 << QPoint(10, 20) << QPoint(10 + 112, 20);
    QTest::newRow("two notes: offset 24") << 2 << QPoint(10, 20) << QPoint(10 + 112 + 24, 20 + 24);
    QTest::newRow("eight notes: offset 168") << 8 << QPoint(10, 20) << QPoint(10 + 112 + 168, 20 + 168);
    QTest::newRow("nine notes: offset 0 again") << 9 << QPoint(10, 20) << QPoint(10 + 112, 20);
    const int flush = right - 270 - 112; // the note's right side lands on the last column
    // If the last column is 799, flush is 417 and the note goes to 529; 529 + 270 is 799, which
    // still fits. One pixel further the sum is 800, so the next row expects the note below, at the
    // main window's own x and 12 pixels under its bottom, at y 112.
    QTest::newRow("reaching the right edge stays right") << 1 << QPoint(flush, 20) << QPoint(flush + 112, 20);
    QTest::newRow("one past the right edge goes below")
        << 1 << QPoint(flush + 1, 20) << QPoint(flush + 1, 20 + 80 + 12);
    // Here it is the offset of 168 that pushes the note over the edge. The offset is then added to
    // both coordinates of the place below, which gives y 20 + 80 + 12 + 168 = 280.
    QTest::newRow("below with an offset")
        << 0 << QPoint(flush, 20) << QPoint(flush + 168, 20 + 80 + 12 + 168);
    // The place below is taken without a look at the screen's bottom, so y 5092 is kept.
    QTest::newRow("below even past the bottom")
        << 1 << QPoint(flush + 1, 5000) << QPoint(flush + 1, 5000 + 80 + 12);
}

void TestNoteWindow::cascade_position() {
    QFETCH(int, notes);
    QFETCH(QPoint, main_pos);
    FakeNoteHost host;
    // The count and the main window's geometry have to be set before the note is built, because
    // its position is worked out during construction.
    host.count = notes;
    host.main->move(main_pos);
    host.main->resize(100, 80);

    NoteWindow note(&host, QStringLiteral("#3d2e6e"), QStringLiteral("#f0f0ff"), 0.92);

    QTEST(note.pos(), "expected");
}

// The grip is 20 by 20 and sits flush in the corner: 270 - 20 and 260 - 20 give (250, 240). The
// note is shown first because Qt holds back the resize events of a hidden window until it appears.
void TestNoteWindow::grip_follows_the_lower_right_corner() {
    FakeNoteHost host;
    NoteWindow note(&host, QStringLiteral("#3d2e6e"), QStringLiteral("#f0f0ff"), 0.92);
    note.show();
    QVERIFY(QTest::qWaitForWindowExposed(&note));
    QCOMPARE(note._grip->pos(), QPoint(250, 240));

    note.resize(300, 320);

    QTRY_COMPARE(note._grip->pos(), QPoint(280, 300));
}

// Samples single pixels of a note of the default size, 270 by 260. The grip dot's expected colour
// lies a quarter of the way from the card to white: red is 61 + 194 / 4, cut to 109, which is 6d
// in hexadecimal.
void TestNoteWindow::painted_card_shadow_separator_and_grip() {
    FakeNoteHost host;
    NoteWindow note(&host, QStringLiteral("#3d2e6e"), QStringLiteral("#f0f0ff"), 0.92);
    note.show();
    QVERIFY(QTest::qWaitForWindowExposed(&note));
    QImage image(note.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // Leaving out DrawWindowBackground keeps unpainted parts transparent, so the alpha checks can
    // tell them from card and shadow. The note's opacity of 0.92 does not enter the picture, and
    // the card is expected in its full colour.
    note.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);

    const QColor card(0x3d, 0x2e, 0x6e);
    const QColor under_body = image.pixelColor(100, 240);
    QCOMPARE(under_body, card);
    QCOMPARE(image.pixelColor(135, 150), card);

    // The separator is mixed toward white and inset 10 pixels from the card's left side.
    const QColor on_line = image.pixelColor(135, 38);
    // Only the direction is checked, not an exact mix. The two points after it show that the line
    // neither starts at x 5 nor reaches down to y 44.
    QVERIFY2(on_line.red() > card.red() && on_line.blue() > card.blue(), qPrintable(on_line.name()));
    QCOMPARE(image.pixelColor(5, 38), card);
    QCOMPARE(image.pixelColor(135, 44), card);

    // The dot centred on (w - 14, h - 8) is the grip-dot colour.
    QCOMPARE(image.pixelColor(255, 251), QColor(0x6d, 0x62, 0x92));

    // The shadow shows as a band below the card and a narrower one on its right.
    const QColor below = image.pixelColor(135, 258);
    // Black at an alpha of 55 is the bare shadow. If the card reached down this far, the alpha
    // would be 255.
    QCOMPARE(below.alpha(), 55);
    QCOMPARE(below.red(), 0);
    const QColor beside = image.pixelColor(267, 130);
    QCOMPARE(beside.alpha(), 55);
    // At x 265 the card is still there and at x 267 only the shadow, so the card's right side lies
    // between the two.
    QCOMPARE(image.pixelColor(265, 130), card);

    // These corners must be touched by neither card nor shadow, or they would show as specks
    // against the desktop behind the window.
    QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
    QCOMPARE(image.pixelColor(269, 0).alpha(), 0);
    QCOMPARE(image.pixelColor(269, 259).alpha(), 0);
}

namespace {
// One ticked and one open row, so that a note built from it holds both kinds of row editor.
const char* const TICKED_ROW =
    R"({"mode":"checklist","checklist":[{"text":"Brot","checked":true},{"text":"Milch"}]})";

// A fresh QImage has undefined contents, so it is cleared first. Otherwise two windows that look
// the same could differ where neither of them paints.
QImage rendered(QWidget* window) {
    QImage image(window->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    window->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}
} // namespace

// The dimmed colour lies halfway between background and text, with halves rounded down: for the
// purple, red is (61 + 240) / 2 = 150, which is 96 in hexadecimal.
void TestNoteWindow::every_widget_takes_the_colours_of_its_note_data() {
    QTest::addColumn<QString>("background");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("dimmed");
    QTest::newRow("the default purple") << "#3d2e6e"
                                        << "#f0f0ff"
                                        << "#968fb6";
    QTest::newRow("white") << "#ffffff"
                           << "#1a1a2e"
                           << "#8c8c96";
}

// Two notes of each colour and one of the other, shown together: the sheet of one colour must
// reach every widget of its notes and none of the other's.
void TestNoteWindow::every_widget_takes_the_colours_of_its_note() {
    QFETCH(QString, background);
    QFETCH(QString, text);
    QFETCH(QString, dimmed);
    const QString other = background == "#ffffff" ? QStringLiteral("#3d2e6e") : QStringLiteral("#ffffff");
    FakeNoteHost host;
    const Json ticked = record_from(TICKED_ROW);
    // The first note has rows and supplies the checklist widgets. The second has no record and
    // supplies the title, text, bell and dot.
    NoteWindow first(&host, background, text, 0.92, &ticked);
    NoteWindow second(&host, background, text, 0.92);
    NoteWindow beside(&host, other, text_colour_for(other), 0.92, &ticked);
    for (NoteWindow* note : {&first, &second, &beside})
        note->show();
    QVERIFY(QTest::qWaitForWindowExposed(&beside));

    // Read only after showing, since Qt brings a style sheet's colours and fonts to a widget when
    // it is polished, at the latest on its first show.
    QCOMPARE(second._title->palette().color(QPalette::Text).name(), text);
    QCOMPARE(second._title->font().pixelSize(), 11);
    QCOMPARE(second._title->font().weight(), QFont::DemiBold);
    QCOMPARE(second._text->palette().color(QPalette::Text).name(), text);
    QCOMPARE(second._text->font().pixelSize(), 13);
    QCOMPARE(second._bell_btn->palette().color(QPalette::ButtonText).name(), text);
    QCOMPARE(second._dot->palette().color(QPalette::WindowText).name(), text);

    // The row editors are told apart by object name. The ticked one is cl_edit_done, and it is
    // both dimmed and struck out, while the open one keeps the full text colour.
    auto* done = first.findChild<QLineEdit*>(QStringLiteral("cl_edit_done"));
    QVERIFY(done);
    QCOMPARE(done->palette().color(QPalette::Text).name(), dimmed);
    QVERIFY(done->font().strikeOut());
    QCOMPARE(first.findChild<QLineEdit*>(QStringLiteral("cl_edit"))->palette().color(QPalette::Text).name(),
             text);
    QCOMPARE(first._add_btn->palette().color(QPalette::ButtonText).name(), dimmed);

    const QString other_text = text_colour_for(other);
    QCOMPARE(beside._title->palette().color(QPalette::Text).name(), other_text);
    // Guards the check before it: if both colours had the same text colour, a mix-up between the
    // notes would go unnoticed.
    QVERIFY(other_text != text);
}

// Two notes with the same record and colours must match pixel for pixel, one left as it was built
// and the other carrying the style sheet itself.
void TestNoteWindow::a_note_looks_as_with_the_sheet_set_on_itself() {
    FakeNoteHost host;
    const Json ticked = record_from(TICKED_ROW);
    NoteWindow shared(&host, QStringLiteral("#1a3d6e"), QStringLiteral("#f0f0ff"), 0.92, &ticked);
    NoteWindow own(&host, QStringLiteral("#1a3d6e"), QStringLiteral("#f0f0ff"), 0.92, &ticked);
    // Without a parent the note inherits no sheet from one, so its look comes from the sheet set
    // on the next line. Passing the present flags keeps it a frameless window through the move.
    own.setParent(nullptr, own.windowFlags());
    own.setStyleSheet(note_style_sheet(own.bg_color, own.txt_color));
    for (NoteWindow* note : {&shared, &own}) {
        // Latin and Japanese letters together, so the comparison also takes in text that may need
        // more than one font.
        note->_title->setText(QStringLiteral("Einkauf 買い物"));
        note->show();
        QVERIFY(QTest::qWaitForWindowExposed(note));
    }
    // Only the window shown last has the keyboard, and with it a caret in its title.
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
    QCOMPARE(rendered(&shared), rendered(&own));
}

// One note goes while another of its colour lives on, and a third is built afterwards. The first
// must not take the look of the second with it, and the third must still receive it. No other test
// in this file uses this background, so notes made earlier have no part in the result.
void TestNoteWindow::a_note_keeps_its_look_when_another_of_its_colour_goes() {
    FakeNoteHost host;
    auto first =
        std::make_unique<NoteWindow>(&host, QStringLiteral("#6e2e3d"), QStringLiteral("#f0f0ff"), 0.92);
    NoteWindow second(&host, QStringLiteral("#6e2e3d"), QStringLiteral("#f0f0ff"), 0.92);
    first->show();
    // Destroys the window here, between the building of the second and the third, and not at the
    // end of the test.
    first.reset();
    NoteWindow third(&host, QStringLiteral("#6e2e3d"), QStringLiteral("#f0f0ff"), 0.92);
    for (NoteWindow* note : {&second, &third}) {
        note->show();
        QVERIFY(QTest::qWaitForWindowExposed(note));
        QCOMPARE(note->_title->palette().color(QPalette::Text).name(), QStringLiteral("#f0f0ff"));
        QCOMPARE(note->_text->font().pixelSize(), 13);
    }
}

// A reader walks up from the field it is in to the window the field belongs to, and from there
// to the program; a note must not seem to sit inside some other, invisible window.
void TestNoteWindow::a_screen_reader_finds_the_note_under_the_application() {
    FakeNoteHost host;
    NoteWindow note(&host, QStringLiteral("#3d2e6e"), QStringLiteral("#f0f0ff"), 0.92);
    note.show();
    QVERIFY(QTest::qWaitForWindowExposed(&note));

    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&note);
    QVERIFY(window);
    QAccessibleInterface* above = window->parent();
    QVERIFY(above);
    // A window reported in between would have another role, so this also shows that nothing lies
    // between the note and the program.
    QCOMPARE(above->role(), QAccessible::Application);
    // The link has to hold in both directions: a reader going down from the application must find
    // the note as well. An unlisted child gives -1.
    QVERIFY(above->indexOfChild(window) >= 0);
}

// Creates the widget application before the tests run, which the _data slot for the cascade relies
// on when it asks for the primary screen.
QTEST_MAIN(TestNoteWindow)
#include "test_note_window.moc"
