/*
 * Drives a whole WispenApp and checks that its notes, the rows in the main window, the files on
 * disk and the save timer stay in step. Each test makes an AppDataDir, writes the files it needs
 * there and then constructs the app, which loads them while it is being built. Saves are reached
 * by expiring the timer, by _do_save or by _quit, and the result is read back as JSON. A removed
 * note leaves app.notes at once but its window lives until a deferred deletion runs, so several
 * tests hold a QPointer to tell those two moments apart.
 */
#include "main_window/main_window.h"
#include "app/wispen_app.h"
#include "app_test_support.h"
#include "dialogs/new_note_dialog.h"
#include "main_window/note_list_rows.h"
#include "note_window/note_colours.h"
#include "note_window/note_window.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The pointer test makes an app that has no timer object count as not running, so callers may ask
// at any time.
bool debounce_running(const WispenApp& app) {
    return app._save_timer && app._save_timer->isActive();
}

// Lets a running debounce expire now instead of two seconds from now.
void expire_debounce(WispenApp& app) {
    // A failing check here returns from this helper alone; the calling test goes on and fails at
    // its own comparisons.
    QVERIFY(debounce_running(app));
    QCOMPARE(app._save_timer->interval(), 2000);
    // Starting with 0 also overwrites the interval, so the check for 2000 has to come first. The
    // timeout then comes through the event loop that the next line spins, and the save runs just
    // as after a real wait.
    app._save_timer->start(0);
    QTRY_VERIFY(!app._save_timer->isActive());
}

// Only three fields are set, so position, colour, opacity and the rest must come from what the
// loader fills in. Tests that need another field add it to the returned object.
Json record(const char* id, const char* title, bool visible = true) {
    return Json{{"id", id}, {"title", title}, {"visible", visible}};
}

// Ids in file order, so one comparison checks both which notes were written and their order. A
// record without an id adds an empty string, which keeps the length equal to the number of
// records.
QStringList ids_in(const Json& records) {
    QStringList ids;
    for (const Json& item : records)
        ids << QString::fromStdString(item.value("id", std::string()));
    return ids;
}

} // namespace

class TestNoteController : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with the one of the same name plus _data and runs it once for each row
    // added there. Renaming one of the two without the other breaks the pair.
    void list_follows_and_debounce_data();
    void list_follows_and_debounce();
    void change_reports_restart_a_running_debounce();
    void new_note_dialog_accepted_creates_a_shown_note();
    void new_note_dialog_cancelled_creates_nothing();
    void created_note_reaches_the_file_with_the_next_save();
    void loading_three_records_with_one_hidden();
    void loading_skips_elements_that_are_not_records();
    void loading_keeps_only_the_last_rows();
    void record_values_of_the_wrong_type_data();
    void record_values_of_the_wrong_type();
    void empty_record_gives_a_shown_note();
    void closing_a_note_saves_it_hidden();
    void hide_all_then_quit_saves_every_note_hidden();
    void show_all_shows_every_note();
    void removed_note_leaves_the_file_and_the_sync_copy();
    void removing_twice_is_harmless();
    void second_click_on_a_stale_delete_button_is_harmless();
    void removed_note_no_longer_reports();
    void text_colour_follows_the_background();
};

void TestNoteController::list_follows_and_debounce_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("debounces");
    // The second value is whether the save timer must run after the operation. Creating, showing
    // and hiding leave it stopped; a change report, the close button and removal start it.
    QTest::newRow("create") << "create" << false;
    QTest::newRow("change report") << "change" << true;
    QTest::newRow("close button") << "close" << true;
    QTest::newRow("remove") << "remove" << true;
    QTest::newRow("show all") << "show_all" << false;
    QTest::newRow("hide all") << "hide_all" << false;
    QTest::newRow("show one from its row") << "focus" << false;
}

