/*
 * Drives a real WispenApp through its tray icon, tray menu, Ctrl+N shortcut and Quit, and checks
 * the windows, dialogs and saved files that result. Menu tests look an entry up by its visible
 * text and trigger it; the activation test emits the tray icon's signal itself, so no real click
 * on a desktop tray is needed. An AppDataDir is declared before the WispenApp in each test, so it
 * outlives the app that works in it. Where a dialog is expected, answer_dialogs is set up before
 * the action, because the dialog opens and is answered before the triggering call returns.
 */
#include "main_window/main_window.h"
#include "app/wispen_app.h"
#include "app_test_support.h"
#include "dialogs/new_note_dialog.h"
#include "dialogs/settings_dialog.h"
#include "note_window/note_window.h"
#include "support/raise_probe.h"
#include "support/typing.h"
#include "support/window_states.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>

namespace {

QList<QAction*> menu_actions(const WispenApp& app) {
    return app.tray->contextMenu()->actions();
}

// Compares the whole text, leading symbol and spaces included, and returns the first match or
// null. The callers trigger the result directly, so a label changed in the menu must be changed in
// these tests as well.
QAction* action_named(const WispenApp& app, const QString& text) {
    for (QAction* action : menu_actions(app))
        if (action->text() == text)
            return action;
    return nullptr;
}

} // namespace

class TestTray : public QObject {
    Q_OBJECT

private slots:
    void icon_and_tooltip();
    void menu_entries_in_order();
    void menu_style();
    void activation_data();
    void activation();
    void open_wispen_brings_back_the_main_window_data();
    void open_wispen_brings_back_the_main_window();
    void show_and_hide_all_entries();
    void settings_entry_opens_the_settings_dialog();
    void new_wisp_entry_opens_the_new_note_dialog();
    void quit_saves_hides_the_icon_and_ends();
    void ctrl_n_is_an_application_shortcut_of_the_main_window();
    void ctrl_n_reaches_the_new_note_operation_data();
    void ctrl_n_reaches_the_new_note_operation();
    void quit_that_cannot_save_the_notes_asks_first_data();
    void quit_that_cannot_save_the_notes_asks_first();
};

void TestTray::icon_and_tooltip() {
    AppDataDir data;
    WispenApp app;
    QVERIFY(app.tray);
    QCOMPARE(app.tray->toolTip(), QStringLiteral("Wispen"));
    // QIcon has no comparison operator, so both icons are rendered at the same size and compared
    // as images.
    QCOMPARE(app.tray->icon().pixmap(64, 64).toImage(), app._icon.pixmap(64, 64).toImage());
    QVERIFY(app.tray->isVisible());
}

void TestTray::menu_entries_in_order() {
    AppDataDir data;
    WispenApp app;
    QStringList entries;
    // Separators have no text of their own to compare; the dashes stand in for them, so that their
    // positions are checked along with the labels.
    for (QAction* action : menu_actions(app))
        entries << (action->isSeparator() ? QStringLiteral("---") : action->text());
    const QStringList expected{QStringLiteral("\uFF0B  New Wisp"),
                               QStringLiteral("---"),
                               QStringLiteral("Open Wispen"),
                               QStringLiteral("Show All Notes"),
                               QStringLiteral("Hide All Notes"),
                               QStringLiteral("---"),
                               QStringLiteral("\u2699  Settings"),
                               QStringLiteral("---"),
                               QStringLiteral("Quit")};
    QCOMPARE(entries, expected);
    // The menu is the controller's: no widget owns it.
    QVERIFY(!app.tray->contextMenu()->parent());
}

