/*
 * Checks the main window of the notes app from outside: its texts, style sheet and layout, the row
 * shown for a note, and what clicks, keys, closing and resizing do. Apart from the pure style-text
 * check, a test makes its own data directory and its own app, adds notes from small JSON records
 * where it needs them, and then reads the list rows back through the widget tree. The helpers at
 * the top build the records, take rows apart and send keys. Tests that remove rows or look at
 * pixels also run pending events and deferred deletions first, since focus, layout and widget
 * lifetime settle only then.
 */
#include "main_window/main_window.h"
#include "app/wispen_app.h"
#include "app/app_test_support.h"
#include "dialogs/new_note_dialog.h"
#include "dialogs/settings_dialog.h"
#include "main_window/note_list_rows.h"
#include "note_window/note_window.h"
#include "support/raise_probe.h"
#include "support/window_states.h"

#include <QFontMetrics>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// One call of the app's tray_message callback, kept so that the closing test can compare the texts
// and the duration after its loop has ended.
struct Balloon {
    QString title;
    QString text;
    int duration_ms;
};

// The widgets of a row from left to right.
QList<QWidget*> parts_of(QWidget* row) {
    QList<QWidget*> parts;
    // Spacers and nested layouts have no widget, so itemAt(i)->widget() is null for them and they
    // are skipped. The indices the tests use therefore count widgets, not layout items.
    for (int i = 0; i < row->layout()->count(); ++i)
        if (QWidget* part = row->layout()->itemAt(i)->widget())
            parts.append(part);
    return parts;
}

// Holds just the three keys the tests vary. Callers that do not care about the colour take the
// default.
Json note_record(const QString& title, bool visible, const char* color = "#1a3d6e") {
    return Json{{"title", title.toStdString()}, {"color", color}, {"visible", visible}};
}

// The record goes on as a pointer. Callers pass a temporary, which lives until the whole add_note
// statement ends, so the pointer is valid during _create_note but must not be kept by code that
// runs later.
NoteWindow* add_note(WispenApp& app, const Json& record) {
    return app._create_note(QString::fromStdString(record.value("color", std::string("#3d2e6e"))), 0.92,
                            &record);
}

QStringList titles_of(const QList<NoteWindow*>& notes) {
    QStringList titles;
    for (const NoteWindow* note : notes)
        titles << note->title_text();
    return titles;
}

// Reads what is on disk, not what the app holds in memory, so a caller has to save first. A record
// without a title gives an empty string instead of being dropped, which keeps the list as long as
// the file.
QStringList titles_in_file(const QString& path) {
    QStringList titles;
    for (const Json& record : read_json(path))
        titles << QString::fromStdString(record.value("title", std::string()));
    return titles;
}

// The main window holds the keyboard, as after the user clicked into it.
bool activate_main_window(WispenApp& app) {
    // activateWindow() is only a request to the window system. The wait that follows turns a
    // refusal into false, which callers must check before they send keys.
    app.main_win->activateWindow();
    return QTest::qWaitForWindowActive(app.main_win.get());
}

// A key pressed and released on the keyboard, going wherever the active window has its focus.
void press_key(WispenApp& app, Qt::Key key) {
    // The key is sent to the native window and not to a chosen widget, so Qt itself picks the
    // receiver by focus. Sending it straight to a button would hide the focus mistakes these tests
    // look for.
    QTest::keyClick(app.main_win->windowHandle(), key);
    // A key may remove a note and rebuild rows. Events run first and deferred deletions after
    // them, so the next look at the rows and the focus sees the settled state.
    QCoreApplication::processEvents();
    process_deferred_deletes();
}

// Appends whole pieces, so a piece made of two UTF-16 units, such as an emoji, stays intact. Zero
// times gives an empty string.
QString repeated(const QString& piece, int times) {
    QString text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

} // namespace

// Qt Test runs each private slot as a test of its own; a slot with the suffix _data fills a table
// first, and its partner then runs once per table row. The class has no fields, so tests share
// nothing through it. Where a test uses both, AppDataDir is declared before WispenApp: locals are
// destroyed in reverse order, so the directory object outlives the app.
class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void window_texts_and_sizes();
    void style_is_set_once_on_the_central_widget();
    void style_rules_in_order();
    void list_area_layout();
    void bottom_buttons_data();
    void bottom_buttons();
    void bottom_buttons_reach_the_controller();
    void new_button_opens_the_new_note_dialog();
    void row_for_a_note_data();
    void row_for_a_note();
    void count_includes_hidden_notes();
    void rows_follow_the_list_order();
    void delete_click_survives_the_rebuild_it_triggers();
    void keys_after_a_removal_remove_nothing_data();
    void keys_after_a_removal_remove_nothing();
    void tab_goes_through_rebuilt_rows_in_list_order();
    void focus_button_shows_a_hidden_note_data();
    void focus_button_shows_a_hidden_note();
    void closing_hides_and_announces_every_time();
    void cannot_shrink_below_minimum();
    void rows_fit_the_list_data();
    void rows_fit_the_list();
    void a_cut_title_ends_in_an_ellipsis_data();
    void a_cut_title_ends_in_an_ellipsis();
};

