// What a screen reader hears of every control: each button, field, swatch and slider of the main
// window, its rows, the notes and the three dialogs is named in words, read through the same
// accessibility interface that the toolkit hands to a screen reader.
#include "app/app_test_support.h"
#include "app/wispen_app.h"
#include "dialogs/colour_swatch.h"
#include "dialogs/new_note_dialog.h"
#include "dialogs/reminder_dialog.h"
#include "dialogs/settings_dialog.h"
#include "main_window/main_window.h"
#include "main_window/note_list_rows.h"
#include "note_window/check_item.h"
#include "note_window/note_window.h"
#include "support/typing.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSizeGrip>
#include <QTextEdit>

#include <functional>
#include <memory>

namespace {

// A widget may have no accessible interface. The marker text then stands in for the answer, so an
// exact comparison fails with something readable and no null pointer is followed.
QString accessible_text(QWidget* widget, QAccessible::Text kind) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(kind) : QStringLiteral("<no accessible interface>");
}

QString accessible_name(QWidget* widget) {
    return accessible_text(widget, QAccessible::Name);
}

// A part of a compound control that a screen reader reaches through the control itself: the
// editor inside a date field; a scroll area's viewport and the frames of its bars.
bool inside_a_compound_control(const QWidget* widget) {
    // The scroll area check looks at the direct parent alone. What a QScrollArea shows sits below
    // its viewport, not directly below the area, so buttons inside it still count as controls.
    if (qobject_cast<const QScrollBar*>(widget) ||
        qobject_cast<const QAbstractScrollArea*>(widget->parentWidget()))
        return true;
    // The walk starts at the parent, so a spin box or date field is itself kept and just the parts
    // inside it, at whatever depth, are dropped. QDateTimeEdit counts here because it derives from
    // QAbstractSpinBox.
    for (const QWidget* up = widget->parentWidget(); up; up = up->parentWidget())
        if (qobject_cast<const QAbstractSpinBox*>(up))
            return true;
    return false;
}

// Every widget of `window` a user can reach with the keyboard or click: what needs a name.
QList<QWidget*> controls_of(QWidget* window) {
    QList<QWidget*> controls;
    // The search is recursive and does not ask whether a widget is visible, so a button hidden in
    // the current state needs a name too. `window` itself is not among the results.
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        // A child that is a window of its own is not part of this one. A widget with a focus proxy
        // passes its focus on, so the proxy is the one that needs the name.
        if (widget->isWindow() || inside_a_compound_control(widget) || widget->focusProxy())
            continue;
        const bool focusable = widget->focusPolicy() != Qt::NoFocus;
        // These types count even when their focus policy is Qt::NoFocus. Another kind of widget
        // that is clicked but takes no focus has to be added here, or the walk passes over it.
        const bool clickable = qobject_cast<QAbstractButton*>(widget) ||
                               qobject_cast<ColourSwatch*>(widget) || qobject_cast<QSizeGrip*>(widget);
        if (focusable || clickable)
            controls.append(widget);
    }
    return controls;
}

// A name in words has a word of two letters or more; a symbol, a lone letter or nothing has not.
bool in_words(const QString& name) {
    // The pattern wants two adjacent letters of any script: "✓", "+" and "A 1" fail, "Close" and
    // "買い物" pass. It is static so that it is built once, not for each control.
    static const QRegularExpression word(QStringLiteral("\\p{L}{2,}"));
    return word.match(name).hasMatch();
}

// Identifies a control in a failure message by class, object name and current name, such as
// `QPushButton#icon_btn "×"`. The three-argument arg() fills all places in one pass, so a "%1"
// inside a name is not replaced again.
QString describe(QWidget* widget) {
    return QStringLiteral("%1#%2 \"%3\"")
        .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName(),
             accessible_name(widget));
}

// Creates a note from a stored record; a record without "color" gets the fallback colour, and the
// opacity is 0.92 for all of them. The record goes in by address, and callers pass temporaries, so
// that address is good only until the calling statement ends.
NoteWindow* add_note(WispenApp& app, const Json& record) {
    return app._create_note(QString::fromStdString(record.value("color", std::string("#3d2e6e"))), 0.92,
                            &record);
}

QPushButton* row_button(QWidget* row, const char* name) {
    return row->findChild<QPushButton*>(QString::fromLatin1(name));
}