void TestTray::menu_style() {
    AppDataDir data;
    WispenApp app;
    // Two separate checks: the menu really uses the constant, and the constant holds exactly the
    // text below. Changing the style therefore means changing it here too.
    QCOMPARE(app.tray->contextMenu()->styleSheet(), TRAY_MENU_STYLE);
    const QString expected = QStringLiteral(
        "QMenu { background: #1e1e2a; border: 1px solid rgba(255,255,255,0.12); border-radius: 10px; "
        "padding: 6px 4px; font-family: 'Segoe UI', sans-serif; font-size: 13px; color: #e8e8f5; }\n"
        "QMenu::item { padding: 7px 18px; border-radius: 6px; margin: 1px 4px; }\n"
        "QMenu::item:selected { background: rgba(124,110,240,0.35); color: #fff; }\n"
        "QMenu::separator { height: 1px; background: rgba(255,255,255,0.08); margin: 4px 10px; }\n");
    QCOMPARE(TRAY_MENU_STYLE, expected);
}

void TestTray::activation_data() {
    QTest::addColumn<int>("tray");
    QTest::addColumn<int>("reason");
    QTest::addColumn<QString>("main"); // how the user left the main window
    QTest::addColumn<bool>("shows_main");
    // The enum values travel through the table as plain ints, which QFETCH can read without
    // registering the types; activation() casts them back.
    const int classic = int(platform::TrayKind::classic);
    const int dbus = int(platform::TrayKind::dbus);
    const int double_click = int(QSystemTrayIcon::DoubleClick);
    const int trigger = int(QSystemTrayIcon::Trigger);
    QTest::newRow("double click, closed") << classic << double_click << "closed" << true;
    QTest::newRow("double click, behind") << classic << double_click << "behind" << true;
    QTest::newRow("double click, minimized") << classic << double_click << "minimized" << true;
    // On a classic tray a single click must do nothing. The same Trigger reason opens the window
    // in the bus tray rows further down, so the reason alone cannot decide.
    QTest::newRow("single click") << classic << trigger << "closed" << false;
    QTest::newRow("single click, minimized") << classic << trigger << "minimized" << false;
    QTest::newRow("context click") << classic << int(QSystemTrayIcon::Context) << "closed" << false;
    QTest::newRow("middle click") << classic << int(QSystemTrayIcon::MiddleClick) << "closed" << false;
    // A tray on the session bus sends its primary click as the icon's activation.
    QTest::newRow("bus tray, activation, closed") << dbus << trigger << "closed" << true;
    QTest::newRow("bus tray, activation, behind") << dbus << trigger << "behind" << true;
    QTest::newRow("bus tray, activation, minimized") << dbus << trigger << "minimized" << true;
    QTest::newRow("bus tray, context click") << dbus << int(QSystemTrayIcon::Context) << "closed" << false;
    QTest::newRow("bus tray, secondary activation")
        << dbus << int(QSystemTrayIcon::MiddleClick) << "closed" << false;
}

void TestTray::activation() {
    QFETCH(int, tray);
    QFETCH(int, reason);
    QFETCH(QString, main);
    QFETCH(bool, shows_main);
    AppDataDir data;
    WispenApp app;
    // Emptied before leave_window closes or minimizes the main window, so no tray message goes out
    // through this hook during the test.
    app.tray_message = {};
    // Replaces the kind the app holds, so both kinds of tray are tested on whatever desktop runs
    // this. It has to be set before the signal is emitted.
    app.tray_kind = static_cast<platform::TrayKind>(tray);
    QVERIFY(leave_window(app.main_win.get(), main));
    const QRect place = app.main_win->geometry();
    // Attached once the window is in its starting state, so only raises caused by the activation
    // are counted.
    RaiseProbe probe(app.main_win.get());
    BusyWindow elsewhere;
    QVERIFY(elsewhere.take_focus());

    emit app.tray->activated(static_cast<QSystemTrayIcon::ActivationReason>(reason));

    // A minimized window still counts as visible. For a single click on "minimized" this expects
    // visible, since main is not "closed", and the next line expects it to stay minimized; for a
    // double click on the same state it expects visible and no longer minimized.
    QCOMPARE(app.main_win->isVisible(), shows_main || main != "closed");
    QTRY_COMPARE(app.main_win->isMinimized(), !shows_main && main == "minimized");
    QCOMPARE(probe.raises, shows_main ? 1 : 0);
    // When the click must not open the main window, the other window has to keep the focus it took
    // above.
    QWidget* const active = shows_main ? static_cast<QWidget*>(app.main_win.get()) : &elsewhere;
    QTRY_COMPARE(QApplication::activeWindow(), active);
    QCOMPARE(app.main_win->geometry(), place);
}