void TestMainWindow::window_texts_and_sizes() {
    AppDataDir data;
    WispenApp app;
    MainWindow& window = *app.main_win;
    QCOMPARE(window.windowTitle(), QStringLiteral("Wispen"));
    QCOMPARE(window.minimumSize(), QSize(320, 480));
    // The window opens at exactly its minimum size, so this also fails if some content forces it
    // to open larger.
    QCOMPARE(window.size(), QSize(320, 480));
    QVERIFY(window.isVisible());
    QVERIFY(!window.windowIcon().isNull());

    QCOMPARE(window.findChild<QLabel*>("app_title")->text(), QStringLiteral("Wispen"));
    QCOMPARE(window.findChild<QLabel*>("sub")->text(),
             QStringLiteral("Your notes wisp like a bee on the desktop"));
    // The label has a leading "v" that APP_VERSION lacks. Both texts are written out here, so a
    // new version number means changing both lines.
    QCOMPARE(window.findChild<QLabel*>("ver_lbl")->text(), QStringLiteral("v5.3.2703"));
    QCOMPARE(APP_VERSION, QStringLiteral("5.3.2703"));
    // Compares pointers: the label found by its object name must be the very one the window
    // updates through _notes_label.
    QCOMPARE(window.findChild<QLabel*>("section_lbl"), window._notes_label);
    QCOMPARE(window._notes_label->text(), QStringLiteral("WISPS  (0)"));

    auto* new_btn = window.findChild<QPushButton*>("new_btn");
    QVERIFY(new_btn);
    QCOMPARE(new_btn->text(), QString::fromUtf8("\xEF\xBC\x8B  New Wisp    Ctrl+N"));
    QCOMPARE(new_btn->cursor().shape(), Qt::PointingHandCursor);

    const QList<QFrame*> dividers = window.findChildren<QFrame*>("divider");
    QCOMPARE(dividers.size(), 2);
    for (QFrame* divider : dividers)
        QCOMPARE(divider->frameShape(), QFrame::HLine);

    // The header picture is the painted icon at 32 pixels.
    bool found_header_picture = false;
    // A label without a picture returns a null pixmap of size 0 by 0, so text labels cannot match
    // by accident.
    for (QLabel* label : window.findChildren<QLabel*>())
        if (label->pixmap().size() == QSize(32, 32))
            found_header_picture = true;
    QVERIFY(found_header_picture);
}

void TestMainWindow::style_is_set_once_on_the_central_widget() {
    AppDataDir data;
    WispenApp app;
    MainWindow& window = *app.main_win;
    // A style sheet on the central widget reaches all its descendants, so one sheet is enough for
    // the whole window.
    QCOMPARE(window.centralWidget()->styleSheet(), MAIN_STYLE);
    QVERIFY(window.styleSheet().isEmpty());
    // This holds only while the list is empty: the coloured dot of a note row carries a style
    // sheet of its own, so adding a note to this test would make it fail.
    for (QWidget* child : window.findChildren<QWidget*>())
        if (child != window.centralWidget())
            QVERIFY2(child->styleSheet().isEmpty(), qPrintable(child->objectName()));
}

