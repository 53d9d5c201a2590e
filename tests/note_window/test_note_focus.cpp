// The keyboard focus in a note stays with what the user types in: clicks on the header's
// buttons, on a row's remove button or tick box leave it where it was, Tab from the title goes
// straight to the content, a click into a checklist's empty space types into the checklist, and
// a new row takes every key typed after asking for it.
#include "dialogs/modal.h"
#include "fake_note_host.h"
#include "note_window/check_item.h"
#include "note_window/note_window.h"
#include "support/typing.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QtTest>

namespace {
// Rows are numbered from zero in these tests, so "row 1" is the ticked "bread" and "row 2" is
// "eggs". The record has no title of its own, which is why tests that care read the title from the
// note first.
const char* const THREE_ROWS = R"({"mode": "checklist", "checklist": [
    {"text": "milk", "checked": false}, {"text": "bread", "checked": true},
    {"text": "eggs", "checked": false}]})";
// The content is a single line, so pressing End in the text editor puts the cursor at the end of
// the whole text. There is no checklist in the record, so switching the mode leads to a checklist
// that has to start its own first row.
const char* const TEXT_NOTE = R"({"mode": "text", "title": "Plan", "content": "first line"})";
const char* const EMPTY_CHECKLIST = R"({"mode": "checklist", "title": "Plan", "checklist": []})";

// The index must lie between 0 and count() - 1: outside that range itemAt() gives null, and
// widget() is called on the result at once. After a row is added or removed the same index can
// mean another row, so look the row up again instead of keeping the pointer.
CheckItem* row_at(NoteWindow& note, int index) {
    return qobject_cast<CheckItem*>(note._cl_vbox->itemAt(index)->widget());
}

// Qt reports a focus widget only while one of its windows is active, so the focus checks mean
// nothing before this has succeeded. It gives false when the window does not become active in
// time, hence the QVERIFY around the calls.
bool show_active(NoteWindow& note) {
    note.show();
    note.activateWindow();
    return QTest::qWaitForWindowActive(&note);
}

// The text of whichever editor `widget` is, as the user sees it.
QString typed_text(QWidget* widget) {
    if (auto* line = qobject_cast<QLineEdit*>(widget))
        return line->text();
    if (auto* text = qobject_cast<QTextEdit*>(widget))
        return text->toPlainText();
    // A null pointer fails both casts and ends here too, as does a widget that is neither kind of
    // editor.
    return QString();
}

// Key by key into the window, which hands each key to its focus widget, as a keyboard does.
void press_keys(NoteWindow& note, const char* ascii) {
    // The focus widget is found anew for each key, so if the focus moves in the middle of the
    // string, the text is split between two widgets. The tests rely on that to notice a late or
    // lost focus change. Each char is sent as one key, so the string must be plain ASCII.
    for (const char* key = ascii; *key; ++key)
        QTest::keyClick(note.windowHandle(), *key);
}

// The two parts go in different ways: ASCII as real key events through the window, and the rest
// through type_text to the focus widget. That widget is asked for only after the keys, so a focus
// change caused by one of them shows in where the second part lands.
void type_into_window(NoteWindow& note, const char* ascii, const QString& beyond_ascii) {
    press_keys(note, ascii);
    type_text(QApplication::focusWidget(), beyond_ascii);
}

