/*
 * Drives the settings, new note and reminder dialogs with real mouse and key events and checks
 * which button answers Enter. A test opens and activates a dialog, moves the focus by a click or
 * by Tab, then sends Return to the window, so that the focus alone decides who receives it. The
 * outcome is read from the confirm button's clicked signal, the dialog's result and its
 * visibility. A runner passed to set_modal_runner plays the folder chooser and counts how often it
 * is asked; it has to be in place before anything presses Browse….
 */
#include "card_dialogs.h"
// Enter in a card dialog confirms it, whatever the user clicked before: a click on a button
// (Browse…) gives it no focus, so it never answers Enter in the confirm button's place. A button
// the user tabbed to is another matter: Enter presses it, as on any desktop.
#include "dialogs/colour_swatch.h"
#include "dialogs/modal.h"
#include "dialogs/new_note_dialog.h"
#include "dialogs/reminder_dialog.h"
#include "dialogs/settings_dialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The reminder dialog is the special case; other kinds fall through to btn_create, so a new kind
// whose confirm button has another name needs a branch here.
QString confirm_button(const QString& kind) {
    return kind == "reminder" ? "btn_set" : "btn_create";
}

// The `index`-th widget of the dialog named `name`, in creation order; swatches have no name of
// their own and are picked by their place in the palette.
QWidget* widget_in(CardDialog& dialog, const QString& name, int index) {
    // The index counts among the matches only: "cb" with index 1 is the second widget named cb.
    // QList::value gives null for an index past the end instead of asserting, so the caller has to
    // check the pointer.
    if (name == "swatch")
        return dialog.findChildren<ColourSwatch*>().value(index);
    return dialog.findChildren<QWidget*>(name).value(index);
}

// Waits for the window system to report the window active, since before that no widget in it holds
// the application's focus and a key sent to the window proves nothing. False on timeout.
bool show_active(CardDialog& dialog) {
    dialog.show();
    dialog.activateWindow();
    return QTest::qWaitForWindowActive(&dialog);
}
} // namespace

// Qt Test runs the private slots in the order declared. A slot ending in _data fills the table for
// the test of the same name, which then runs once for each row.
class TestEnterConfirms : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void only_the_confirm_button_answers_enter_data();
    void only_the_confirm_button_answers_enter();
    void enter_after_a_click_confirms_data();
    void enter_after_a_click_confirms();
    void enter_after_choosing_a_folder_saves_it();
    void enter_on_a_button_reached_by_tab_presses_it_data();
    void enter_on_a_button_reached_by_tab_presses_it();
};

// Runs after each row, a failed one included. The runners below capture the test's local counters
// by reference, so one left installed would point at variables that no longer exist.
void TestEnterConfirms::cleanup() {
    set_modal_runner({});
}

void TestEnterConfirms::only_the_confirm_button_answers_enter_data() {
    QTest::addColumn<QString>("kind");
    // The same string is the row's name, the argument of make_dialog and the key for
    // confirm_button, so its spelling matters.
    for (const char* kind : {"new note", "settings", "reminder"})
        QTest::newRow(kind) << QString(kind);
}

void TestEnterConfirms::only_the_confirm_button_answers_enter() {
    QFETCH(QString, kind);
    const std::unique_ptr<CardDialog> dialog = make_dialog(kind);
    QVERIFY(show_active(*dialog));

    // The search is recursive and finds buttons at any depth. Asking for three or more keeps the
    // loop from passing on an empty list.
    const QList<QPushButton*> buttons = dialog->findChildren<QPushButton*>();
    QVERIFY(buttons.size() >= 3);
    for (QPushButton* button : buttons) {
        const bool confirm = button->objectName() == confirm_button(kind);
        // Tested in both directions: the confirm button must be the default and the others must
        // not. It is checked on an active dialog because QDialog may move the default to an
        // auto-default button when it is shown or the focus changes.
        QVERIFY2(button->isDefault() == confirm, qPrintable(button->text()));
        // ClickFocus is one bit of the policy. Qt::TabFocus (1) lacks it and passes, so Tab may
        // still reach the button; Qt::StrongFocus (11) contains it and fails.
        if (!confirm)
            QVERIFY2(!(button->focusPolicy() & Qt::ClickFocus), qPrintable(button->text()));
    }
}