void TestTray::open_wispen_brings_back_the_main_window_data() {
    QTest::addColumn<QString>("main");
    QTest::newRow("closed") << "closed";
    QTest::newRow("minimized") << "minimized";
    QTest::newRow("minimized maximized") << "minimized maximized";
    QTest::newRow("closed minimized") << "closed minimized";
}

void TestTray::open_wispen_brings_back_the_main_window() {
    QFETCH(QString, main);
    AppDataDir data;
    WispenApp app;
    app.tray_message = {};
    // A position chosen by the test, so that coming back at some default place would show in the
    // geometry check.
    app.main_win->move(70, 60);
    QVERIFY(leave_window(app.main_win.get(), main));
    // Read after leave_window, because maximizing changes the geometry; this is the place the
    // window must return to.
    const QRect place = app.main_win->geometry();

    action_named(app, QStringLiteral("Open Wispen"))->trigger();

    QVERIFY(app.main_win->isVisible());
    QTRY_VERIFY(!(app.main_win->windowHandle()->windowState() & Qt::WindowMinimized));
    // A window minimized from the maximized state must come back maximized, not at its normal
    // size. Only the "minimized maximized" row expects true here.
    QCOMPARE(app.main_win->isMaximized(), main.contains("maximized"));
    QCOMPARE(app.main_win->geometry(), place);
}

void TestTray::show_and_hide_all_entries() {
    AppDataDir data;
    WispenApp app;
    NoteWindow* first = app._create_note();
    NoteWindow* second = app._create_note();
    // Hiding comes first, so that Show All Notes has hidden notes to bring back.
    action_named(app, QStringLiteral("Hide All Notes"))->trigger();
    QVERIFY(!first->isVisible());
    QVERIFY(!second->isVisible());
    action_named(app, QStringLiteral("Show All Notes"))->trigger();
    QVERIFY(first->isVisible());
    QVERIFY(second->isVisible());
}

void TestTray::settings_entry_opens_the_settings_dialog() {
    AppDataDir data;
    WispenApp app;
    int settings_dialogs = 0;
    // Only a SettingsDialog is counted, so some other dialog opening in its place leaves the count
    // at zero. Rejecting it closes the dialog without accepting anything.
    answer_dialogs(QDialog::Rejected, [&settings_dialogs](QDialog& dialog) {
        if (qobject_cast<SettingsDialog*>(&dialog))
            ++settings_dialogs;
    });
    action_named(app, QStringLiteral("\u2699  Settings"))->trigger();
    QCOMPARE(settings_dialogs, 1);
}

void TestTray::new_wisp_entry_opens_the_new_note_dialog() {
    AppDataDir data;
    WispenApp app;
    int new_note_dialogs = 0;
    // Rejected, as this test is only about which dialog opens; the Ctrl+N test below accepts it
    // and looks at the note.
    answer_dialogs(QDialog::Rejected, [&new_note_dialogs](QDialog& dialog) {
        if (qobject_cast<NewNoteDialog*>(&dialog))
            ++new_note_dialogs;
    });
    action_named(app, QStringLiteral("\uFF0B  New Wisp"))->trigger();
    QCOMPARE(new_note_dialogs, 1);
}

