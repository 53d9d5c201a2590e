/*
 * Runs the save sequence, which writes the notes, then the settings, then the sync copy, and
 * checks the files, the printed lines and _save_failures afterwards. The sequence is started
 * directly, by the debounce and autosave timers, by force_sync(), by a logout request and by a
 * signal. Several tests rewrite settings.json or block a file only after the app has started, so
 * that the start succeeds and the save alone meets the change. force_sync() and open_settings()
 * wait for a dialog, so answer_dialogs() has to be set up before they are called.
 */
#include "main_window/main_window.h"
#include "app/wispen_app.h"
#include "app_test_support.h"
#include "dialogs/settings_dialog.h"
#include "note_window/note_window.h"
#include "storage/file_size_limit.h"
#include "support/end_signals.h"
#include "support/typing.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSessionManager>
#include <QTextEdit>

#include <csignal>

namespace {

Json settings_with_sync(const QString& folder) {
    return Json{{"sync_path", folder.toStdString()}};
}

// Lists the keys in the order Json iterates them. The expected lists are not alphabetical, so the
// order in the file is part of what is tested.
QStringList keys_of(const Json& object) {
    QStringList keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys << QString::fromStdString(it.key());
    return keys;
}

// Each failing write leaves one line; only the part before the colon is fixed.
QStringList storage_failures(const QStringList& lines) {
    // "[Storage] Failed to save notes: reason" becomes "[Storage] Failed to save notes". Order and
    // repeats are kept, so a failed notes file and a failed sync copy count as two entries.
    QStringList failures;
    for (const QString& line : lines)
        if (line.startsWith(QStringLiteral("[Storage] Failed to save")))
            failures << line.section(QLatin1Char(':'), 0, 0);
    return failures;
}

// Shows the settings dialog as the program runs it and presses "Save Settings" with the mouse.
void press_save_settings(QDialog& dialog) {
    // The window has to be exposed before the click, or the mouse event may not reach the button.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Found by its object name, so a changed label on the button does not matter here.
    auto* save = dialog.findChild<QPushButton*>(QStringLiteral("btn_create"));
    QVERIFY(save);
    QTest::mouseClick(save, Qt::LeftButton);
}

// Stands for the notes file and for the sync copy alike, as both failures print the same start of
// the line.
const QString NOTES_FAILURE = QStringLiteral("[Storage] Failed to save notes");
const QString SETTINGS_FAILURE = QStringLiteral("[Storage] Failed to save settings");

} // namespace

// Test slots build their own AppDataDir and then their own WispenApp. In this order the files
// outlast the app that writes them.
class TestSaveCycle : public QObject {
    Q_OBJECT

private slots:
    void save_sequence_writes_notes_settings_and_sync_copy();
    void failures_do_not_stop_the_sequence_data();
    void failures_do_not_stop_the_sequence();
    void no_sync_folder_set_data();
    void no_sync_folder_set();
    void missing_sync_folder_is_said_once_until_it_is_back_data();
    void missing_sync_folder_is_said_once_until_it_is_back();
    void force_sync_names_a_missing_sync_folder_data();
    void force_sync_names_a_missing_sync_folder();
    void force_sync_saves_then_confirms_data();
    void force_sync_saves_then_confirms();
    void force_sync_names_what_could_not_be_written_data();
    void force_sync_names_what_could_not_be_written();
    void force_sync_during_pending_debounce_runs_two_sequences();
    void autosave_timer_from_settings_data();
    void autosave_timer_from_settings();
    void autosave_tick_runs_the_sequence();
    void accepted_settings_dialog_is_stored_and_retimes_the_autosave();
    void cancelled_settings_dialog_changes_nothing();
    void accepted_settings_with_bad_interval_keeps_a_sane_timer();
    void logging_out_saves_the_edit_the_debounce_holds();
    void the_system_asking_to_end_saves_then_quits_data();
    void the_system_asking_to_end_saves_then_quits();
};