void TestNoteController::list_follows_and_debounce() {
    QFETCH(QString, operation);
    QFETCH(bool, debounces);
    AppDataDir data;
    // The app is built after the data folder and, as locals are destroyed in reverse order, goes
    // away before it.
    WispenApp app;
    NoteWindow* note = app._create_note();
    app._create_note();
    {
        // A change the list has not heard of yet: every operation must still show it.
        const QSignalBlocker silent(note->_title);
        // With signals blocked the row still carries the old title. An operation that touched just
        // its own row would leave that stale title behind, and the comparison below would show it.
        note->_title->setText(QStringLiteral("renamed quietly"));
    }
    // Two creations and a silent rename must leave the timer stopped, otherwise the final check
    // could not be put down to the operation.
    QVERIFY(!debounce_running(app));

    if (operation == "create")
        app._create_note();
    else if (operation == "change")
        note->_changed();
    else if (operation == "close")
        note->_close_note();
    else if (operation == "remove")
        app._remove_note(note);
    else if (operation == "show_all")
        app.show_all();
    else if (operation == "hide_all")
        app.hide_all();
    else if (operation == "focus")
        app.main_win->_focus_note(note);

    // Whatever the operation, the list shows every note as it is now, the renamed one included.
    const QString difference = list_difference(*app.main_win, app.notes);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    // Compared for equality, so a timer started without need fails just as a missing one does.
    QCOMPARE(debounce_running(app), debounces);
    if (debounces) {
        QVERIFY(app._save_timer->isSingleShot());
        QCOMPARE(app._save_timer->interval(), 2000);
    }
}

void TestNoteController::change_reports_restart_a_running_debounce() {
    AppDataDir data;
    WispenApp app;
    NoteWindow* note = app._create_note();
    note->_changed();
    // The pointer is kept so that the second report can be shown to reuse this timer rather than
    // make another.
    QTimer* debounce = app._save_timer;
    // As if most of the delay had passed already.
    debounce->start(100);
    note->_changed();
    QCOMPARE(app._save_timer, debounce);
    QVERIFY(debounce->isActive());
    // After start(100) at most 100 ms can remain, so more than 1000 proves both that the countdown
    // began anew and that the full interval was put back. A fresh 2000 ms leaves about a second of
    // slack for a slow machine.
    QVERIFY(debounce->remainingTime() > 1000);
}

void TestNoteController::new_note_dialog_accepted_creates_a_shown_note() {
    AppDataDir data;
    WispenApp app;
    bool asked = false;
    // The answer must be in place before new_note_dialog runs. A check that fails inside the
    // lambda leaves just the lambda, before asked is set, so the QVERIFY on asked also catches a
    // wrong kind of dialog.
    answer_dialogs(QDialog::Accepted, [&asked](QDialog& dialog) {
        QVERIFY(qobject_cast<NewNoteDialog*>(&dialog));
        QVERIFY(!dialog.parent());
        choose_teal_and_lowest_opacity(dialog);
        asked = true;
    });
    app.new_note_dialog();
    QVERIFY(asked);
    QCOMPARE(app.notes.size(), 1);
    QVERIFY(app.notes.first()->isVisible());
    QCOMPARE(app.notes.first()->bg_color.name(), QString::fromLatin1(CHOSEN_NEW_NOTE_COLOUR));
    QCOMPARE(app.notes.first()->opacity(), CHOSEN_NEW_NOTE_OPACITY);
    QCOMPARE(app.main_win->_notes_label->text(), QStringLiteral("WISPS  (1)"));
    // Accepting the dialog creates a note, and creation does not start the timer, as in the
    // "create" row of the table above.
    QVERIFY(!debounce_running(app));
}

void TestNoteController::new_note_dialog_cancelled_creates_nothing() {
    AppDataDir data;
    WispenApp app;
    answer_dialogs(QDialog::Rejected);
    app.new_note_dialog();
    QVERIFY(app.notes.isEmpty());
    QVERIFY(!debounce_running(app));
    QCOMPARE(app.main_win->_notes_label->text(), QStringLiteral("WISPS  (0)"));
}

void TestNoteController::created_note_reaches_the_file_with_the_next_save() {
    AppDataDir data;
    WispenApp app;
    NoteWindow* note = app._create_note(QStringLiteral("#1a3d6e"), 0.5);
    // Creating a note writes nothing by itself; the file first appears with the explicit save
    // below.
    QVERIFY(!QFile::exists(data.notes_file()));
    app._do_save();
    const Json saved = read_json(data.notes_file());
    QCOMPARE(saved.size(), 1u);
    QCOMPARE(saved[0]["id"], note->note_id);
    QCOMPARE(saved[0]["color"], Json("#1a3d6e"));
    QCOMPARE(saved[0]["opacity"], Json(0.5));
}

void TestNoteController::loading_keeps_only_the_last_rows() {
    AppDataDir data;
    Json stored = Json::array();
    // The temporary string lives until the end of the whole statement, long enough for record to
    // copy the id into its JSON.
    for (int i = 0; i < 40; ++i)
        stored.push_back(record(std::to_string(i).c_str(), "note"));
    QVERIFY(write_json(data.notes_file(), stored));

    WispenApp app;

    // Every note rebuilt the list; the rows of the earlier rebuilds must not outlive start-up.
    const auto rows = app.main_win->findChildren<QWidget*>(QStringLiteral("note_row"));
    // The search is recursive and also finds replaced rows that are still children of the window.
    // If all rebuilds had left theirs behind, there would be 1 + 2 + ... + 40 = 820 rows instead
    // of 40.
    QCOMPARE(rows.size(), 40);
}