// Everything one table row needs alive while its window is walked.
struct Scene {
    // Members are destroyed in reverse order: the dialog first, then the app, then `data`. Keep
    // `data` first, so that it is there before the app is made and outlives it.
    AppDataDir data;
    std::unique_ptr<WispenApp> app;
    std::unique_ptr<QWidget> dialog;
};

using Build = std::function<QWidget*(Scene&)>;

// One shown and one hidden note give the walk both kinds of row. The window returned still belongs
// to the app, so it lives only as long as `scene` keeps that app.
QWidget* main_window_with_two_rows(Scene& scene) {
    scene.app = std::make_unique<WispenApp>();
    add_note(*scene.app, Json{{"title", "Shopping"}, {"visible", true}});
    add_note(*scene.app, Json{{"title", "Old ideas"}, {"visible", false}});
    return scene.app->main_win.get();
}

QWidget* text_note(Scene& scene) {
    scene.app = std::make_unique<WispenApp>();
    return add_note(*scene.app, Json{{"title", "Shopping"}, {"content", "milk"}});
}

// Covers the states that add controls or change names: a reminder far enough ahead not to be due,
// a checked item with text, and an unchecked item without text, whose controls must still be named
// in words.
QWidget* checklist_note(Scene& scene) {
    scene.app = std::make_unique<WispenApp>();
    return add_note(*scene.app, Json{{"title", "Trip"},
                                     {"mode", "checklist"},
                                     {"reminder", "2099-01-01T09:00:00"},
                                     {"checklist", Json::array({Json{{"text", "passport"}, {"checked", true}},
                                                                Json{{"text", ""}, {"checked", false}}})}});
}

// Returns a builder that holds copies of the arguments. The dialog is made when the builder is
// called with a Scene, not while the data table is being filled, and the Scene owns it from then
// on.
template <typename Dialog, typename... Args> Build dialog(Args... args) {
    return [args...](Scene& scene) {
        scene.dialog = std::make_unique<Dialog>(args...);
        return scene.dialog.get();
    };
}

} // namespace

// Lets a test table hold a Build in a column and QFETCH read it back. The macro has to stand at
// global scope, hence its place after the unnamed namespace.
Q_DECLARE_METATYPE(Build)

class TestAccessibleNames : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs slots by name: it runs the one ending in `_data` first to fill a table, then
    // calls its partner once for each row. Renaming one of a pair means renaming the other.
    void every_control_is_named_in_words_data();
    void every_control_is_named_in_words();
    void main_window_buttons_data();
    void main_window_buttons();
    void row_buttons_name_their_note();
    void row_buttons_follow_a_typed_title();
    void note_header_names_follow_its_state();
    void note_close_button_is_described();
    void checklist_row_names_follow_its_text();
    void swatches_are_named_after_their_colour_data();
    void swatches_are_named_after_their_colour();
    void dialog_fields_data();
    void dialog_fields();
};

// Each row holds a builder and a lower bound. Because the bound is not an exact count, a window
// can gain controls without a change here.
void TestAccessibleNames::every_control_is_named_in_words_data() {
    QTest::addColumn<Build>("build");
    QTest::addColumn<int>("at_least");
    // The smallest number of controls each window has, so that a walk that finds nothing fails.
    QTest::newRow("main window, a shown and a hidden note") << Build(main_window_with_two_rows) << 9;
    // The explicit Build(...) gives the cell the column's type; a bare function name has a type of
    // its own and would not match. dialog<>() returns a Build already.
    QTest::newRow("text note") << Build(text_note) << 7;
    QTest::newRow("checklist note with a reminder") << Build(checklist_note) << 13;
    QTest::newRow("new note dialog") << dialog<NewNoteDialog>() << 17;
    QTest::newRow("settings dialog") << dialog<SettingsDialog>(Json::object()) << 9;
    QTest::newRow("reminder dialog") << dialog<ReminderDialog>(std::optional<QString>()) << 4;
}

// Builds one window, shows it, walks its controls and gathers those whose name is not in words.
// They are reported together, so one run tells everything that is wrong with that window instead
// of stopping at the first.
void TestAccessibleNames::every_control_is_named_in_words() {
    QFETCH(Build, build);
    QFETCH(int, at_least);
    Scene scene;
    QWidget* window = build(scene);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));

    const QList<QWidget*> controls = controls_of(window);
    // Checked before the names: with an empty list the loop below would find nothing unnamed and
    // the test would pass without having looked at a control.
    QVERIFY2(controls.size() >= at_least, qPrintable(QString::number(controls.size())));
    QStringList unnamed;
    for (QWidget* control : controls)
        if (!in_words(accessible_name(control)))
            unnamed << describe(control);
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral("; "))));
}