// A press and a release of the left button at `at`, in the window's coordinates, handed to the
// window as the window system hands them: the window finds the widget under the pointer.
void click_window_at(NoteWindow& note, QPoint at) {
    QTest::mouseClick(note.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
}

// The widget must be a descendant of the note for mapTo to work. A 20 by 20 button at (100, 10) in
// the window has its centre at (9, 9), so the click goes to (109, 19). Whatever lies on top at
// that point gets the click, as with a real pointer.
void click_widget(NoteWindow& note, QWidget* widget) {
    click_window_at(note, widget->mapTo(&note, widget->rect().center()));
}

// The rows' texts in order, as a JSON array.
QString row_texts(const NoteWindow& note) {
    // Starting from an explicit array makes a note without rows come out as [] and not as null.
    // dump() without an indent puts no spaces after the commas, so expected values have to be
    // written like ["milk","bread"].
    Json texts = Json::array();
    for (const Json& row : note._get_checklist())
        texts.push_back(row["text"]);
    return QString::fromStdString(texts.dump());
}

// A note built from `record`, shown and active, for typing into.
struct TypingNote {
    // Members are initialised in the order they are declared, not in the order written here. The
    // counted note takes the addresses of host and data, so both have to be declared above it, and
    // they also outlive it on destruction.
    explicit TypingNote(const QString& record)
        : data(Json::parse(record.toStdString())), counted(host, &data), note(*counted.note) {}

    // Puts the keyboard into "title", "row N", or leaves it where the window put it ("nothing").
    bool focus_in(const QString& editor_name) {
        // Nothing is focused or waited for here, so the test goes on with the focus that showing
        // the window produced.
        if (editor_name == "nothing")
            return true;
        // For "row 2", mid(4) drops "row " and leaves the index 2. The casts to QWidget* give both
        // branches of the conditional a common type.
        QWidget* editor = editor_name == "title" ? static_cast<QWidget*>(note._title)
                                                 : row_at(note, editor_name.mid(4).toInt())->_edit;
        editor->setFocus(Qt::MouseFocusReason);
        // The note must already be shown and active, otherwise the focus never arrives and the
        // wait ends with false.
        return QTest::qWaitFor([editor] { return QApplication::focusWidget() == editor; });
    }

    FakeNoteHost host;
    Json data;
    CountedNote counted;
    // Refers to the window held by counted, so it is valid just as long as this struct is.
    NoteWindow& note;
};

// Longer than any delayed focus step of a new row; keys typed after it arrive after that step.
constexpr int PAST_THE_FOCUS_STEP_MS = 200;
} // namespace

// A slot with a matching _data slot runs once for each row of that table. The notes are built
// inside the test functions, so what carries over from one run to the next is the modal runner,
// which cleanup() resets.
class TestNoteFocus : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void click_leaves_the_typing_where_it_was_data();
    void click_leaves_the_typing_where_it_was();
    void closed_note_comes_back_with_the_focus_in_its_title();
    void tab_from_the_title_goes_to_the_content_data();
    void tab_from_the_title_goes_to_the_content();
    void tab_walks_the_rows_before_the_add_button_data();
    void tab_walks_the_rows_before_the_add_button();
    void click_in_the_checklist_space_types_into_its_last_row_data();
    void click_in_the_checklist_space_types_into_its_last_row();
    void keys_after_asking_for_a_row_land_in_it_data();
    void keys_after_asking_for_a_row_land_in_it();
};

void TestNoteFocus::cleanup() {
    // The runner is global and may capture a test's local variables by reference, so it must not
    // outlive the test. Qt Test calls cleanup() after a failed check as well, where the test
    // function has returned early.
    set_modal_runner({});
}

// The strings are parsed by position in the test: "row N" in the second column, "remove row N" and
// "tick row N" in the third, with N counted from zero. A new row has to keep that spelling
// exactly.
void TestNoteFocus::click_leaves_the_typing_where_it_was_data() {
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("typing_in");
    QTest::addColumn<QString>("clicked");

    QTest::newRow("copy, in the title") << TEXT_NOTE << "title"
                                        << "copy";
    QTest::newRow("copy, in the text") << TEXT_NOTE << "text"
                                       << "copy";
    QTest::newRow("copy, in a row") << THREE_ROWS << "row 1"
                                    << "copy";
    QTest::newRow("bell, in the text") << TEXT_NOTE << "text"
                                       << "bell";
    QTest::newRow("bell, in a row") << THREE_ROWS << "row 0"
                                    << "bell";
    // The focus starts in the title because the title belongs to both modes. The editors of the
    // content give way to others when the mode changes, so they could not keep it.
    QTest::newRow("mode, in the title") << THREE_ROWS << "title"
                                        << "mode";
    // The removed row comes after the one being typed in, so the editor under test survives the
    // click and its pointer stays valid for the later checks.
    QTest::newRow("remove another row, in a row") << THREE_ROWS << "row 0"
                                                  << "remove row 2";
    QTest::newRow("tick another row, in a row") << THREE_ROWS << "row 0"
                                                << "tick row 1";
    QTest::newRow("tick own row, in a row") << THREE_ROWS << "row 2"
                                            << "tick row 2";
}