void TestSaveCycle::save_sequence_writes_notes_settings_and_sync_copy() {
    AppDataDir data;
    Json settings = settings_with_sync(data.sync_dir());
    // A key that the program does not set itself; it has to survive being read and written again.
    settings["extra"] = "kept";
    QVERIFY(write_json(data.settings_file(), settings));
    WispenApp app;
    NoteWindow* first = app._create_note();
    NoteWindow* hidden = app._create_note();
    // A hidden note is still a note: it has to be saved, with "visible" set to false.
    hidden->hide();

    StdoutCapture capture;
    app._do_save();
    QVERIFY(capture.diagnostic_lines().isEmpty());

    const Json notes = read_json(data.notes_file());
    QCOMPARE(notes.size(), 2u);
    QCOMPARE(notes[0]["id"], first->note_id);
    QCOMPARE(notes[1]["visible"], Json(false));
    // The sync copy is compared byte for byte, so formatting and key order must match the notes
    // file as well.
    QCOMPARE(read_bytes(data.sync_file()), read_bytes(data.notes_file()));

    const Json saved_settings = read_json(data.settings_file());
    // The file began with sync_path and extra only. Saving fills in the other keys and fixes the
    // order: sync_path moves to third place, and the unknown key goes to the end.
    QCOMPARE(keys_of(saved_settings),
             (QStringList{"autosave", "startup", "sync_path", "instance_port", "sync_interval", "last_saved",
                          "tray_hint_shown", "extra"}));
    // The fraction may be absent, but if present it has six digits: a time ending in 05 or
    // 05.001200 matches, one ending in 05.001 does not.
    const QRegularExpression iso(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(\\.\\d{6})?$"));
    QVERIFY(iso.match(QString::fromStdString(saved_settings["last_saved"])).hasMatch());
    QCOMPARE(saved_settings["extra"], Json("kept"));
}

void TestSaveCycle::failures_do_not_stop_the_sequence_data() {
    QTest::addColumn<bool>("notes_fails");
    QTest::addColumn<bool>("settings_fails");
    QTest::addColumn<bool>("sync_fails");
    QTest::addColumn<QStringList>("expected_failures");
    QTest::newRow("notes file") << true << false << false << QStringList{NOTES_FAILURE};
    QTest::newRow("settings file") << false << true << false << QStringList{SETTINGS_FAILURE};
    // Expects the same text as a failed notes file. Only the position in the list tells them apart
    // when several writes fail.
    QTest::newRow("sync copy") << false << false << true << QStringList{NOTES_FAILURE};
    QTest::newRow("all three, in order")
        << true << true << true << QStringList{NOTES_FAILURE, SETTINGS_FAILURE, NOTES_FAILURE};
}

void TestSaveCycle::failures_do_not_stop_the_sequence() {
    QFETCH(bool, notes_fails);
    QFETCH(bool, settings_fails);
    QFETCH(bool, sync_fails);
    QFETCH(QStringList, expected_failures);
    AppDataDir data;
    // Kept as bytes because they are used twice: as the first settings file and as the content of
    // the blocked one. The sync folder can thus still be read when the settings cannot be
    // replaced.
    const QByteArray settings_bytes = QByteArray::fromStdString(settings_with_sync(data.sync_dir()).dump());
    QVERIFY(write_bytes(data.settings_file(), settings_bytes));
    WispenApp app;
    app._create_note();
    // Blocked only now, after the start and the new note, so the save is the first step to run
    // into it.
    if (notes_fails)
        QVERIFY(make_unreplaceable(data.notes_file(), "[]"));
    if (settings_fails)
        QVERIFY(make_unreplaceable(data.settings_file(), settings_bytes));
    if (sync_fails)
        QVERIFY(make_unreplaceable(data.sync_file(), "[]"));

    StdoutCapture capture;
    app._do_save();
    QCOMPARE(storage_failures(capture.diagnostic_lines()), expected_failures);

    // A blocked file still holds "[]" and gives 0; a written one holds the single note and gives
    // 1. The three checks are independent, which shows that one failure did not stop the later
    // writes.
    QCOMPARE(read_json(data.notes_file()).size(), notes_fails ? 0u : 1u);
    QCOMPARE(read_json(data.settings_file()).contains("last_saved"), !settings_fails);
    QCOMPARE(read_json(data.sync_file()).size(), sync_fails ? 0u : 1u);
}

void TestSaveCycle::no_sync_folder_set_data() {
    QTest::addColumn<QString>("sync_path");
    // The column holds JSON text that the test parses, so this row is an empty string in the file,
    // not a missing key.
    QTest::newRow("empty") << "\"\"";
    QTest::newRow("null") << "null";
    QTest::newRow("a number") << "5";
}

void TestSaveCycle::no_sync_folder_set() {
    QFETCH(QString, sync_path);
    AppDataDir data;
    QVERIFY(write_json(data.settings_file(), Json{{"sync_path", Json::parse(sync_path.toStdString())}}));
    WispenApp app;
    app._create_note();

    StdoutCapture capture;
    app._do_save();
    QVERIFY(capture.diagnostic_lines().isEmpty());
    // Having no usable sync_path counts as no sync at all, not as a failed write.
    QCOMPARE(app._save_failures, QStringList());
    QCOMPARE(read_json(data.notes_file()).size(), 1u);
    QVERIFY(read_json(data.settings_file())["last_saved"].is_string());
    QVERIFY(!QFile::exists(data.sync_file()));
    // A relative path, so this looks in the working directory, where an empty folder name joined
    // with the file name could lead.
    QVERIFY(!QFile::exists(QStringLiteral("wispen.json")));
}

void TestSaveCycle::missing_sync_folder_is_said_once_until_it_is_back_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("problem");
    QTest::newRow("vanished while running") << "vanished"
                                            << "does not exist";
    QTest::newRow("never existed") << "never"
                                   << "does not exist";
    QTest::newRow("a file by that name") << "file"
                                         << "is a file, not a folder";
}