// Four buttons share the object name "icon_btn", so a row also gives the position among widgets of
// that name: "force sync" is number 1, the second. A button of that name inserted before them
// shifts the later rows.
void TestAccessibleNames::main_window_buttons_data() {
    QTest::addColumn<QString>("object_name");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::newRow("new") << "new_btn" << 0 << "New Wisp"
                         << "Ctrl+N";
    QTest::newRow("settings") << "icon_btn" << 0 << "Settings"
                              << "Settings";
    QTest::newRow("force sync") << "icon_btn" << 1 << "Force sync"
                                << "Save and sync notes now";
    QTest::newRow("hide all") << "icon_btn" << 2 << "Hide all notes"
                              << "Hide all notes";
    QTest::newRow("show all") << "icon_btn" << 3 << "Show all notes"
                              << "Show all notes";
    // The empty text is a real expectation, as the test compares descriptions exactly. Qt reports
    // a tooltip as the description when none is set, so a tooltip on the list would fail this row.
    QTest::newRow("list") << "notes_scroll" << 0 << "Notes"
                          << "";
}

void TestAccessibleNames::main_window_buttons() {
    QFETCH(QString, object_name);
    QFETCH(int, index);
    QFETCH(QString, name);
    QFETCH(QString, description);
    AppDataDir data;
    WispenApp app;

    // value() gives a null pointer when fewer widgets have the name, which the next check turns
    // into a failure instead of a read past the end.
    QWidget* control = app.main_win->findChildren<QWidget*>(object_name).value(index);
    QVERIFY(control);
    QCOMPARE(accessible_name(control), name);
    QCOMPARE(accessible_text(control, QAccessible::Description), description);
}

void TestAccessibleNames::row_buttons_name_their_note() {
    AppDataDir data;
    WispenApp app;
    add_note(app, Json{{"title", "Shopping"}, {"visible", true}});
    add_note(app, Json{{"title", ""}, {"visible", false}});
    add_note(app,
             Json{{"title", "買い物リスト、とても長いタイトルのメモです。二十五文字目"}, {"visible", true}});
    // Collected after the last note is added, since a rebuild of the list may throw away rows that
    // were fetched earlier.
    const QList<QWidget*> rows = rows_of(*app.main_win);
    QCOMPARE(rows.size(), 3);

    QCOMPARE(accessible_name(row_button(rows[0], "focus_btn")), QStringLiteral("Show note: Shopping"));
    QCOMPARE(accessible_name(row_button(rows[0], "delete_btn")),
             QStringLiteral("Delete permanently: Shopping"));
    // An empty title is spoken as "Untitled", so the button never ends in a bare colon.
    QCOMPARE(accessible_name(row_button(rows[1], "focus_btn")), QStringLiteral("Show note: Untitled"));
    QCOMPARE(accessible_name(row_button(rows[1], "delete_btn")),
             QStringLiteral("Delete permanently: Untitled"));
    // The name says what the row shows, a long title cut as on screen.
    QCOMPARE(accessible_name(row_button(rows[2], "focus_btn")),
             QStringLiteral("Show note: 買い物リスト、とても長いタイトルのメモです。二十…"));
    // Only a hidden note's row says so, as its badge does.
    QCOMPARE(accessible_text(row_button(rows[1], "focus_btn"), QAccessible::Description),
             QStringLiteral("The note is hidden"));
    QCOMPARE(accessible_text(row_button(rows[0], "focus_btn"), QAccessible::Description),
             QStringLiteral("Show note"));
}

void TestAccessibleNames::row_buttons_follow_a_typed_title() {
    AppDataDir data;
    WispenApp app;
    NoteWindow* note = add_note(app, Json{{"title", "Shop"}, {"visible", true}});
    // Typed keys need a window that is active and a field with focus, so the test waits for
    // activation before it goes on.
    note->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(note));
    note->_title->setFocus();
    // Moves the cursor behind "Shop" without selecting it, so that typing "ping list ✓" extends
    // the title to "Shopping list ✓" instead of replacing it or landing in front.
    note->_title->end(false);

    type_text(note->_title, QStringLiteral("ping list ✓"));

    // The row is looked up after the typing, not before, because the one shown earlier may have
    // been replaced by then.
    QWidget* row = rows_of(*app.main_win).value(0);
    QVERIFY(row);
    QCOMPARE(accessible_name(row_button(row, "focus_btn")), QStringLiteral("Show note: Shopping list ✓"));
    QCOMPARE(accessible_name(row_button(row, "delete_btn")),
             QStringLiteral("Delete permanently: Shopping list ✓"));
}