void TestMainWindow::style_rules_in_order() {
    QStringList selectors;
    // Relies on the sheet having one rule per line. The part before the first " {" is the
    // selector, so "QLabel#sub { ... }" gives "QLabel#sub", and a selector list joined by a comma
    // stays one entry.
    for (const QString& line : MAIN_STYLE.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        selectors.append(line.section(QStringLiteral(" {"), 0, 0));
    // The order matters as well as the names. Between rules of equal weight the later one wins in
    // a Qt style sheet, and a pressed button is usually hovered too, so ":pressed" has to come
    // after ":hover" to show.
    const QStringList expected{"QWidget",
                               "QLabel#app_title",
                               "QLabel#sub",
                               "QLabel#ver_lbl",
                               "QLabel#section_lbl",
                               "QPushButton#new_btn",
                               "QPushButton#new_btn:hover",
                               "QPushButton#new_btn:pressed",
                               "QPushButton#icon_btn",
                               "QPushButton#icon_btn:hover",
                               "QPushButton#icon_btn:pressed",
                               "QFrame#divider",
                               "QScrollArea#notes_scroll",
                               "QScrollArea#notes_scroll > QWidget > QWidget",
                               "QScrollBar:vertical",
                               "QScrollBar::handle:vertical",
                               "QScrollBar::handle:vertical:hover",
                               "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical",
                               "QWidget#scroll_inner",
                               "QWidget#note_row",
                               "QWidget#note_row:hover",
                               "QLabel#note_lbl",
                               "QLabel#note_lbl_dim",
                               "QLabel#hidden_badge",
                               "QPushButton#focus_btn",
                               "QPushButton#focus_btn:hover",
                               "QPushButton#delete_btn",
                               "QPushButton#delete_btn:hover"};
    QCOMPARE(selectors, expected);
    // The rules below are compared with their closing "}\n", so a property added at the end of one
    // of them is noticed too.
    QVERIFY(MAIN_STYLE.startsWith(QStringLiteral(
        "QWidget { background: #12121a; font-family: 'Segoe UI', sans-serif; color: #e8e8f5; }\n")));
    QVERIFY(MAIN_STYLE.contains(QStringLiteral(
        "QPushButton#icon_btn { background: rgba(255,255,255,0.06); border: 1px solid rgba(255,255,255,0.1); "
        "border-radius: 8px; color: rgba(200,200,220,0.65); font-size: 17px; }\n")));
    QVERIFY(MAIN_STYLE.contains(QStringLiteral(
        "QLabel#hidden_badge { font-size: 9px; font-weight: 600; letter-spacing: 0.8px; "
        "color: rgba(160,150,220,0.55); background: rgba(124,110,240,0.12); "
        "border: 1px solid rgba(124,110,240,0.22); border-radius: 4px; padding: 1px 5px; }\n")));
    QVERIFY(MAIN_STYLE.contains(
        QStringLiteral("QPushButton#new_btn { background: #7c6ef0; border: none; border-radius: 12px; "
                       "color: #fff; font-size: 14px; font-weight: 600; padding: 12px 0; }\n")));
}

void TestMainWindow::list_area_layout() {
    AppDataDir data;
    WispenApp app;
    MainWindow& window = *app.main_win;
    auto* scroll = window.findChild<QScrollArea*>("notes_scroll");
    QCOMPARE(scroll, window._scroll);
    // A resizable content widget follows the width of the viewport. With the horizontal bar
    // switched off, content that stayed wider could not be scrolled into view, so these two
    // settings belong together.
    QVERIFY(scroll->widgetResizable());
    QCOMPARE(scroll->frameShape(), QFrame::NoFrame);
    QCOMPARE(scroll->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(scroll->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    QCOMPARE(scroll->widget(), window._scroll_content);
    QCOMPARE(window._scroll_content->objectName(), QStringLiteral("scroll_inner"));
    QCOMPARE(window._scroll_content->layout(), window._notes_list);
    QCOMPARE(window._notes_list->spacing(), 6);
    QCOMPARE(window._notes_list->contentsMargins(), QMargins(0, 0, 4, 0));
    // Without top alignment a few rows would be spread over the height of the list instead of
    // staying together at its upper end.
    QCOMPARE(window._notes_list->alignment(), Qt::AlignTop);

    auto* outer = qobject_cast<QVBoxLayout*>(window.centralWidget()->layout());
    QVERIFY(outer);
    QCOMPARE(outer->contentsMargins(), QMargins(24, 24, 24, 20));
    QCOMPARE(outer->spacing(), 0);
    // The stretch of 1 gives spare window height to the list. If the scroll area were not directly
    // in this layout, indexOf() would return -1 and stretch() would then return -1 as well, so the
    // check also covers its place.
    QCOMPARE(outer->stretch(outer->indexOf(scroll)), 1);
}

void TestMainWindow::bottom_buttons_data() {
    // The position is the index among the children named "icon_btn", the same order in which
    // bottom_buttons_reach_the_controller clicks them.
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tooltip");
    QTest::newRow("settings") << 0 << QStringLiteral("\u2699") << QStringLiteral("Settings");
    QTest::newRow("force sync") << 1 << QStringLiteral("\u21BB")
                                << QStringLiteral("Force sync \u2014 save & sync notes now");
    QTest::newRow("hide all") << 2 << QStringLiteral("\u229F") << QStringLiteral("Hide all notes");
    QTest::newRow("show all") << 3 << QStringLiteral("\u229E") << QStringLiteral("Show all notes");
}

void TestMainWindow::bottom_buttons() {
    QFETCH(int, position);
    QFETCH(QString, text);
    QFETCH(QString, tooltip);
    AppDataDir data;
    WispenApp app;
    const QList<QPushButton*> buttons = app.main_win->findChildren<QPushButton*>("icon_btn");
    QCOMPARE(buttons.size(), 4);
    QPushButton* button = buttons.at(position);
    QCOMPARE(button->text(), text);
    QCOMPARE(button->toolTip(), tooltip);
    QCOMPARE(button->size(), QSize(36, 36));
    // Equal minimum and maximum sizes are what make the button fixed; the current size alone could
    // still change with the layout.
    QCOMPARE(button->minimumSize(), QSize(36, 36));
    QCOMPARE(button->maximumSize(), QSize(36, 36));
    QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
}

void TestMainWindow::bottom_buttons_reach_the_controller() {
    AppDataDir data;
    WispenApp app;
    NoteWindow* note = add_note(app, note_record(QStringLiteral("one"), true));
    const QList<QPushButton*> buttons = app.main_win->findChildren<QPushButton*>("icon_btn");

    QStringList dialogs;
    // The handler is set before the clicks because a modal dialog would otherwise wait for a user.
    // Settings are told by type and a message box by its title; a dialog of another kind adds
    // nothing to the list.
    answer_dialogs(QDialog::Rejected, [&dialogs](QDialog& dialog) {
        if (qobject_cast<SettingsDialog*>(&dialog))
            dialogs << QStringLiteral("settings");
        else if (auto* box = qobject_cast<QMessageBox*>(&dialog))
            dialogs << box->windowTitle();
    });
    buttons.at(0)->click();
    buttons.at(1)->click();
    QCOMPARE(dialogs, (QStringList{QStringLiteral("settings"), QStringLiteral("Sync Complete")}));

    // Hiding has to come before showing: the note starts visible, so "show all" alone would prove
    // nothing.
    buttons.at(2)->click();
    QVERIFY(!note->isVisible());
    buttons.at(3)->click();
    QVERIFY(note->isVisible());
}

void TestMainWindow::new_button_opens_the_new_note_dialog() {
    AppDataDir data;
    WispenApp app;
    int new_note_dialogs = 0;
    answer_dialogs(QDialog::Rejected, [&new_note_dialogs](QDialog& dialog) {
        if (qobject_cast<NewNoteDialog*>(&dialog))
            ++new_note_dialogs;
    });
    app.main_win->findChild<QPushButton*>("new_btn")->click();
    QCOMPARE(new_note_dialogs, 1);
    // The dialog was answered with Rejected, so cancelling must leave no note behind.
    QVERIFY(app.notes.isEmpty());
}

void TestMainWindow::row_for_a_note_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<QString>("shown_title");

    const QString bee = QString::fromUtf8("\xF0\x9F\x90\x9D");
    // Only a truly empty title is replaced by "Untitled"; the row with three spaces shows that
    // blanks are neither trimmed nor treated as empty.
    QTest::newRow("empty title") << QString() << true << QStringLiteral("Untitled");
    // 24 is the longest title shown unchanged. With 25 characters the label holds the first 24
    // plus "…", which makes 25 again.
    QTest::newRow("24 characters") << repeated(QStringLiteral("a"), 24) << true
                                   << repeated(QStringLiteral("a"), 24);
    QTest::newRow("25 characters") << repeated(QStringLiteral("b"), 25) << true
                                   << repeated(QStringLiteral("b"), 24) + QStringLiteral("\u2026");
    QTest::newRow("only spaces") << QStringLiteral("   ") << true << QStringLiteral("   ");
    QTest::newRow("emoji title") << bee + QStringLiteral(" hive") << true << bee + QStringLiteral(" hive");
    // Each emoji is two UTF-16 units; the cut counts characters and never splits one.
    QTest::newRow("24 emoji") << repeated(bee, 24) << true << repeated(bee, 24);
    QTest::newRow("25 emoji") << repeated(bee, 25) << true << repeated(bee, 24) + QStringLiteral("\u2026");
    QTest::newRow("hidden") << QStringLiteral("Groceries") << false << QStringLiteral("Groceries");
    QTest::newRow("hidden untitled") << QString() << false << QStringLiteral("Untitled");
}

void TestMainWindow::row_for_a_note() {
    QFETCH(QString, title);
    QFETCH(bool, visible);
    QFETCH(QString, shown_title);
    AppDataDir data;
    WispenApp app;
    // The colour goes in with capital letters, while the dot's style below is expected in lower
    // case, so the colour is normalised somewhere between the record and the row.
    add_note(app, note_record(title, visible, "#1A3D6E"));

    const QList<QWidget*> rows = rows_of(*app.main_win);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first()->objectName(), QStringLiteral("note_row"));
    QCOMPARE(rows.first()->layout()->contentsMargins(), QMargins(10, 6, 10, 6));
    QCOMPARE(rows.first()->layout()->spacing(), 6);

    const QList<QWidget*> parts = parts_of(rows.first());
    // A visible note has dot, title, focus button and delete button. A hidden one has its badge
    // inserted at index 2, which makes five.
    QCOMPARE(parts.size(), visible ? 4 : 5);
    auto* dot = qobject_cast<QLabel*>(parts.at(0));
    QVERIFY(dot && dot->text().isEmpty());
    QCOMPARE(dot->size(), QSize(10, 10));
    QCOMPARE(dot->styleSheet(),
             visible ? QStringLiteral("background: #1a3d6e; border-radius: 3px;")
                     : QStringLiteral("background: #1a3d6e; border-radius: 3px; opacity: 0.4;"));

    auto* label = qobject_cast<QLabel*>(parts.at(1));
    QVERIFY(label);
    QCOMPARE(label->text(), shown_title);
    QCOMPARE(label->objectName(), visible ? QStringLiteral("note_lbl") : QStringLiteral("note_lbl_dim"));

    if (!visible) {
        auto* badge = qobject_cast<QLabel*>(parts.at(2));
        QVERIFY(badge);
        QCOMPARE(badge->objectName(), QStringLiteral("hidden_badge"));
        QCOMPARE(badge->text(), QStringLiteral("hidden"));
    }
    // The buttons are counted from the end because the badge shifts them: the focus button is at
    // index 2 of 4 parts, but at index 3 of 5.
    auto* focus = qobject_cast<QPushButton*>(parts.at(parts.size() - 2));
    auto* remove = qobject_cast<QPushButton*>(parts.last());
    QVERIFY(focus && remove);
    QCOMPARE(focus->objectName(), QStringLiteral("focus_btn"));
    QCOMPARE(focus->text(), QStringLiteral("\u2197"));
    QCOMPARE(focus->toolTip(), QStringLiteral("Show note"));
    QCOMPARE(focus->size(), QSize(24, 24));
    QCOMPARE(focus->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(remove->objectName(), QStringLiteral("delete_btn"));
    QCOMPARE(remove->text(), QStringLiteral("\u2013"));
    QCOMPARE(remove->toolTip(), QStringLiteral("Delete permanently"));
    QCOMPARE(remove->size(), QSize(24, 24));
    QCOMPARE(remove->cursor().shape(), Qt::PointingHandCursor);
}

void TestMainWindow::count_includes_hidden_notes() {
    AppDataDir data;
    WispenApp app;
    add_note(app, note_record(QStringLiteral("a"), true));
    add_note(app, note_record(QStringLiteral("b"), false));
    add_note(app, note_record(QStringLiteral("c"), false));
    QCOMPARE(app.main_win->_notes_label->text(), QStringLiteral("WISPS  (3)"));
    QCOMPARE(rows_of(*app.main_win).size(), 3);
    QCOMPARE(hidden_badges(*app.main_win), 2);

    // The list passed in decides both the rows and the number in the heading, so an empty list
    // must clear the rows and bring the count back to 0.
    app.main_win->refresh_note_list({});
    QCOMPARE(app.main_win->_notes_label->text(), QStringLiteral("WISPS  (0)"));
    QVERIFY(rows_of(*app.main_win).isEmpty());
}

void TestMainWindow::rows_follow_the_list_order() {
    AppDataDir data;
    WispenApp app;
    for (const char* title : {"first", "second", "third"})
        add_note(app, note_record(QString::fromLatin1(title), true));
    QStringList titles;
    for (QWidget* row : rows_of(*app.main_win))
        titles << qobject_cast<QLabel*>(parts_of(row).at(1))->text();
    QCOMPARE(titles, (QStringList{"first", "second", "third"}));
}

void TestMainWindow::delete_click_survives_the_rebuild_it_triggers() {
    AppDataDir data;
    WispenApp app;
    // A QPointer turns null when its object is destroyed, which lets the test tell "removed from
    // the list" from "deleted".
    QPointer<NoteWindow> doomed = add_note(app, note_record(QStringLiteral("doomed"), true));
    add_note(app, note_record(QStringLiteral("kept"), true));
    QCoreApplication::processEvents();

    QWidget* first_row = rows_of(*app.main_win).first();
    QPointer<QPushButton> clicked = first_row->findChild<QPushButton*>("delete_btn");
    // Press and release are handled inside this call, so the removal and the rebuild of the list
    // run while the button is still in its own click handler. Deleting the button at that point
    // would leave the handler working on freed memory.
    QTest::mouseClick(clicked, Qt::LeftButton);

    // The clicked button and its row outlive their own click handling.
    QVERIFY(clicked);
    QVERIFY(doomed);
    QCOMPARE(app.notes.size(), 1);
    QCOMPARE(app.main_win->_notes_label->text(), QStringLiteral("WISPS  (1)"));
    QCOMPARE(rows_of(*app.main_win).size(), 1);
    // The old row is still alive here but must no longer count as a row. Only its address is
    // compared.
    QVERIFY(!rows_of(*app.main_win).contains(first_row));

    // Now the postponed deletions run, and both the button and the note have to be gone; if they
    // stayed, every removal would leak.
    process_deferred_deletes();
    QVERIFY(!clicked);
    QVERIFY(!doomed);
    QCOMPARE(qobject_cast<QLabel*>(parts_of(rows_of(*app.main_win).first()).at(1))->text(),
             QStringLiteral("kept"));
}

void TestMainWindow::keys_after_a_removal_remove_nothing_data() {
    // The index of the row to remove and the titles that must be left. Middle, last and first row
    // are covered because the neighbour that could inherit the focus differs in each case.
    QTest::addColumn<int>("removed");
    QTest::addColumn<QStringList>("kept");
    QTest::newRow("a row with rows below") << 2 << QStringList{"A", "B", "D"};
    QTest::newRow("the last row") << 3 << QStringList{"A", "B", "C"};
    QTest::newRow("the first row") << 0 << QStringList{"B", "C", "D"};
}

// A click on "–" gives that button the keyboard focus. Handed on to a button of another row
// when the row goes, a Space or Return pressed next would remove a note nobody chose.
void TestMainWindow::keys_after_a_removal_remove_nothing() {
    QFETCH(int, removed);
    QFETCH(QStringList, kept);
    AppDataDir data;
    WispenApp app;
    for (const char* title : {"A", "B", "C", "D"})
        add_note(app, note_record(QString::fromLatin1(title), true));
    // Without an active window there is no focus widget and the keys would reach nothing, so the
    // test would pass without testing anything.
    QVERIFY(activate_main_window(app));
    // A scroll area scrolls to a child that receives the focus, so moving the focus after a
    // removal could make the list jump. The value is compared again at the end.
    const int scrolled = app.main_win->_scroll->verticalScrollBar()->value();

    QTest::mouseClick(rows_of(*app.main_win).at(removed)->findChild<QPushButton*>("delete_btn"),
                      Qt::LeftButton);
    QCoreApplication::processEvents();
    process_deferred_deletes();
    press_key(app, Qt::Key_Space);
    press_key(app, Qt::Key_Return);
    press_key(app, Qt::Key_Enter);

    QCOMPARE(titles_of(app.notes), kept);
    QCOMPARE(rows_of(*app.main_win).size(), 3);
    // The focus must stay in the main window, so the keyboard still works there, but outside every
    // remaining row, so that no key can press a row's button.
    QWidget* focused = QApplication::focusWidget();
    QVERIFY(focused && app.main_win->isAncestorOf(focused));
    for (QWidget* row : rows_of(*app.main_win))
        QVERIFY2(!row->isAncestorOf(focused), qPrintable(focused->objectName()));
    QCOMPARE(app.main_win->_scroll->verticalScrollBar()->value(), scrolled);
    // Saving and reading the file back makes sure that the notes on disk match the list in memory:
    // removing index 2 leaves A, B and D in both.
    app._do_save();
    QCOMPARE(titles_in_file(data.notes_file()), kept);
}

// Tab from one row's "–" reaches the next row's "↗", also when the next row was built anew.
void TestMainWindow::tab_goes_through_rebuilt_rows_in_list_order() {
    AppDataDir data;
    WispenApp app;
    for (const char* title : {"A", "B", "C", "D"})
        add_note(app, note_record(QString::fromLatin1(title), true));
    // B's row is built anew for its hidden look, C's for its shown one.
    QTest::mouseClick(app.notes.at(1)->_close_btn, Qt::LeftButton);
    // The list is refreshed after hiding and again after showing, so C's row changes its look
    // twice. A single refresh at the end would find C as visible as before and have no reason to
    // build its row anew.
    app.notes.at(2)->hide();
    app.main_win->refresh_note_list(app.notes);
    app.notes.at(2)->show();
    app.main_win->refresh_note_list(app.notes);
    QCoreApplication::processEvents();
    process_deferred_deletes();
    QVERIFY(activate_main_window(app));
    // Starting on A's last button makes the next Tab cross from an untouched row into a rebuilt
    // one.
    rows_of(*app.main_win).at(0)->findChild<QPushButton*>("delete_btn")->setFocus(Qt::TabFocusReason);

    QStringList reached;
    for (int press = 0; press < 4; ++press) {
        press_key(app, Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused);
        const QList<QWidget*> rows = rows_of(*app.main_win);
        // Matches row i with note i, which relies on rows following the order of app.notes. A
        // focus outside all rows adds nothing, so a wrong stop leaves the list too short and the
        // comparison fails.
        for (int i = 0; i < rows.size(); ++i)
            if (rows.at(i)->isAncestorOf(focused))
                reached << QStringLiteral("%1 %2").arg(titles_of(app.notes).at(i), focused->objectName());
    }
    QCOMPARE(reached, (QStringList{"B focus_btn", "B delete_btn", "C focus_btn", "C delete_btn"}));
    // The fourth Tab ended on C's delete button, so Space must remove C. This is the counterpart
    // of the removal test: a focus the user moved there on purpose does act.
    press_key(app, Qt::Key_Space);
    QCOMPARE(titles_of(app.notes), (QStringList{"A", "B", "D"}));
}

void TestMainWindow::focus_button_shows_a_hidden_note_data() {
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("minimized"); // by the task bar
    QTest::newRow("hidden note") << false << false;
    QTest::newRow("note behind the main window") << true << false;
    // Qt still reports a minimized window as visible, so the button cannot decide by isVisible()
    // alone whether the note needs restoring.
    QTest::newRow("note minimized") << true << true;
}

void TestMainWindow::focus_button_shows_a_hidden_note() {
    QFETCH(bool, visible);
    QFETCH(bool, minimized);
    AppDataDir data;
    WispenApp app;
    NoteWindow* note = add_note(app, note_record(QStringLiteral("tucked away"), visible));
    QCOMPARE(note->isVisible(), visible);
    if (minimized)
        QVERIFY(leave_window(note, QStringLiteral("minimized")));
    // Taken before the click: bringing the note forward must neither move nor resize it.
    const QRect place = note->geometry();
    // Made only after the note was created and perhaps minimized, so raises from that preparation
    // do not enter the count of exactly one below.
    RaiseProbe probe(note);
    // The user clicks in the main window, which has the focus; showing alone would leave it there.
    app.main_win->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(app.main_win.get()));

    QTest::mouseClick(rows_of(*app.main_win).first()->findChild<QPushButton*>("focus_btn"), Qt::LeftButton);

    QVERIFY(note->isVisible());
    QCOMPARE(probe.raises, 1);
    // Activation and the change of window state go through the window system and may arrive later,
    // so both are polled and not compared at once.
    QTRY_COMPARE(QApplication::activeWindow(), note);
    QTRY_VERIFY(!(note->windowHandle()->windowState() & Qt::WindowMinimized));
    QCOMPARE(note->geometry(), place);
    const QList<QWidget*> rows = rows_of(*app.main_win);
    QCOMPARE(rows.size(), 1);
    // The row must follow without an explicit refresh from the test: the normal label is there and
    // the badge is gone, also for the note that started hidden.
    QVERIFY(rows.first()->findChild<QLabel*>("note_lbl"));
    QVERIFY(!rows.first()->findChild<QLabel*>("hidden_badge"));
}

void TestMainWindow::closing_hides_and_announces_every_time() {
    AppDataDir data;
    WispenApp app;
    NoteWindow* note = add_note(app, note_record(QStringLiteral("stays"), true));
    QList<Balloon> balloons;
    app.tray_message = [&balloons](const QString& title, const QString& text, int ms) {
        balloons.append({title, text, ms});
    };

    // Two rounds, because a message shown only at the first closing would pass a single one.
    for (int round = 0; round < 2; ++round) {
        app._show_main();
        QVERIFY(app.main_win->isVisible());
        // close() returns false when the close event is ignored. The window therefore refuses to
        // close and hides itself instead, which keeps the app and its notes running.
        QVERIFY(!app.main_win->close());
        QVERIFY(!app.main_win->isVisible());
    }
    // Exactly one message per closing; showing the window again must not add any.
    QCOMPARE(balloons.size(), 2);
    for (const Balloon& balloon : balloons) {
        QCOMPARE(balloon.title, QStringLiteral("Wispen is still running"));
        QCOMPARE(balloon.text, QStringLiteral("Find it in the system tray (bottom-right). "
                                              "Right-click the icon to quit or manage notes."));
        QCOMPARE(balloon.duration_ms, 4000);
    }
    QCOMPARE(app.notes.size(), 1);
    QVERIFY(note->isVisible());
}

void TestMainWindow::cannot_shrink_below_minimum() {
    AppDataDir data;
    WispenApp app;
    // 200 by 300 lies below the minimum in both directions and ends at 320 by 480, while 400 by
    // 600 is taken as it is.
    app.main_win->resize(200, 300);
    QCOMPARE(app.main_win->size(), QSize(320, 480));
    app.main_win->resize(400, 600);
    QCOMPARE(app.main_win->size(), QSize(400, 600));
}

void TestMainWindow::rows_fit_the_list_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("visible");
    // 24 is the longest title that is not shortened, and W is among the widest letters, so this
    // row asks for about as much width as a Latin title can.
    QTest::newRow("24 wide letters") << repeated(QStringLiteral("W"), 24) << true;
    QTest::newRow("24 wide letters, hidden") << repeated(QStringLiteral("W"), 24) << false;
    // This title has 27 characters, so it is shortened to 24 plus "…", and being hidden it also
    // has to share its row with the badge.
    QTest::newRow("mixed scripts")
        << QStringLiteral("Eink\u00e4ufe f\u00fcr M\u00fcller \u2014 \u65e5\u672c\u8a9e \U0001F34E") << false;
    QTest::newRow("short") << QStringLiteral("Milk") << true;
}