void TestNoteController::loading_three_records_with_one_hidden() {
    AppDataDir data;
    const Json stored =
        Json::array({record("a", "first"), record("b", "second", false), record("c", "third")});
    QVERIFY(write_json(data.notes_file(), stored));
    // Taken before the app starts, to show at the end that loading does not write. A save would
    // add colour and opacity to these three-field records, so the bytes would differ.
    const QByteArray bytes_before = read_bytes(data.notes_file());

    WispenApp app;
    QCOMPARE(app.notes.size(), 3);
    QCOMPARE(app.notes.at(0)->_title->text(), QStringLiteral("first"));
    QCOMPARE(app.notes.at(1)->_title->text(), QStringLiteral("second"));
    QCOMPARE(app.notes.at(2)->_title->text(), QStringLiteral("third"));
    QVERIFY(app.notes.at(0)->isVisible());
    QVERIFY(!app.notes.at(1)->isVisible());
    QVERIFY(app.notes.at(2)->isVisible());
    // A hidden note keeps its row and is marked by a badge: three rows, one badge, and the label
    // counts all three.
    QCOMPARE(rows_of(*app.main_win).size(), 3);
    QCOMPARE(hidden_badges(*app.main_win), 1);
    QCOMPARE(app.main_win->_notes_label->text(), QStringLiteral("WISPS  (3)"));
    QVERIFY(!debounce_running(app));
    QCOMPARE(read_bytes(data.notes_file()), bytes_before);
}

void TestNoteController::loading_skips_elements_that_are_not_records() {
    AppDataDir data;
    const Json stored =
        Json::array({record("a", "first"), 5, "text", nullptr, Json::array(), record("b", "last")});
    QVERIFY(write_json(data.notes_file(), stored));
    // The capture starts before the app because the messages are printed while the constructor
    // loads the notes.
    StdoutCapture capture;
    WispenApp app;
    const QStringList lines = capture.diagnostic_lines();
    QCOMPARE(app.notes.size(), 2);
    QCOMPARE(app.notes.at(0)->note_id, Json("a"));
    QCOMPARE(app.notes.at(1)->note_id, Json("b"));
    // Six elements less the two objects leaves four to report: the number, the text, the null and
    // the empty array. One bad element must not stop the loading of those after it, which the
    // record "b" at the end shows.
    QCOMPARE(lines.filter(QStringLiteral("[App] Skipped saved note")).size(), 4);
}

void TestNoteController::record_values_of_the_wrong_type_data() {
    // The first two columns hold JSON source, not values, so that one string column can express
    // every type: 0.5 parses to a number, while the same digits inside escaped quotes parse to
    // text.
    QTest::addColumn<QString>("color");
    QTest::addColumn<QString>("opacity");
    QTest::addColumn<QString>("expected_color");
    QTest::addColumn<double>("expected_opacity");
    QTest::newRow("proper values") << "\"#1a3d6e\""
                                   << "0.5"
                                   << "#1a3d6e" << 0.5;
    // QColor gives its name in lower case, so the expected colour is lower case too. The opacity
    // is a JSON integer here and must be accepted like a fraction.
    QTest::newRow("upper-case colour") << "\"#1A3D6E\""
                                       << "1"
                                       << "#1a3d6e" << 1.0;
    // The two fields fall back separately: a bad colour gives #3d2e6e while the good opacity of
    // 0.5 is kept, and the opacity rows further down show the reverse.
    QTest::newRow("colour is a number") << "5"
                                        << "0.5"
                                        << "#3d2e6e" << 0.5;
    QTest::newRow("colour is null") << "null"
                                    << "0.5"
                                    << "#3d2e6e" << 0.5;
    QTest::newRow("colour is empty") << "\"\""
                                     << "0.5"
                                     << "#3d2e6e" << 0.5;
    // QColor itself knows this name, yet a record's colour has to be written in the hex form to be
    // taken.
    QTest::newRow("colour is a name") << "\"red\""
                                      << "0.5"
                                      << "#3d2e6e" << 0.5;
    QTest::newRow("colour is an object") << "{}"
                                         << "0.5"
                                         << "#3d2e6e" << 0.5;
    QTest::newRow("opacity is text") << "\"#1a3d6e\""
                                     << "\"0.5\""
                                     << "#1a3d6e" << 0.92;
    QTest::newRow("opacity is null") << "\"#1a3d6e\""
                                     << "null"
                                     << "#1a3d6e" << 0.92;
    // A JSON true is not read as 1; it falls back to 0.92 like text and null.
    QTest::newRow("opacity is true") << "\"#1a3d6e\""
                                     << "true"
                                     << "#1a3d6e" << 0.92;
}