void TestNoteFocus::click_leaves_the_typing_where_it_was() {
    QFETCH(QString, record);
    QFETCH(QString, typing_in);
    QFETCH(QString, clicked);
    int dialogs = 0;
    // Stands in for running a dialog: it counts the request and answers Rejected at once, so the
    // click on the bell returns without waiting for a user.
    set_modal_runner([&](QDialog&) {
        ++dialogs;
        return int(QDialog::Rejected);
    });
    FakeNoteHost host;
    const Json data = Json::parse(record.toStdString());
    CountedNote counted(host, &data);
    NoteWindow& note = *counted.note;
    QVERIFY(show_active(note));

    QWidget* editor = typing_in == "title"  ? static_cast<QWidget*>(note._title)
                      : typing_in == "text" ? static_cast<QWidget*>(note._text)
                                            : row_at(note, typing_in.mid(4).toInt())->_edit;
    editor->setFocus(Qt::MouseFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), editor);
    // With the cursor at the end, typing can only append, which lets the final check compare with
    // the old text plus the new. A cursor elsewhere, or a selection, would mix or replace the
    // text.
    QTest::keyClick(note.windowHandle(), Qt::Key_End);
    const QString before = typed_text(editor);

    // "remove row " is 11 characters and "tick row " is 9, so mid() leaves just the number:
    // "remove row 2" gives 2 and "tick row 1" gives 1. Anything not matched earlier in the chain
    // is taken as a tick box.
    QWidget* button = clicked == "copy"   ? static_cast<QWidget*>(note._share_btn)
                      : clicked == "bell" ? static_cast<QWidget*>(note._bell_btn)
                      : clicked == "mode" ? static_cast<QWidget*>(note._mode_btn)
                      : clicked.startsWith("remove")
                          ? static_cast<QWidget*>(row_at(note, clicked.mid(11).toInt())->_rm)
                          : static_cast<QWidget*>(row_at(note, clicked.mid(9).toInt())->_check);
    QTest::mouseClick(button, Qt::LeftButton);
    // Compared without waiting: the focus has to be in the editor as soon as the click is over,
    // not return to it later.
    QCOMPARE(QApplication::focusWidget(), editor);

    // A space among the words: on a focused copy button it would copy again, on the bell it
    // would open the reminder dialog.
    type_into_window(note, " and more", QString::fromUtf8(" – Grüße, 日本語 🍎"));

    QCOMPARE(typed_text(editor), before + QString::fromUtf8(" and more – Grüße, 日本語 🍎"));
    // The click on the bell accounts for the one dialog. If the typed space had pressed the bell
    // again, the count would be 2.
    QCOMPARE(dialogs, clicked == "bell" ? 1 : 0);
}

void TestNoteFocus::closed_note_comes_back_with_the_focus_in_its_title() {
    FakeNoteHost host;
    const Json data = Json::parse(TEXT_NOTE);
    CountedNote counted(host, &data);
    NoteWindow& note = *counted.note;
    QVERIFY(show_active(note));
    note._title->setFocus(Qt::MouseFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), note._title);

    QTest::mouseClick(note._close_btn, Qt::LeftButton);
    // Closing only hides the window, so the same note object can be shown again below. The count
    // of hides confirms that the host side was told once.
    QVERIFY(!note.isVisible());
    QCOMPARE(counted.hides, 1);
    QVERIFY(show_active(note));
    // The focus is deliberately not set again after the second show. End and the following keys go
    // wherever the window itself put the focus, so "Plan again" in the title proves that it came
    // back there.
    QTest::keyClick(note.windowHandle(), Qt::Key_End);
    press_keys(note, " again");

    QCOMPARE(note._title->text(), QString("Plan again"));
}

void TestNoteFocus::tab_from_the_title_goes_to_the_content_data() {
    QTest::addColumn<QString>("record");
    QTest::addColumn<bool>("switch_mode");
    QTest::addColumn<QString>("expected");

    QTest::newRow("text") << TEXT_NOTE << false << "text";
    QTest::newRow("checklist of three rows") << THREE_ROWS << false << "row 0";
    // The expected row 0 does not exist in the record; the switch itself has to create it.
    QTest::newRow("text switched to an empty checklist") << TEXT_NOTE << true << "row 0";
    QTest::newRow("checklist switched to text") << THREE_ROWS << true << "text";
    QTest::newRow("new note") << QString() << false << "text";
}