void TestTray::quit_saves_hides_the_icon_and_ends() {
    AppDataDir data;
    WispenApp app;
    // Shown notes and the main window that refuses to close must not hold the quit back.
    for (int i = 0; i < 5; ++i)
        app._create_note();
    // Creating the notes has not written the file yet, so the five notes read back at the end come
    // from the save made by Quit.
    QVERIFY(!QFile::exists(data.notes_file()));

    int balloons = 0;
    // A message counts only while the icon is still showing, as that is when a quitting user would
    // see a balloon.
    app.tray_message = [&app, &balloons](const QString&, const QString&, int) {
        if (app.tray->isVisible())
            ++balloons;
    };
    // Quit has to run inside the event loop: asking a Qt application to quit before exec() has
    // started has no effect. A zero timer fires once the loop is running.
    QTimer::singleShot(0, &app, [&app] { action_named(app, QStringLiteral("Quit"))->trigger(); });
    // The loop ends only through Quit; the guard timer turns a hang into a failure.
    QTimer guard;
    guard.setSingleShot(true);
    // Exit code 1 tells the guard apart from a proper Quit, which ends the loop with 0.
    connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
    guard.start(10000);
    QCOMPARE(QCoreApplication::exec(), 0);

    QVERIFY(!app.tray->isVisible());
    QCOMPARE(read_json(data.notes_file()).size(), 5u);
    QVERIFY(read_json(data.settings_file())["last_saved"].is_string());
    app.main_win->close();
    QCOMPARE(balloons, 0);
}

void TestTray::ctrl_n_is_an_application_shortcut_of_the_main_window() {
    AppDataDir data;
    WispenApp app;
    QList<QShortcut*> shortcuts;
    // The search covers nested children as well. There must be exactly one, because Qt treats two
    // enabled shortcuts with the same keys as ambiguous and emits activated() for neither.
    for (QShortcut* shortcut : app.main_win->findChildren<QShortcut*>())
        if (shortcut->key() == QKeySequence(QStringLiteral("Ctrl+N")))
            shortcuts << shortcut;
    QCOMPARE(shortcuts.size(), 1);
    QCOMPARE(shortcuts.first()->parent(), app.main_win.get());
    // With the default window context, the shortcut would not fire while a separate note window is
    // active.
    QCOMPARE(shortcuts.first()->context(), Qt::ApplicationShortcut);
}

void TestTray::ctrl_n_reaches_the_new_note_operation_data() {
    QTest::addColumn<QString>("main"); // how the user left the main window
    QTest::newRow("shown") << "behind";
    // The shortcut's owner is still shown, as a button on the task bar; the keys go to a note.
    QTest::newRow("minimized") << "minimized";
}

void TestTray::ctrl_n_reaches_the_new_note_operation() {
    QFETCH(QString, main);
    AppDataDir data;
    WispenApp app;
    QVERIFY(leave_window(app.main_win.get(), main));
    QWidget* typed_in = app.main_win.get();
    if (main == "minimized") {
        typed_in = app._create_note(QStringLiteral("#3d2e6e"), Json(0.92));
        typed_in->activateWindow();
        // Shortcuts are matched against the active window, so the keys are not sent until the note
        // has become active.
        QVERIFY(QTest::qWaitForWindowActive(typed_in));
    }

    bool asked = false;
    answer_dialogs(QDialog::Accepted, [&asked](QDialog& dialog) {
        // A failing check inside the lambda returns from the lambda only. asked then stays false,
        // and the check after the key press stops the test itself.
        QVERIFY(qobject_cast<NewNoteDialog*>(&dialog));
        choose_teal_and_lowest_opacity(dialog);
        asked = true;
    });
    // The minimized row already has one note to type in, so the test compares with the count
    // before the key press: 1 becomes 2 there.
    const qsizetype before = app.notes.size();
    QTest::keyClick(typed_in, Qt::Key_N, Qt::ControlModifier);

    QVERIFY(asked);
    QCOMPARE(app.notes.size(), before + 1);
    // Colour and opacity are the ones picked in the dialog, which shows that the choice reached
    // the new note and not just that a note was made.
    QCOMPARE(app.notes.last()->bg_color.name(), QString::fromLatin1(CHOSEN_NEW_NOTE_COLOUR));
    QCOMPARE(app.notes.last()->opacity(), CHOSEN_NEW_NOTE_OPACITY);
}