void TestEnterConfirms::enter_after_a_click_confirms_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("index");
    // True where the click must move the focus to the widget. False makes no claim about where the
    // focus is.
    QTest::addColumn<bool>("takes_focus");

    QTest::newRow("settings: Browse…") << "settings"
                                       << "btn_browse" << 0 << false;
    QTest::newRow("settings: auto-save box") << "settings"
                                             << "cb" << 0 << true;
    QTest::newRow("settings: start-up box") << "settings"
                                            << "cb" << 1 << true;
    // The interval and port fields share one object name, as the two check boxes do, so only the
    // index tells them apart.
    QTest::newRow("settings: interval field") << "settings"
                                              << "port_edit" << 0 << true;
    QTest::newRow("settings: port field") << "settings"
                                          << "port_edit" << 1 << true;
    QTest::newRow("settings: path field") << "settings"
                                          << "path_edit" << 0 << true;
    QTest::newRow("settings: title") << "settings"
                                     << "title" << 0 << false;
    QTest::newRow("new note: first swatch") << "new note"
                                            << "swatch" << 0 << false;
    QTest::newRow("new note: last swatch") << "new note"
                                           << "swatch" << int(COLOURS.size()) - 1 << false;
    QTest::newRow("new note: transparency slider") << "new note"
                                                   << "op_slider" << 0 << true;
    QTest::newRow("reminder: date and time") << "reminder"
                                             << "dt_edit" << 0 << true;
}

void TestEnterConfirms::enter_after_a_click_confirms() {
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(int, index);
    QFETCH(bool, takes_focus);
    int choosers = 0;
    // Answers as a user who cancels the chooser; the count is the only trace it leaves.
    set_modal_runner([&](QDialog&) {
        ++choosers;
        return int(QDialog::Rejected);
    });
    const std::unique_ptr<CardDialog> dialog = make_dialog(kind);
    QVERIFY(show_active(*dialog));
    bool confirmed = false;
    // The result alone would not show that Enter went through the confirm button, so its clicked
    // signal is watched too.
    connect(dialog->findChild<QPushButton*>(confirm_button(kind)), &QPushButton::clicked, this,
            [&] { confirmed = true; });
    QWidget* target = widget_in(*dialog, name, index);
    QVERIFY(target);

    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->rect().center());
    // The click must not have closed the dialog, or the checks after Enter would be crediting the
    // wrong event.
    QVERIFY(dialog->isVisible());
    if (takes_focus)
        QCOMPARE(QApplication::focusWidget(), target);
    // Goes to the window, not to the target, so that Qt routes it to the focus widget like a key
    // from the keyboard.
    QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);

    QVERIFY(confirmed);
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QVERIFY(!dialog->isVisible());
    // Browse… asked once for its click, and Enter did not ask again.
    QCOMPARE(choosers, name == "btn_browse" ? 1 : 0);
}

void TestEnterConfirms::enter_after_choosing_a_folder_saves_it() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    int choosers = 0;
    // Fills in the folder a user would pick and accepts. The reference cast throws std::bad_cast
    // if the dialog being run is not a file chooser.
    set_modal_runner([&](QDialog& chooser) {
        ++choosers;
        auto& files = dynamic_cast<QFileDialog&>(chooser);
        files.setDirectory(folder.path());
        files.selectFile(folder.path());
        return int(QDialog::Accepted);
    });
    // The empty object carries no sync_path, so the path read back at the end was not simply
    // passed through from the input.
    SettingsDialog dialog(Json::object());
    QVERIFY(show_active(dialog));
    auto* browse = dialog.findChild<QPushButton*>("btn_browse");

    QTest::mouseClick(browse, Qt::LeftButton);
    QTest::keyClick(dialog.windowHandle(), Qt::Key_Return);

    QCOMPARE(choosers, 1);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const QString saved = QString::fromStdString(dialog.get_settings()["sync_path"].get<std::string>());
    // Canonical paths resolve symbolic links, so two spellings of the temporary folder compare
    // equal. A path that does not exist gives an empty string and fails.
    QCOMPARE(QFileInfo(saved).canonicalFilePath(), QFileInfo(folder.path()).canonicalFilePath());
}