void TestMainWindow::rows_fit_the_list() {
    QFETCH(QString, title);
    QFETCH(bool, visible);
    AppDataDir data;
    WispenApp app;
    // All rows share the width of one content widget, so a long title could also push the buttons
    // of a short neighbour out of view.
    add_note(app, note_record(QStringLiteral("short neighbour"), true));
    add_note(app, note_record(title, visible));
    // Sizes are only final once the window has been shown and laid out; measured earlier, the
    // positions below would mean little.
    QVERIFY(QTest::qWaitForWindowExposed(app.main_win.get()));
    QCoreApplication::processEvents();

    // The title gives way; the badge and both buttons of every row stay in view.
    const QRect view = app.main_win->_scroll->viewport()->rect();
    for (QWidget* row : rows_of(*app.main_win)) {
        QList<QWidget*> kept_whole = {row->findChild<QPushButton*>("focus_btn"),
                                      row->findChild<QPushButton*>("delete_btn")};
        // Only hidden notes have a badge; for the others findChild() returns null and just the two
        // buttons are checked.
        if (auto* badge = row->findChild<QLabel*>("hidden_badge"))
            kept_whole.append(badge);
        for (QWidget* part : kept_whole) {
            // The position is mapped into the viewport because its rectangle starts at (0, 0)
            // there. contains() asks for the whole part, so losing a single pixel column at the
            // edge already fails.
            const QRect shown(part->mapTo(app.main_win->_scroll->viewport(), QPoint(0, 0)), part->size());
            QVERIFY2(view.contains(shown), qPrintable(part->objectName() + QStringLiteral(" is cut off")));
        }
    }
}