// A cloud drive that is not mounted, or a typo in Settings: the autosave says so in one line,
// not in one line every few seconds, and again only after the folder was back and went again.
void TestSaveCycle::missing_sync_folder_is_said_once_until_it_is_back() {
    QFETCH(QString, kind);
    QFETCH(QString, problem);
    AppDataDir data;
    const QString folder = data.root() + QStringLiteral("/Cloud Drive/Wispen");
    // For "vanished" and "file" the folder exists while the app starts and is taken away
    // afterwards; for "never" it is missing from the outset.
    if (kind != "never")
        QVERIFY(QDir().mkpath(folder));
    QVERIFY(write_json(data.settings_file(), settings_with_sync(folder)));
    WispenApp app;
    app._create_note();
    const QString copy = folder + QStringLiteral("/wispen.json");
    // In the "file" case a plain file takes the folder's place, so the path exists but cannot hold
    // a copy.
    const auto take_away = [&] {
        QVERIFY(QDir(folder).removeRecursively());
        if (kind == "file")
            QVERIFY(write_bytes(folder, "not a folder"));
    };
    const auto bring_back = [&] {
        // Clears the plain file of the "file" case, since mkpath() cannot create a folder over it.
        // In the other cases there is nothing to remove and the result is ignored.
        QFile::remove(folder);
        QVERIFY(QDir().mkpath(folder));
    };
    const QString said = QStringLiteral("[App] Sync folder %1 %2; no sync copy is written until it is there")
                             .arg(QDir::toNativeSeparators(folder), problem);
    if (kind != "never")
        take_away();

    StdoutCapture missing;
    app._do_save();
    app._do_save();
    // Two saves, one line. The list compared next describes the latest save, so the problem is
    // still in it although it was not printed again.
    QCOMPARE(missing.diagnostic_lines(), QStringList{said});
    QCOMPARE(
        app._save_failures,
        QStringList{QStringLiteral("%1: the sync folder %2").arg(QDir::toNativeSeparators(folder), problem)});

    bring_back();
    StdoutCapture back;
    app._do_save();
    QCOMPARE(back.diagnostic_lines(), QStringList());
    QCOMPARE(app._save_failures, QStringList());
    // The save that finds the folder again writes the copy at once.
    QCOMPARE(read_bytes(copy), read_bytes(data.notes_file()));

    take_away();
    StdoutCapture gone_again;
    app._do_save();
    app._do_save();
    // The return of the folder has reset the notice, so a second loss is reported again, and again
    // only once for two saves.
    QCOMPARE(gone_again.diagnostic_lines(), QStringList{said});
}