void TestEnterConfirms::enter_on_a_button_reached_by_tab_presses_it_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("back");
    // What Enter must do: "browse" fills the path and leaves the dialog open, "cancel" rejects,
    // "clear" accepts without a date, and "confirm" presses the confirm button.
    QTest::addColumn<QString>("outcome");

    QTest::newRow("settings: Tab to Browse…") << "settings"
                                              << "btn_browse" << false << "browse";
    QTest::newRow("settings: Tab to Cancel") << "settings"
                                             << "btn_cancel" << false << "cancel";
    QTest::newRow("new note: Tab to Cancel") << "new note"
                                             << "btn_cancel" << false << "cancel";
    QTest::newRow("reminder: Tab to Clear") << "reminder"
                                            << "btn_cancel" << false << "clear";
    // Shift+Tab away again: the button gives Enter back to the confirm button.
    QTest::newRow("settings: Tab to Browse…, Shift+Tab") << "settings"
                                                         << "btn_browse" << true << "confirm";
    QTest::newRow("new note: Tab to Cancel, Shift+Tab") << "new note"
                                                        << "btn_cancel" << true << "confirm";
    QTest::newRow("reminder: Tab to Clear, Shift+Tab") << "reminder"
                                                       << "btn_cancel" << true << "confirm";
}

void TestEnterConfirms::enter_on_a_button_reached_by_tab_presses_it() {
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(bool, back);
    QFETCH(QString, outcome);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    int choosers = 0;
    set_modal_runner([&](QDialog& chooser) {
        ++choosers;
        auto& files = dynamic_cast<QFileDialog&>(chooser);
        files.setDirectory(folder.path());
        files.selectFile(folder.path());
        return int(QDialog::Accepted);
    });
    const std::unique_ptr<CardDialog> dialog = make_dialog(kind);
    QVERIFY(show_active(*dialog));
    bool confirmed = false;
    connect(dialog->findChild<QPushButton*>(confirm_button(kind)), &QPushButton::clicked, this,
            [&] { confirmed = true; });
    auto* target = dialog->findChild<QPushButton*>(name);
    QVERIFY(target);

    // Tab walks every field, and every part of the date and time, before it reaches a button.
    for (int presses = 0; presses < 30 && QApplication::focusWidget() != target; ++presses)
        QTest::keyClick(dialog->windowHandle(), Qt::Key_Tab);
    // The cap of 30 presses ends the loop when Tab can't reach the button; this check turns that
    // into a failure.
    QCOMPARE(QApplication::focusWidget(), target);
    if (back) {
        QTest::keyClick(dialog->windowHandle(), Qt::Key_Tab, Qt::ShiftModifier);
        QVERIFY(QApplication::focusWidget() != target);
    }
    QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);

    QCOMPARE(confirmed, outcome == "confirm");
    QCOMPARE(choosers, outcome == "browse" ? 1 : 0);
    if (outcome == "browse") {
        QVERIFY(dialog->isVisible());
        auto* path = dialog->findChild<QLineEdit*>("path_edit");
        QCOMPARE(QFileInfo(path->text()).canonicalFilePath(), QFileInfo(folder.path()).canonicalFilePath());
        return;
    }
    // The three remaining outcomes all close the dialog, and only "cancel" rejects it.
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->result(), int(outcome == "cancel" ? QDialog::Rejected : QDialog::Accepted));
    // Clear and Set both accept, so the presence of a date is what separates them. The static_cast
    // checks nothing at run time and must stay behind the test of the kind.
    if (kind == "reminder")
        QCOMPARE(static_cast<ReminderDialog&>(*dialog).get_datetime().has_value(), outcome == "confirm");
}

QTEST_MAIN(TestEnterConfirms)
#include "test_enter_confirms.moc"