void TestAccessibleNames::note_header_names_follow_its_state() {
    AppDataDir data;
    WispenApp app;
    NoteWindow* note = add_note(app, Json{{"title", "Shopping"}});
    QCOMPARE(accessible_name(note->_title), QStringLiteral("Note title"));
    QCOMPARE(accessible_name(note->_text), QStringLiteral("Note text"));
    QCOMPARE(accessible_name(note->_share_btn), QStringLiteral("Copy to clipboard"));
    QCOMPARE(accessible_name(note->_bell_btn), QStringLiteral("Set reminder"));
    // The name tells what a click will do, not the mode the note is in: a text note offers the
    // checklist, and after the click below it offers text.
    QCOMPARE(accessible_name(note->_mode_btn), QStringLiteral("Switch to checklist"));

    QTest::mouseClick(note->_mode_btn, Qt::LeftButton);
    QCOMPARE(accessible_name(note->_mode_btn), QStringLiteral("Switch to text"));
    QCOMPARE(accessible_name(note->_add_btn), QStringLiteral("Add checklist item"));

    // Set up before the bell is clicked. The name is compared straight after that click, so the
    // dialog has to be answered while the click is still being handled.
    answer_dialogs(QDialog::Accepted, [](QDialog& dialog) {
        auto* editor = dialog.findChild<QDateTimeEdit*>("dt_edit");
        editor->setDate(QDate(2099, 3, 5));
        editor->setTime(QTime(14, 7));
        dialog.findChild<QPushButton*>("btn_set")->click();
    });
    QTest::mouseClick(note->_bell_btn, Qt::LeftButton);
    // Month, day, hour and minute are padded to two digits: 5 March, 14 hours and 7 minutes become
    // "2099-03-05 14:07".
    QCOMPARE(accessible_name(note->_bell_btn), QStringLiteral("Reminder: 2099-03-05 14:07"));

    // The click changes the visible text to a tick, which says nothing when read aloud. The name
    // must therefore not follow the button's text.
    QTest::mouseClick(note->_share_btn, Qt::LeftButton);
    QCOMPARE(note->_share_btn->text(), QStringLiteral("✓"));
    QCOMPARE(accessible_name(note->_share_btn), QStringLiteral("Copy to clipboard"));
}

void TestAccessibleNames::note_close_button_is_described() {
    AppDataDir data;
    WispenApp app;
    NoteWindow* note = add_note(app, Json{{"title", "Shopping"}});
    QCOMPARE(accessible_name(note->_close_btn), QStringLiteral("Hide note"));
    const QString description = accessible_text(note->_close_btn, QAccessible::Description);
    // The exact wording is left open; it has to be in words and to add something to the name, not
    // repeat it.
    QVERIFY2(in_words(description) && description != QStringLiteral("Hide note"), qPrintable(description));
}

void TestAccessibleNames::checklist_row_names_follow_its_text() {
    AppDataDir data;
    WispenApp app;
    NoteWindow* note =
        add_note(app, Json{{"mode", "checklist"}, {"checklist", Json::array({Json{{"text", ""}}})}});
    note->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(note));
    CheckItem* item = note->findChild<CheckItem*>();
    QVERIFY(item);
    // With no text the names stand alone, without a colon. The typing below then appends the text
    // to the names of the tick box and the remove button.
    QCOMPARE(accessible_name(item->_check), QStringLiteral("Done"));
    QCOMPARE(accessible_name(item->_rm), QStringLiteral("Remove item"));
    QCOMPARE(accessible_name(item->_edit), QStringLiteral("Checklist item"));

    item->focus();
    type_text(item->_edit, QStringLiteral("Brot für Oma"));

    QCOMPARE(accessible_name(item->_check), QStringLiteral("Done: Brot für Oma"));
    QCOMPARE(accessible_name(item->_rm), QStringLiteral("Remove item: Brot für Oma"));
    // The field keeps its fixed name, because its text already reaches the screen reader as its
    // value; in the name as well it would be heard twice.
    QCOMPARE(accessible_name(item->_edit), QStringLiteral("Checklist item"));
    QCOMPARE(accessible_text(item->_edit, QAccessible::Value), QStringLiteral("Brot für Oma"));
}