void TestNoteController::record_values_of_the_wrong_type() {
    QFETCH(QString, color);
    QFETCH(QString, opacity);
    QFETCH(QString, expected_color);
    QFETCH(double, expected_opacity);
    AppDataDir data;
    Json stored = record("a", "odd");
    stored["color"] = Json::parse(color.toStdString());
    stored["opacity"] = Json::parse(opacity.toStdString());
    QVERIFY(write_json(data.notes_file(), Json::array({stored})));

    WispenApp app;
    QCOMPARE(app.notes.size(), 1);
    QCOMPARE(app.notes.first()->bg_color.name(), expected_color);
    QCOMPARE(app.notes.first()->opacity(), expected_opacity);
    // The text colour has to follow the colour in use after the fallback, not the value stored in
    // the record.
    QCOMPARE(app.notes.first()->txt_color.name(), WispenApp::_text_for(expected_color));
}

void TestNoteController::empty_record_gives_a_shown_note() {
    AppDataDir data;
    // An empty object is still a record, unlike the empty array skipped above, and every field of
    // it takes its default, including being visible.
    QVERIFY(write_json(data.notes_file(), Json::array({Json::object()})));
    WispenApp app;
    QCOMPARE(app.notes.size(), 1);
    QVERIFY(app.notes.first()->isVisible());
    QCOMPARE(app.notes.first()->bg_color.name(), QStringLiteral("#3d2e6e"));
    QCOMPARE(app.notes.first()->opacity(), 0.92);
}

void TestNoteController::closing_a_note_saves_it_hidden() {
    AppDataDir data;
    QVERIFY(write_json(data.notes_file(), Json::array({record("a", "keep"), record("b", "close me")})));
    WispenApp app;
    NoteWindow* note = app.notes.at(1);
    // Closing hides the window but keeps the note: its row stays and gains the badge, and the
    // record is saved with visible set to false.
    note->_close_note();
    QVERIFY(!note->isVisible());
    QCOMPARE(rows_of(*app.main_win).size(), 2);
    QCOMPARE(hidden_badges(*app.main_win), 1);

    // Closing has started the timer, so this reaches the file by the same path as in use, without
    // an explicit save.
    expire_debounce(app);
    const Json saved = read_json(data.notes_file());
    QCOMPARE(ids_in(saved), (QStringList{"a", "b"}));
    QCOMPARE(saved[0]["visible"], Json(true));
    QCOMPARE(saved[1]["visible"], Json(false));
}

void TestNoteController::hide_all_then_quit_saves_every_note_hidden() {
    AppDataDir data;
    QVERIFY(write_json(data.notes_file(),
                       Json::array({record("a", "1"), record("b", "2", false), record("c", "3")})));
    WispenApp app;
    app.hide_all();
    for (NoteWindow* note : app.notes)
        QVERIFY(!note->isVisible());
    // hide_all leaves the timer stopped, so the hidden state can reach the file only through the
    // save that _quit makes.
    QVERIFY(!debounce_running(app));

    // The file is read straight after this call with no event loop in between, so the save must be
    // complete when _quit returns.
    app._quit();
    QVERIFY(!app.tray->isVisible());
    const Json saved = read_json(data.notes_file());
    QCOMPARE(saved.size(), 3u);
    for (const Json& item : saved)
        QCOMPARE(item["visible"], Json(false));
}

void TestNoteController::show_all_shows_every_note() {
    AppDataDir data;
    QVERIFY(write_json(data.notes_file(), Json::array({record("a", "1", false), record("b", "2", false)})));
    WispenApp app;
    app.show_all();
    for (NoteWindow* note : app.notes)
        QVERIFY(note->isVisible());
    QCOMPARE(rows_of(*app.main_win).size(), 2);
    for (QWidget* row : rows_of(*app.main_win))
        QVERIFY(!row->findChild<QWidget*>("hidden_badge"));
}