void TestTray::quit_that_cannot_save_the_notes_asks_first_data() {
    QTest::addColumn<QString>("unwritable");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asks");
    QTest::newRow("notes file, keep running") << "notes" << int(QMessageBox::Cancel) << true;
    QTest::newRow("notes file, quit anyway") << "notes" << int(QMessageBox::Discard) << true;
    // The notes themselves are safe; only the mirror is behind, as after any failed save.
    QTest::newRow("only the sync copy") << "sync" << int(QMessageBox::Cancel) << false;
}

// On a full disk, or with the notes file's folder broken, the last edits exist only in the
// running program: Quit must not end it without a word.
void TestTray::quit_that_cannot_save_the_notes_asks_first() {
    QFETCH(QString, unwritable);
    QFETCH(int, answer);
    QFETCH(bool, asks);
    AppDataDir data;
    // Written before the app is constructed, so the sync folder is already set when it starts.
    QVERIFY(write_json(data.settings_file(), Json{{"sync_path", data.sync_dir().toStdString()}}));
    WispenApp app;
    NoteWindow* note = app._create_note();
    // This first save creates both the notes file and the sync copy; without it there would be
    // nothing to remove below, and that check would fail.
    app._do_save();
    // A folder where the file belongs: no save can replace it.
    const QString blocked = unwritable == "notes" ? data.notes_file() : data.sync_file();
    QVERIFY(QFile::remove(blocked));
    QVERIFY(QDir().mkpath(blocked));
    // Typed after the path is blocked, so in the "notes" rows this title is not on disk when Quit
    // is triggered.
    type_text(note->_title, QStringLiteral("Steuererklärung"));

    QStringList asked;
    answer_dialogs(answer, [&asked, &data](QDialog& dialog) {
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        QVERIFY(box);
        asked << box->windowTitle();
        QCOMPARE(box->icon(), QMessageBox::Warning);
        // The message must name the file that could not be written, in the path style of the
        // platform.
        QVERIFY2(box->text().contains(QDir::toNativeSeparators(data.notes_file())), qPrintable(box->text()));
        QCOMPARE(box->button(QMessageBox::Discard)->text(), QStringLiteral("Quit Anyway"));
        QCOMPARE(box->button(QMessageBox::Cancel)->text(), QStringLiteral("Keep Running"));
        // Pressing Enter without reading must keep the program running, not drop the edits.
        QCOMPARE(box->defaultButton(), box->button(QMessageBox::Cancel));
    });
    {
        // The capture covers just the Quit whose save is set up to fail, and ends with this block.
        StdoutCapture capture;
        action_named(app, QStringLiteral("Quit"))->trigger();
    }
    QCOMPARE(asked, asks ? QStringList{QStringLiteral("Notes Not Saved")} : QStringList());
    // The icon stays only when the question was asked and answered with Cancel. Discard ends the
    // program, and in the "sync" row no question is asked, so its Cancel is never used and the
    // icon goes.
    QCOMPARE(app.tray->isVisible(), answer == QMessageBox::Cancel && asks);
    // Of the three rows, only "notes file, keep running" goes on from here.
    if (!app.tray->isVisible())
        return;

    // Room made: the next Quit saves the edit and ends without asking again.
    QVERIFY(QDir(blocked).removeRecursively());
    action_named(app, QStringLiteral("Quit"))->trigger();
    // The list still holds the one title from the first Quit, so the second did not ask.
    QCOMPARE(asked.size(), 1);
    QVERIFY(!app.tray->isVisible());
    QCOMPARE(read_json(data.notes_file())[0]["title"], Json("Steuererklärung"));
}

QTEST_MAIN(TestTray)
#include "test_tray.moc"