void TestAccessibleNames::swatches_are_named_after_their_colour_data() {
    QTest::addColumn<int>("index");
    // One row for each colour, tagged with the colour's name. The index serves both the COLOURS
    // entry and the swatch, so the dialog has to hold its swatches in the order of COLOURS.
    for (int i = 0; i < int(COLOURS.size()); ++i)
        QTest::newRow(COLOURS[i].second) << i;
}

void TestAccessibleNames::swatches_are_named_after_their_colour() {
    QFETCH(int, index);
    NewNoteDialog dialog;
    ColourSwatch* swatch = dialog.findChildren<ColourSwatch*>().value(index);
    QVERIFY(swatch);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(swatch);
    QVERIFY(face);

    QCOMPARE(face->text(QAccessible::Name),
             QStringLiteral("Colour: ") + QString::fromLatin1(COLOURS[index].second));
    QCOMPARE(face->role(), QAccessible::RadioButton);
    QVERIFY(face->state().checkable);
    // The first swatch starts out chosen. `checked` is a bit-field, and bool() turns it into a
    // plain value of the type on the other side of the comparison.
    QCOMPARE(bool(face->state().checked), index == 0);

    // Its press action chooses it, as a screen reader's "activate" does.
    QAccessibleActionInterface* actions = face->actionInterface();
    QVERIFY(actions);
    actions->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(dialog.get_values().first, QString::fromLatin1(COLOURS[index].first));
    // state() returns a value, not a live view, so it is asked again after the press.
    QVERIFY(face->state().checked);
}

// `index` separates fields that share an object name: of the two called "port_edit", 0 is the
// interval and 1 the port. The last column holds just the start of a description, so the rest of a
// longer text can change freely.
void TestAccessibleNames::dialog_fields_data() {
    QTest::addColumn<Build>("build");
    QTest::addColumn<QString>("object_name");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description_starts");
    QTest::newRow("new note: close") << dialog<NewNoteDialog>() << "close" << 0 << "Close"
                                     << "";
    QTest::newRow("new note: slider") << dialog<NewNoteDialog>() << "op_slider" << 0 << "Opacity"
                                      << "";
    QTest::newRow("settings: interval")
        << dialog<SettingsDialog>(Json::object()) << "port_edit" << 0 << "Autosave interval in seconds"
        << "How often notes are saved";
    QTest::newRow("settings: port") << dialog<SettingsDialog>(Json::object()) << "port_edit" << 1
                                    << "Instance check port"
                                    << "Requires restart. Change this if port 47321";
    QTest::newRow("settings: path") << dialog<SettingsDialog>(Json::object()) << "path_edit" << 0
                                    << "Sync folder path"
                                    << "Point to OneDrive";
    QTest::newRow("settings: browse")
        << dialog<SettingsDialog>(Json::object()) << "btn_browse" << 0 << "Browse\u2026"
        << "Choose the sync folder";
    QTest::newRow("reminder: date and time")
        << dialog<ReminderDialog>(std::optional<QString>()) << "dt_edit" << 0 << "Reminder date and time"
        << "";
    QTest::newRow("reminder: close") << dialog<ReminderDialog>(std::optional<QString>()) << "close" << 0
                                     << "Close"
                                     << "";
}

void TestAccessibleNames::dialog_fields() {
    QFETCH(Build, build);
    QFETCH(QString, object_name);
    QFETCH(int, index);
    QFETCH(QString, name);
    QFETCH(QString, description_starts);
    Scene scene;
    QWidget* window = build(scene);

    QWidget* control = window->findChildren<QWidget*>(object_name).value(index);
    QVERIFY(control);
    QCOMPARE(accessible_name(control), name);
    const QString description = accessible_text(control, QAccessible::Description);
    // Every string starts with the empty string, so startsWith() alone would accept whatever
    // description came. An empty cell therefore demands that there be none.
    if (description_starts.isEmpty())
        QVERIFY2(description.isEmpty(), qPrintable(description));
    else
        QVERIFY2(description.startsWith(description_starts), qPrintable(description));
}

// Widgets need a QApplication, which this macro creates before it runs the slots.
QTEST_MAIN(TestAccessibleNames)
#include "test_accessible_names.moc"