void TestSaveCycle::force_sync_names_a_missing_sync_folder_data() {
    QTest::addColumn<bool>("vanished");
    QTest::newRow("a typo in Settings") << false;
    QTest::newRow("the drive went away") << true;
}

void TestSaveCycle::force_sync_names_a_missing_sync_folder() {
    QFETCH(bool, vanished);
    AppDataDir data;
    const QString folder = vanished ? data.sync_dir() : data.root() + QStringLiteral("/Dropbx");
    QVERIFY(write_json(data.settings_file(), settings_with_sync(folder)));
    WispenApp app;
    app._create_note();
    if (vanished)
        QVERIFY(QDir(folder).removeRecursively());
    // A list rather than a single string, so a second message box would show up as a second title.
    QStringList titles;
    QString text;
    answer_dialogs(QMessageBox::Ok, [&](QDialog& dialog) {
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        QVERIFY(box);
        titles << box->windowTitle();
        text = box->text();
    });

    app.force_sync();
    QCOMPARE(titles, QStringList{QStringLiteral("Sync Failed")});
    QVERIFY2(
        text.contains(QDir::toNativeSeparators(folder) + QStringLiteral(": the sync folder does not exist")),
        qPrintable(text));
    // The missing sync folder must not keep the notes from being written to their own file.
    QCOMPARE(read_json(data.notes_file()).size(), 1u);
}

void TestSaveCycle::force_sync_saves_then_confirms_data() {
    QTest::addColumn<bool>("with_sync_folder");
    QTest::newRow("no sync folder") << false;
    QTest::newRow("sync folder") << true;
}

void TestSaveCycle::force_sync_saves_then_confirms() {
    QFETCH(bool, with_sync_folder);
    AppDataDir data;
    if (with_sync_folder)
        QVERIFY(write_json(data.settings_file(), settings_with_sync(data.sync_dir())));
    WispenApp app;
    app._create_note();
    int boxes = 0;
    bool saved_before_box = false;
    answer_dialogs(QMessageBox::Ok, [&](QDialog& dialog) {
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        QVERIFY(box);
        ++boxes;
        // Read while the box is still open, which shows that the notes were on disk before success
        // was announced.
        saved_before_box = read_json(data.notes_file()).size() == 1;
        QCOMPARE(box->icon(), QMessageBox::Information);
        QCOMPARE(box->windowTitle(), QStringLiteral("Sync Complete"));
        QCOMPARE(box->text(), QStringLiteral("Notes have been saved and synced successfully."));
        QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(box->parentWidget(), app.main_win.get());
    });
    app.force_sync();
    QCOMPARE(boxes, 1);
    QVERIFY(saved_before_box);
    // The box says the same with and without a sync folder; only the folder setting decides
    // whether a copy appears.
    QCOMPARE(QFile::exists(data.sync_file()), with_sync_folder);
    if (with_sync_folder)
        QCOMPARE(read_bytes(data.sync_file()), read_bytes(data.notes_file()));
}