void TestMainWindow::a_cut_title_ends_in_an_ellipsis_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<QString>("label_text");
    // Tells whether the painted text is shorter than the label's text, which is a separate matter
    // from the shortening by character count: "Note number 003" has 15 characters and keeps its
    // text, yet is painted cut.
    QTest::addColumn<bool>("cut");
    // Beside the badge only about a dozen characters fit: "Note number 0" alone would not
    // tell note 003 from note 007.
    QTest::newRow("beside the badge")
        << QStringLiteral("Note number 003") << false << QStringLiteral("Note number 003") << true;
    QTest::newRow("24 wide letters") << repeated(QStringLiteral("W"), 24) << true
                                     << repeated(QStringLiteral("W"), 24) << true;
    // Both steps apply here: 15 pairs are 30 characters, shortened to 12 pairs plus "…", and that
    // text is still too wide for the label at the window's smallest width.
    QTest::newRow("shortened and cut")
        << repeated(QStringLiteral("\u65e5\u672c"), 15) << true
        << repeated(QStringLiteral("\u65e5\u672c"), 12) + QStringLiteral("\u2026") << true;
    QTest::newRow("fits") << QStringLiteral("Milk") << true << QStringLiteral("Milk") << false;
}

// The title keeps its shortening to 24 characters; what still does not fit is painted cut with
// "…" at the label's edge, and the label's tooltip tells the whole title.
void TestMainWindow::a_cut_title_ends_in_an_ellipsis() {
    QFETCH(QString, title);
    QFETCH(bool, visible);
    QFETCH(QString, label_text);
    QFETCH(bool, cut);
    AppDataDir data;
    WispenApp app;
    add_note(app, note_record(title, visible));
    QVERIFY(QTest::qWaitForWindowExposed(app.main_win.get()));
    QCoreApplication::processEvents();
    QWidget* row = rows_of(*app.main_win).first();
    auto* label = qobject_cast<QLabel*>(parts_of(row).at(1));
    QVERIFY(label);

    QCOMPARE(label->text(), label_text);
    // The label paints what a label of the same look paints for the text cut to its width.
    const auto paints_as = [label](const QString& text) {
        // The reference gets the same parent, object name and geometry, so the same style rules
        // and background apply, and the two pictures can differ only through the text. It is a
        // local object, so it leaves the row again on return.
        QLabel reference(text, label->parentWidget());
        reference.setObjectName(label->objectName());
        reference.setGeometry(label->geometry());
        reference.show();
        return label->grab().toImage() == reference.grab().toImage();
    };
    // The expected text is worked out from the label's real font and width, so the test does not
    // depend on where a given font happens to cut.
    const QString painted =
        QFontMetrics(label->font()).elidedText(label->text(), Qt::ElideRight, label->contentsRect().width());
    // Guards the table itself: if a font let a "cut" title fit, or "Milk" not fit, the test would
    // fail here and not check the wrong case.
    QCOMPARE(painted != label->text(), cut);
    QVERIFY(paints_as(painted));
    if (cut) {
        QVERIFY(painted.endsWith(QStringLiteral("\u2026")));
        // Shows that the picture comparison can tell the cut text from the whole one; without
        // this, two equally blank pictures would pass.
        QVERIFY(!paints_as(label->text()));
    }

    // In a window wide enough the whole shortened title shows again.
    app.main_win->resize(900, 480);
    // The new width reaches the label only after the layout has run, so the test waits for it
    // before comparing pictures.
    QTRY_VERIFY(label->width() > 500);
    QVERIFY(paints_as(label->text()));
    // The tooltip holds the title as given, not the label's text: for the 30-character title it
    // has all 30, where the label stops after 24 and "…".
    QCOMPARE(label->toolTip(), title);
}

QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