void TestNoteFocus::tab_from_the_title_goes_to_the_content() {
    QFETCH(QString, record);
    QFETCH(bool, switch_mode);
    QFETCH(QString, expected);
    FakeNoteHost host;
    // The row "new note" has no JSON text to parse, so it starts from an empty object, which
    // leaves the mode and the content to the note's defaults.
    const Json data = record.isEmpty() ? Json::object() : Json::parse(record.toStdString());
    CountedNote counted(host, &data);
    NoteWindow& note = *counted.note;
    QVERIFY(show_active(note));
    if (switch_mode) {
        QTest::mouseClick(note._mode_btn, Qt::LeftButton);
        // A checklist started empty focuses its first row a moment later; let that pass first.
        if (expected != "text")
            QTRY_COMPARE(QApplication::focusWidget(), row_at(note, 0)->_edit);
    }
    // This must come after the wait above. A new row's delayed focus step could otherwise take the
    // focus from the title between here and the Tab.
    note._title->setFocus(Qt::MouseFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), note._title);

    QTest::keyClick(note.windowHandle(), Qt::Key_Tab);

    // The row is looked up only now, after a possible switch of mode, because the rows of the new
    // mode do not exist earlier.
    QWidget* wanted = expected == "text" ? static_cast<QWidget*>(note._text) : row_at(note, 0)->_edit;
    QCOMPARE(QApplication::focusWidget(), wanted);
    type_into_window(note, "typed", QString::fromUtf8(" ёж"));
    // Checks for containment because existing content may stay around the typed text: with the
    // cursor at the start, "first line" would become "typed ёжfirst line". Where the cursor lands
    // after Tab is not fixed by this test.
    QVERIFY(typed_text(wanted).contains(QString::fromUtf8("typed ёж")));
}

void TestNoteFocus::tab_walks_the_rows_before_the_add_button_data() {
    QTest::addColumn<bool>("via_text");
    QTest::newRow("as loaded") << false;
    // The text editor is then built after the rows, at the end of the focus chain.
    QTest::newRow("after a visit to the text") << true;
}