void TestSaveCycle::force_sync_names_what_could_not_be_written_data() {
    QTest::addColumn<QString>("failing");
    QTest::addColumn<QString>("reason");
    QTest::newRow("notes file, a folder in its place")
        << QStringLiteral("notes") << QStringLiteral("Filename refers to a directory");
    QTest::newRow("settings file, too large for the file size limit")
        << QStringLiteral("settings") << QStringLiteral("File too large");
    QTest::newRow("sync copy, a folder in its place")
        << QStringLiteral("sync") << QStringLiteral("Filename refers to a directory");
}

void TestSaveCycle::force_sync_names_what_could_not_be_written() {
    QFETCH(QString, failing);
    QFETCH(QString, reason);
    // The settings case depends on a file size limit that the system may not offer; the other two
    // cases run regardless.
    if (failing == "settings" && !FileSizeLimit::works())
        QSKIP(NO_FILE_SIZE_LIMIT);
    AppDataDir data;
    Json settings = settings_with_sync(data.sync_dir());
    // Only the settings grow beyond the limit below; the notes and the sync copy stay small.
    if (failing == "settings")
        settings["extra"] = std::string(8192, 'x');
    QVERIFY(write_json(data.settings_file(), settings));
    WispenApp app;
    app._create_note();
    const QString failing_file = failing == "notes"      ? data.notes_file()
                                 : failing == "settings" ? data.settings_file()
                                                         : data.sync_file();
    // A folder at the file's path makes the write fail. It is created after the start, so loading
    // is not affected.
    if (failing != "settings")
        QVERIFY(QDir().mkpath(failing_file));
    QStringList titles;
    QString text;
    answer_dialogs(QMessageBox::Ok, [&](QDialog& dialog) {
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        QVERIFY(box);
        titles << box->windowTitle();
        text = box->text();
        QCOMPARE(box->icon(), QMessageBox::Warning);
        QCOMPARE(box->parentWidget(), app.main_win.get());
    });

    QStringList failures;
    {
        // The 8192 letters in the settings exceed these 4096 bytes, while the notes and the sync
        // copy stay below. The limit holds for this block only and begins after the large file was
        // written.
        const FileSizeLimit limit(4096);
        StdoutCapture capture;
        app.force_sync();
        failures = storage_failures(capture.diagnostic_lines());
    }

    QCOMPARE(titles, QStringList{QStringLiteral("Sync Failed")});
    QVERIFY2(text.contains(QDir::toNativeSeparators(failing_file) + QStringLiteral(": ")), qPrintable(text));
    QVERIFY2(text.contains(reason), qPrintable(text));
    // Exactly one failed write, counted once in the printed lines and once in the list behind the
    // message box.
    QCOMPARE(failures.size(), 1);
    QCOMPARE(app._save_failures.size(), 1);
}

void TestSaveCycle::force_sync_during_pending_debounce_runs_two_sequences() {
    AppDataDir data;
    WispenApp app;
    NoteWindow* note = app._create_note();
    note->_changed();
    QVERIFY(app._save_timer->isActive());

    answer_dialogs(QMessageBox::Ok);
    app.force_sync();
    QVERIFY(QFile::exists(data.settings_file()));
    // force_sync() saves at once but leaves the pending debounce running, so a second sequence is
    // still to come.
    QVERIFY(app._save_timer->isActive());

    // With the file gone, its return can only come from another save. The autosave is no rival: it
    // waits 21000 ms by default, while QTRY_VERIFY gives up after 5 seconds.
    QVERIFY(QFile::remove(data.settings_file()));
    // Restarts the pending timer with no delay, so it fires as soon as QTRY_VERIFY runs the event
    // loop.
    app._save_timer->start(0);
    QTRY_VERIFY(QFile::exists(data.settings_file()));
    QVERIFY(!app._save_timer->isActive());
}