void TestNoteController::removed_note_leaves_the_file_and_the_sync_copy() {
    AppDataDir data;
    // The sync folder is set in the settings file before the app starts, so that the first save
    // already writes both files.
    QVERIFY(write_json(data.settings_file(), Json{{"sync_path", data.sync_dir().toStdString()}}));
    QVERIFY(write_json(data.notes_file(), Json::array({record("a", "stay"), record("b", "go")})));
    WispenApp app;
    // Puts both notes into the sync copy first; without this, "b" being absent at the end would
    // not prove that it was taken out.
    app._do_save();
    QCOMPARE(ids_in(read_json(data.sync_file())), (QStringList{"a", "b"}));

    QPointer<NoteWindow> gone = app.notes.at(1);
    app._remove_note(gone);
    QCOMPARE(app.notes.size(), 1);
    // Reading through the pointer here relies on removal hiding the window at once and leaving its
    // deletion to the event loop.
    QVERIFY(!gone->isVisible());
    QCOMPARE(rows_of(*app.main_win).size(), 1);

    expire_debounce(app);
    QCOMPARE(ids_in(read_json(data.notes_file())), QStringList{"a"});
    QCOMPARE(ids_in(read_json(data.sync_file())), QStringList{"a"});
    // Waiting for the timer spun the event loop, which also carried out the deferred deletion and
    // cleared the pointer.
    QVERIFY(!gone);
}

void TestNoteController::removing_twice_is_harmless() {
    AppDataDir data;
    WispenApp app;
    QPointer<NoteWindow> note = app._create_note();
    NoteWindow* other = app._create_note();
    app._remove_note(note);
    // No events have run since the first call, so the window still exists but is no longer in
    // app.notes. The second call must find nothing to remove and leave the other note alone.
    app._remove_note(note);
    QCOMPARE(app.notes, QList<NoteWindow*>{other});
    process_deferred_deletes();
    QVERIFY(!note);
    QVERIFY(other->isVisible());
    QCOMPARE(rows_of(*app.main_win).size(), 1);
}

void TestNoteController::second_click_on_a_stale_delete_button_is_harmless() {
    AppDataDir data;
    WispenApp app;
    QPointer<NoteWindow> note = app._create_note();
    NoteWindow* other = app._create_note();
    // The first row belongs to the first note. The button is held by a QPointer because removing
    // the note replaces the rows, and the old button is deleted later.
    QPointer<QPushButton> stale = rows_of(*app.main_win).first()->findChild<QPushButton*>("delete_btn");

    stale->click();
    // The old row must outlive the click that replaces it: deleting the button at once would
    // destroy it while its own clicked signal is still being delivered.
    QVERIFY(stale);
    // This button still stands for the note already removed, so the click must not fall through to
    // the note now in first place.
    stale->click();
    QCOMPARE(app.notes, QList<NoteWindow*>{other});

    process_deferred_deletes();
    QVERIFY(!note);
    QVERIFY(!stale);
    QCOMPARE(app.notes, QList<NoteWindow*>{other});
}

void TestNoteController::removed_note_no_longer_reports() {
    AppDataDir data;
    WispenApp app;
    NoteWindow* note = app._create_note();
    app._remove_note(note);
    // Removal itself starts the timer; stopping it here means that a running timer below can only
    // come from the late report.
    app._save_timer->stop();
    const QList<QWidget*> before = rows_of(*app.main_win);
    // Still alive until its deferred deletion runs; whatever it reports now goes nowhere.
    note->_changed();
    QVERIFY(!app._save_timer->isActive());
    // Compares widget addresses, not contents, so even a rebuild that gave equal-looking rows
    // would be noticed.
    QCOMPARE(rows_of(*app.main_win), before);
}

void TestNoteController::text_colour_follows_the_background() {
    AppDataDir data;
    WispenApp app;
    NoteWindow* note = app._create_note(QStringLiteral("#f5f5dc"));
    QCOMPARE(note->txt_color.name(), WispenApp::_text_for(QStringLiteral("#f5f5dc")));
    // Both colours are checked against the shared text_colour_for, so the app and the rest of the
    // program agree on the rule.
    QCOMPARE(WispenApp::_text_for(QStringLiteral("#f5f5dc")), text_colour_for(QStringLiteral("#f5f5dc")));
    QCOMPARE(WispenApp::_text_for(QStringLiteral("#0d0d1a")), text_colour_for(QStringLiteral("#0d0d1a")));
    // A rule that gave one fixed text colour would pass the comparisons above; the light and the
    // dark background must differ.
    QVERIFY(WispenApp::_text_for(QStringLiteral("#f5f5dc")) !=
            WispenApp::_text_for(QStringLiteral("#0d0d1a")));
}

// The class with Q_OBJECT is declared in a .cpp file, so the generated moc code has to be included
// here, after the class it describes.
QTEST_MAIN(TestNoteController)
#include "test_note_controller.moc"