void TestNoteFocus::tab_walks_the_rows_before_the_add_button() {
    QFETCH(bool, via_text);
    FakeNoteHost host;
    const Json data = Json::parse(THREE_ROWS);
    CountedNote counted(host, &data);
    NoteWindow& note = *counted.note;
    QVERIFY(show_active(note));
    if (via_text) {
        // Two switches end in the checklist again, so the walk below expects the same order in
        // both cases.
        note._toggle_mode();
        note._toggle_mode();
    }
    // A row added by Return in the first row joins the chain before the add button too.
    row_at(note, 0)->focus();
    QTRY_COMPARE(QApplication::focusWidget(), row_at(note, 0)->_edit);
    QTest::keyClick(note.windowHandle(), Qt::Key_Return);
    QTRY_COMPARE(note._cl_vbox->count(), 4);
    // Return was pressed in row 0, yet the new row is the last one, index 3. Waiting until it has
    // the focus lets its delayed focus step finish, which might otherwise pull the focus out of
    // the walk.
    QTRY_COMPARE(QApplication::focusWidget(), row_at(note, 3)->_edit);
    note._title->setFocus(Qt::MouseFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), note._title);

    // Four rows with an edit and a tick box each, then the add button and the title, make ten
    // Tabs. The title directly after the add button closes the circle, so no header button may be
    // a stop in between.
    QList<QWidget*> expected;
    for (int i = 0; i < 4; ++i)
        expected << row_at(note, i)->_edit << row_at(note, i)->_check;
    expected << note._add_btn << note._title;
    for (QWidget* next : expected) {
        QTest::keyClick(note.windowHandle(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
}

void TestNoteFocus::click_in_the_checklist_space_types_into_its_last_row_data() {
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("typing_in");
    QTest::addColumn<QString>("clicked");
    QTest::addColumn<QString>("rows");

    // "eggshello world" is the old text "eggs" followed directly by the typed words: the click has
    // to put the cursor at the end of the last row, without selecting what is there.
    QTest::newRow("three rows, nothing focused, below the rows") << THREE_ROWS << "nothing"
                                                                 << "below the rows"
                                                                 << R"(["milk","bread","eggshello world"])";
    QTest::newRow("three rows, in the title, below the rows") << THREE_ROWS << "title"
                                                              << "below the rows"
                                                              << R"(["milk","bread","eggshello world"])";
    QTest::newRow("three rows, in the first row, below the add button")
        << THREE_ROWS << "row 0"
        << "below the add button"
        << R"(["milk","bread","eggshello world"])";
    // With no row to type into, the click has to create one, and the first key must already reach
    // it.
    QTest::newRow("no rows, nothing focused") << EMPTY_CHECKLIST << "nothing"
                                              << "below the rows"
                                              << R"(["hello world"])";
    QTest::newRow("no rows, in the title") << EMPTY_CHECKLIST << "title"
                                           << "below the rows"
                                           << R"(["hello world"])";
}

void TestNoteFocus::click_in_the_checklist_space_types_into_its_last_row() {
    QFETCH(QString, record);
    QFETCH(QString, typing_in);
    QFETCH(QString, clicked);
    QFETCH(QString, rows);
    TypingNote typing(record);
    NoteWindow& note = typing.note;
    QVERIFY(show_active(note));
    const QString title = note._title->text();
    QVERIFY(typing.focus_in(typing_in));

    // geometry() is given in the coordinates of the container's parent, so the point is mapped
    // from _body and not from the container. For a container at y 40 with height 200, bottom() is
    // 239 and the click lands at 235, just inside the lower edge.
    const QRect space = note._cl_container->geometry();
    const QPoint at =
        clicked == "below the rows"
            ? note._body->mapTo(&note, QPoint(space.center().x(), space.bottom() - 4))
            : note._add_btn->mapTo(&note, QPoint(note._add_btn->width() / 2, note._add_btn->height() + 8));
    // Makes sure the computed point really hits empty space. If the layout changed and a row or
    // button lay there, the test would otherwise be checking an ordinary click on that widget.
    QVERIFY(note.childAt(at) == note._body || note.childAt(at) == note._cl_container);
    // Nothing waits between the click and the keys, so the focus must move while the click is
    // handled; a later move would lose the first letters to the old editor.
    click_window_at(note, at);
    press_keys(note, "hello world");

    QCOMPARE(row_texts(note), rows);
    QCOMPARE(note._title->text(), title);
}

void TestNoteFocus::keys_after_asking_for_a_row_land_in_it_data() {
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("asked_by");
    QTest::addColumn<bool>("pause_after_two_keys");
    QTest::addColumn<QString>("rows");

    // Both speeds are combined with six ways of asking for a row, giving twelve runs. The speed is
    // part of the name so that a failure tells which timing broke.
    for (const bool pause : {false, true}) {
        const QByteArray speed = pause ? ", a pause after two keys" : ", at once";
        QTest::newRow("add button" + speed)
            << THREE_ROWS << "add button" << pause << R"(["milk","bread","eggs","kiwi"])";
        QTest::newRow("Return in the first row" + speed)
            << THREE_ROWS << "Return in row 0" << pause << R"(["milk","bread","eggs","kiwi"])";
        QTest::newRow("Return in the last row" + speed)
            << THREE_ROWS << "Return in row 2" << pause << R"(["milk","bread","eggs","kiwi"])";
        // The first new row stays empty because the second Return asks for another one before
        // anything is typed. Three rows become five, with the text in the last.
        QTest::newRow("Return twice" + speed)
            << THREE_ROWS << "Return twice in row 0" << pause << R"(["milk","bread","eggs","","kiwi"])";
        QTest::newRow("switch from the title to an empty checklist" + speed)
            << TEXT_NOTE << "mode button" << pause << R"(["kiwi"])";
        QTest::newRow("add button of an empty checklist" + speed)
            << EMPTY_CHECKLIST << "add button" << pause << R"(["kiwi"])";
    }
}

void TestNoteFocus::keys_after_asking_for_a_row_land_in_it() {
    QFETCH(QString, record);
    QFETCH(QString, asked_by);
    QFETCH(bool, pause_after_two_keys);
    QFETCH(QString, rows);
    TypingNote typing(record);
    NoteWindow& note = typing.note;
    QVERIFY(show_active(note));
    const QString title = note._title->text();
    // The title starts with the focus so that keys arriving too early have a visible place to go:
    // they would change the title, which is compared at the end.
    QVERIFY(typing.focus_in(QStringLiteral("title")));

    if (asked_by == "add button") {
        click_widget(note, note._add_btn);
    } else if (asked_by == "mode button") {
        click_widget(note, note._mode_btn);
    } else {
        // The last character of the text is the row number, so "Return in row 2" gives 2. This
        // works for a single digit at the very end.
        click_widget(note, row_at(note, asked_by.back().digitValue())->_edit);
        QTest::keyClick(note.windowHandle(), Qt::Key_Return);
        if (asked_by.startsWith("Return twice"))
            QTest::keyClick(note.windowHandle(), Qt::Key_Return);
    }
    press_keys(note, "ki");
    // The pause lets the new row's delayed focus step run in the middle of the word. If that step
    // selected the text, "wi" would replace "ki" and the row would read "wi" instead of "kiwi".
    // Without the pause, the keys are sent with no wait between them.
    if (pause_after_two_keys)
        QTest::qWait(PAST_THE_FOCUS_STEP_MS);
    press_keys(note, "wi");

    QCOMPARE(row_texts(note), rows);
    QCOMPARE(note._title->text(), title);
    QCOMPARE(QApplication::focusWidget(), row_at(note, note._cl_vbox->count() - 1)->_edit);
}

// Generates main() with a QApplication. The moc output is included below because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_MAIN(TestNoteFocus)
#include "test_note_focus.moc"