void TestSaveCycle::autosave_timer_from_settings_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("interval_ms");
    // An empty cell means that no settings file is written; the other cells are JSON text. Values
    // are in seconds and the timer counts milliseconds, so 60 becomes 60000, and 21000 is the
    // fallback.
    QTest::newRow("missing") << "" << 21000;
    QTest::newRow("sixty") << "60" << 60000;
    // The smallest value the table expects to be accepted. The zero and negative rows fall back to
    // the default and are not raised to 5.
    QTest::newRow("lowest") << "5" << 5000;
    QTest::newRow("zero") << "0" << 21000;
    QTest::newRow("negative") << "-1" << 21000;
    QTest::newRow("too long") << "86400" << 21000;
    QTest::newRow("fraction") << "2.5" << 21000;
    // A number inside quotes is text and is not converted, so the fallback applies.
    QTest::newRow("text") << "\"30\"" << 21000;
    QTest::newRow("null") << "null" << 21000;
}

void TestSaveCycle::autosave_timer_from_settings() {
    QFETCH(QString, stored);
    QFETCH(int, interval_ms);
    AppDataDir data;
    if (!stored.isEmpty())
        QVERIFY(write_json(data.settings_file(), Json{{"sync_interval", Json::parse(stored.toStdString())}}));
    WispenApp app;
    QVERIFY(app._auto_timer);
    QVERIFY(app._auto_timer->isActive());
    QVERIFY(!app._auto_timer->isSingleShot());
    QCOMPARE(app._auto_timer->interval(), interval_ms);
}

void TestSaveCycle::autosave_tick_runs_the_sequence() {
    AppDataDir data;
    WispenApp app;
    app._create_note();
    // Creating a note writes nothing by itself, so the file seen below has to come from the timer.
    QVERIFY(!QFile::exists(data.notes_file()));
    // Shortens the wait to 1 ms. The timer repeats, so it is still active after it has fired.
    app._auto_timer->start(1);
    QTRY_VERIFY(QFile::exists(data.notes_file()) && QFile::exists(data.settings_file()));
    QCOMPARE(read_json(data.notes_file()).size(), 1u);
    QVERIFY(app._auto_timer->isActive());
}

void TestSaveCycle::accepted_settings_dialog_is_stored_and_retimes_the_autosave() {
    AppDataDir data;
    WispenApp app;
    QCOMPARE(app._auto_timer->interval(), 21000);
    // What the dialog shows comes from the settings file, so this is what it hands back.
    QVERIFY(
        write_json(data.settings_file(), Json{{"sync_interval", 60}, {"last_saved", "2024-01-01T00:00:00"}}));

    bool parentless = false;
    answer_dialogs(QDialog::Accepted, [&parentless](QDialog& dialog) {
        // The cast gives null for another kind of dialog, so this flag checks the dialog's type
        // and its missing parent together.
        parentless = qobject_cast<SettingsDialog*>(&dialog) && !dialog.parent();
        press_save_settings(dialog);
    });
    app.open_settings();
    QVERIFY(parentless);
    // Accepting leaves exactly these five keys, so the last_saved written above is expected to be
    // gone until the next save.
    QCOMPARE(keys_of(read_json(data.settings_file())),
             (QStringList{"autosave", "startup", "sync_path", "instance_port", "sync_interval"}));
    QCOMPARE(read_json(data.settings_file())["sync_interval"], Json(60));
    QVERIFY(app._auto_timer->isActive());
    QCOMPARE(app._auto_timer->interval(), 60000);
    // More than the old 21000 ms remain, so the running timer really counts from the new 60000 and
    // does not finish the old wait first.
    QVERIFY(app._auto_timer->remainingTime() > 21000);
    // The dialog stores the settings directly; no delayed save has been started for it.
    QVERIFY(!app._save_timer);
}

void TestSaveCycle::cancelled_settings_dialog_changes_nothing() {
    AppDataDir data;
    WispenApp app;
    const QByteArray stored = QByteArray::fromStdString(Json{{"sync_interval", 60}}.dump());
    QVERIFY(write_bytes(data.settings_file(), stored));
    answer_dialogs(QDialog::Rejected);
    app.open_settings();
    QCOMPARE(read_bytes(data.settings_file()), stored);
    // The file already says 60, yet the timer keeps its old interval: a new value takes effect
    // when the dialog is accepted, not when it is opened.
    QCOMPARE(app._auto_timer->interval(), 21000);
}

void TestSaveCycle::accepted_settings_with_bad_interval_keeps_a_sane_timer() {
    AppDataDir data;
    QVERIFY(write_json(data.settings_file(), Json{{"sync_interval", 30}}));
    WispenApp app;
    QCOMPARE(app._auto_timer->interval(), 30000);
    // Whatever the dialog makes of a hand-edited zero, the timer never runs at 0 ms.
    QVERIFY(write_json(data.settings_file(), Json{{"sync_interval", 0}}));
    answer_dialogs(QDialog::Accepted, press_save_settings);
    app.open_settings();
    QVERIFY(app._auto_timer->interval() >= 5000);
    QVERIFY(app._auto_timer->isActive());
}

// The desktop asks every program to save before it logs the user out, and then closes the
// windows; a keystroke a moment before must be in the file by then.
void TestSaveCycle::logging_out_saves_the_edit_the_debounce_holds() {
    AppDataDir data;
    WispenApp app;
    NoteWindow* note = app._create_note();
    app._do_save();
    type_text(note->_text, QStringLiteral("Zahnarzt 15:30 ✓"));
    // Makes sure that the edit is still waiting for the debounce and is not yet in the file.
    QVERIFY(app._save_timer->isActive());

    auto* session = qGuiApp->findChild<QSessionManager*>();
    QVERIFY(session);
    // Emits the signal by hand in place of a real logout. The file is read next without running
    // the event loop, so the save has to happen inside the connected slot.
    emit qGuiApp->commitDataRequest(*session);

    const Json saved = read_json(data.notes_file());
    QCOMPARE(saved[0]["content"], Json("Zahnarzt 15:30 ✓"));
    // The note must be stored as visible, or it would stay hidden after the next login.
    QCOMPARE(saved[0]["visible"], Json(true));
}

void TestSaveCycle::the_system_asking_to_end_saves_then_quits_data() {
    QTest::addColumn<int>("request");
    for (const EndSignal& request : end_signals())
        QTest::newRow(request.row) << request.number;
    // A placeholder row with request 0, which the test turns into a skip with a message.
    if (end_signals().empty())
        QTest::newRow("no signals on this system") << 0;
}

// A shutdown or `kill` must not take the last keystrokes with it: the program ends as Quit
// ends it, saved and with status 0.
void TestSaveCycle::the_system_asking_to_end_saves_then_quits() {
    QFETCH(int, request);
    if (request == 0)
        QSKIP(NO_END_SIGNALS);
    // As a program started from the desktop has it, whatever the shell running the tests
    // ignores.
    std::signal(request, SIG_DFL);
    // The app has to be built after the signal was set back to its default, or that reset would
    // undo the handling the app sets up.
    AppDataDir data;
    WispenApp app;
    NoteWindow* note = app._create_note();
    app._do_save();
    type_text(note->_title, QStringLiteral("Überweisung"));
    QVERIFY(app._save_timer->isActive());

    // Raised from inside the running loop, because a quit requested before exec() starts would
    // have no effect. With the default action the signal would end the test process itself.
    QTimer::singleShot(0, &app, [request] { std::raise(request); });
    // The loop ends only through the request; the guard timer turns a hang into a failure.
    QTimer guard;
    // Exit code 1 after ten seconds differs from the expected 0, so a request that is ignored
    // fails the comparison below.
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
    guard.start(10000);
    QCOMPARE(QCoreApplication::exec(), 0);

    // The app object still exists here, so the title was saved on the way out of the loop and not
    // by its destructor.
    QCOMPARE(read_json(data.notes_file())[0]["title"], Json("Überweisung"));
    QVERIFY(!app.tray->isVisible());
}

// The QApplication created here is the one that qApp and qGuiApp refer to in the tests above.
QTEST_MAIN(TestSaveCycle)
#include "test_save_cycle.moc"
