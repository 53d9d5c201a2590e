// The save sequence lays out only the records that changed; the files it writes must still be,
// byte for byte, what the writer makes of every note's record at that moment.
#include "app/record_cache.h"
#include "app/wispen_app.h"
#include "app_test_support.h"
#include "main_window/main_window.h"
#include "note_window/check_item.h"
#include "note_window/note_input.h"
#include "note_window/note_window.h"
#include "storage/json_layout.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// The tests look these two notes up by id, so they do not depend on the order of the records. The
// first is visible and takes most of the edits; the second starts hidden.
const char* const TARGET_ID = "6f1c2d3e-4a5b-4c6d-8e7f-000000000001";
const char* const HIDDEN_ID = "6f1c2d3e-4a5b-4c6d-8e7f-000000000002";

// update overwrites keys that are already there, so an id or title among the fields would replace
// the one passed as an argument.
Json record(const char* id, const char* title, Json fields) {
    Json out = {{"id", id}, {"title", title}};
    out.update(fields);
    return out;
}

// Notes as a user's file holds them: both modes, hidden ones, reminders pending and fired,
// titles beyond ASCII, text that needs escapes, opacities that are whole or odd.
Json varied_records() {
    Json records = Json::array();
    // This record has both a text and a checklist although its mode shows just the checklist, so
    // that edits to either can be tested. Its reminder is the one made to fire later.
    records.push_back(record(TARGET_ID, "Einkaufsliste ✓",
                             {{"x", 300},
                              {"y", 200},
                              {"w", 280},
                              {"h", 320},
                              {"color", "#1A3D6E"},
                              {"opacity", 0.55},
                              {"content", "Milch\nBrot"},
                              {"mode", "checklist"},
                              {"checklist", Json::array({{{"text", "Äpfel"}, {"checked", false}},
                                                         {{"text", "Brot"}, {"checked", true}}})},
                              {"created", "2024-03-01T08:00:00.250000"},
                              {"reminder", "2030-01-02T09:30:00"}}));
    // Its reminder lies in the past but is marked as fired, so it does not go off when a test
    // checks reminders. The opacity is the integer 1, where the next record has the floating-point
    // 1.0. The content mixes a tab, quotes, a backslash, line ends and a control character, all of
    // which JSON must escape.
    records.push_back(record(HIDDEN_ID, "Заметка 日本語 🎉",
                             {{"x", -40},
                              {"y", 5000},
                              {"opacity", 1},
                              {"content", "tab\there, \"quoted\", back\\slash\r\nand a bell \u0007"},
                              {"visible", false},
                              {"reminder", "2020-05-05T05:05:05"},
                              {"reminder_fired", true}}));
    // An empty title, and content that looks like markup but has to be kept as plain characters.
    records.push_back(record("6f1c2d3e-4a5b-4c6d-8e7f-000000000003", "",
                             {{"opacity", 1.0}, {"content", "<b>not bold</b>"}, {"mode", "list"}}));
    // Has no content of its own. The test of reused window addresses takes this record by its
    // index, 3, so it must stay the fourth.
    records.push_back(record("6f1c2d3e-4a5b-4c6d-8e7f-000000000004", "🌍 emoji only 🚀", {{"opacity", 0.2}}));
    return records;
}

// What the file should be, built from scratch: every note is asked for its record now and the
// whole array is laid out in one go, without a cache. It describes the notes at the moment of the
// call, so compare it with a file before changing anything else.
QByteArray reference_file(const WispenApp& app) {
    Json records = Json::array();
    for (const NoteWindow* note : app.notes)
        records.push_back(note->to_dict());
    return json_layout(records, TextForm::Utf8);
}

// Gives null when no note has the id. A caller that does not check the result relies on the note
// having been loaded.
NoteWindow* note_with_id(const WispenApp& app, const char* id) {
    for (NoteWindow* note : app.notes)
        if (note->note_id == id)
            return note;
    return nullptr;
}

// The index must be one of an existing row, since itemAt gives null past the end and the result is
// used at once. An item whose widget is not a CheckItem gives null.
CheckItem* checklist_row(NoteWindow* note, int index) {
    return qobject_cast<CheckItem*>(note->_cl_vbox->itemAt(index)->widget());
}

// A program started on the varied notes, with a sync folder, that has saved once.
class SavedApp {
public:
    SavedApp() {
        // Both files must exist before the app is constructed, as it loads them while starting.
        write_json(data.settings_file(), Json{{"sync_path", data.sync_dir().toStdString()}});
        write_json(data.notes_file(), varied_records());
        app = std::make_unique<WispenApp>();
        // Replaces the tray message with one that does nothing, so a firing reminder shows no real
        // notification.
        app->tray_message = [](const QString&, const QString&, int) {};
        // This save lays out all four records. What a test does next is therefore measured on a
        // later save, the one that can reuse earlier work.
        app->_do_save();
    }
    ~SavedApp() {
        // The app goes first, and the deletions it has put off are run while the data folder still
        // exists. Left to the members' own destruction, those would stay queued into the next
        // test.
        app.reset();
        process_deferred_deletes();
    }

    // Reads the disk at each call, so a copy kept from an earlier call can be compared with the
    // file as it is after a later save.
    QByteArray notes_file() const { return read_bytes(data.notes_file()); }
    QByteArray sync_file() const { return read_bytes(data.sync_file()); }

    // Declared before the app so that it is destroyed after it.
    AppDataDir data;
    std::unique_ptr<WispenApp> app;
};

} // namespace

class TestRecordCache : public QObject {
    Q_OBJECT

private slots:
    void first_save_writes_what_the_writer_makes();
    void notes_created_moved_and_resized_before_the_first_save();
    void edits_after_a_save_reach_the_file_data();
    void edits_after_a_save_reach_the_file();
    void removing_notes_down_to_none_writes_an_empty_array();
    void a_new_window_at_a_removed_ones_address_is_laid_out_afresh();
    void the_same_unchanged_notes_in_another_order();
    void a_file_changed_on_disk_is_written_again_data();
    void a_file_changed_on_disk_is_written_again();
};

void TestRecordCache::first_save_writes_what_the_writer_makes() {
    SavedApp saved;
    QCOMPARE(saved.app->notes.size(), 4);
    QCOMPARE(saved.notes_file(), reference_file(*saved.app));
    QCOMPARE(saved.sync_file(), saved.notes_file());
    // The reference comes from the same layout function, so it would agree even if both held
    // escapes. This looks for the raw UTF-8 characters in the file itself.
    QVERIFY(saved.notes_file().contains("Заметка 日本語 🎉"));
}

void TestRecordCache::notes_created_moved_and_resized_before_the_first_save() {
    AppDataDir data;
    WispenApp app;
    NoteWindow* first = app._create_note(QStringLiteral("#6e2e3d"), 1.0);
    NoteWindow* second = app._create_note(QStringLiteral("#2e6e4a"), 0.55);
    type_text(first->_title, QStringLiteral("Überschrift 🎈"));
    QCOMPARE(first->title_text(), QStringLiteral("Überschrift 🎈"));
    QTest::keyClicks(second->_text, QStringLiteral("erste Zeile"));
    QTest::keyClick(second->_text, Qt::Key_Return);
    type_text(second->_text, QStringLiteral("zweite"));
    // The move and the resize come from code, with no mouse involved, and before any save: the
    // very first layout must already hold the final place and size.
    first->move(first->pos() + QPoint(31, -7));
    second->resize(333, 222);

    app._do_save();

    QCOMPARE(read_bytes(data.notes_file()), reference_file(app));
}

void TestRecordCache::edits_after_a_save_reach_the_file_data() {
    QTest::addColumn<QString>("edit");
    // Each name is both the label of the row and the key that picks a branch in the test. A name
    // without a branch would change nothing and fail where the file must differ from the one
    // before.
    for (const char* edit : {"type in the title",
                             "type in the text",
                             "tick a checklist row",
                             "type in a checklist row",
                             "add a checklist row",
                             "remove a checklist row",
                             "switch the mode",
                             "drag by the header",
                             "resize by the grip",
                             "hide with the close button",
                             "hide all",
                             "show all",
                             "set a reminder",
                             "the reminder fires",
                             "move while hidden",
                             "resize while hidden",
                             "title set without signals",
                             "text set without the editor's signals",
                             "remove a note",
                             "undo then redo in the text across saves",
                             "an input method composes text"})
        QTest::newRow(edit) << QString::fromLatin1(edit);
}

void TestRecordCache::edits_after_a_save_reach_the_file() {
    QFETCH(QString, edit);
    SavedApp saved;
    WispenApp& app = *saved.app;
    NoteWindow* note = note_with_id(app, TARGET_ID);
    NoteWindow* hidden = note_with_id(app, HIDDEN_ID);
    QVERIFY(note && hidden);
    // The rows that hide or show all notes need this mixture: "hide all" has to change the first
    // note and "show all" the second, or the file would stay the same.
    QVERIFY(note->isVisible() && !hidden->isVisible());
    // The rows below edit either content, whichever the mode shows; the hidden one is built as
    // its first showing would build it.
    note->_build_text();
    note->_build_checklist();
    // The file from the first save. Each edit must end in different bytes, and the undo row must
    // come back to exactly these.
    const QByteArray before = saved.notes_file();

    if (edit == "type in the title") {
        // Moves the cursor to the end, so the typed text follows the old title instead of landing
        // inside it.
        QTest::keyClick(note->_title, Qt::Key_End);
        type_text(note->_title, QStringLiteral(" für Ärger 🙂"));
        QCOMPARE(note->title_text(), QStringLiteral("Einkaufsliste ✓ für Ärger 🙂"));
    } else if (edit == "type in the text") {
        // The cursor is still at the start of the text, so the word goes in front of "Milch".
        type_text(note->_text, QStringLiteral("Käse"));
        QTest::keyClick(note->_text, Qt::Key_Return);
    } else if (edit == "tick a checklist row") {
        // Row 0 is "Äpfel", stored unchecked, so one click ticks it.
        QCheckBox* box = checklist_row(note, 0)->_check;
        QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
        QVERIFY(box->isChecked());
    } else if (edit == "type in a checklist row") {
        QTest::keyClicks(checklist_row(note, 1)->_edit, QStringLiteral(" (Roggen)"));
    } else if (edit == "add a checklist row") {
        QTest::mouseClick(note->_add_btn, Qt::LeftButton);
    } else if (edit == "remove a checklist row") {
        QTest::mouseClick(checklist_row(note, 0)->_rm, Qt::LeftButton);
    } else if (edit == "switch the mode") {
        QTest::mouseClick(note->_mode_btn, Qt::LeftButton);
    } else if (edit == "drag by the header") {
        drag_header(note, 4);
    } else if (edit == "resize by the grip") {
        // The pull on the grip needs a window that is really on show, and the new size may arrive
        // later than the mouse events, which is why it is waited for below.
        QVERIFY(QTest::qWaitForWindowExposed(note));
        const QSize size = note->size();
        pull_grip(note, QPoint(25, 35));
        QTRY_COMPARE(note->size(), size + QSize(25, 35));
    } else if (edit == "hide with the close button") {
        QTest::mouseClick(note->_close_btn, Qt::LeftButton);
    } else if (edit == "hide all") {
        app.hide_all();
    } else if (edit == "show all") {
        app.show_all();
    } else if (edit == "set a reminder") {
        // The runner has to be set before the click, because the click opens the dialog and does
        // not return until the dialog has been answered. It plays the user: fills in date and
        // time, presses the set button and hands back the dialog's result.
        set_modal_runner([](QDialog& dialog) {
            auto* editor = dialog.findChild<QDateTimeEdit*>(QStringLiteral("dt_edit"));
            editor->setDate(QDate(2031, 5, 6));
            editor->setTime(QTime(7, 8, 9));
            QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("btn_set")), Qt::LeftButton);
            return dialog.result();
        });
        QTest::mouseClick(note->_bell_btn, Qt::LeftButton);
        // The new time replaces the stored 2030-01-02T09:30:00, and its seconds are kept.
        QCOMPARE(note->reminder_text(), std::optional<QString>(QStringLiteral("2031-05-06T07:08:09")));
    } else if (edit == "the reminder fires") {
        // The program saves two seconds after the firing, once the shakes have put the note back
        // where it was: only the fired flag then tells the saving that the record changed.
        const QPoint place = note->pos();
        // One minute past the 09:30 reminder of the target note. The hidden note's reminder is
        // older but already fired, so the target is the one that goes off.
        app._check_reminders(LocalMoment{QDateTime(QDate(2030, 1, 2), QTime(9, 31)), 0});
        QVERIFY(note->reminder_fired());
        // Due after the third shake, which starts 1000 ms after the firing: timers run in the
        // order they are due, so once this one has run, every step of every shake has too.
        bool past_the_shakes = false;
        QTimer::singleShot(1500, [&past_the_shakes] { past_the_shakes = true; });
        QTRY_VERIFY_WITH_TIMEOUT(past_the_shakes, 10000);
        // With the place unchanged, nothing but the fired flag differs, so a cache that compared
        // geometry and text alone would write the old record.
        QCOMPARE(note->pos(), place);
    } else if (edit == "move while hidden") {
        // Qt holds back move and resize events for a hidden widget until it is shown. A cache that
        // waited for those events would miss this change, so the position itself has to be looked
        // at.
        hidden->move(hidden->pos() + QPoint(17, 19));
    } else if (edit == "resize while hidden") {
        // The same for the size: no resize event arrives before the save.
        hidden->resize(hidden->size() + QSize(11, 13));
    } else if (edit == "title set without signals") {
        // The title field emits nothing, so the saving cannot rely on having been told and has to
        // look at the text.
        const QSignalBlocker quiet(note->_title);
        note->_title->setText(QStringLiteral("quietly renamed"));
    } else if (edit == "text set without the editor's signals") {
        // Blocks the editor's own signals only; the text document behind it is a separate object
        // and still emits its own.
        const QSignalBlocker quiet(note->_text);
        note->_text->setPlainText(QStringLiteral("quietly rewritten"));
    } else if (edit == "undo then redo in the text across saves") {
        // Each step brings back a text that some earlier save already wrote.
        type_text(note->_text, QStringLiteral("Käse"));
        // Three texts are saved in turn: with the word, without it again after the undo, and with
        // it once more after the redo. A cache that took a text seen before for an unchanged
        // record would write the wrong one.
        app._do_save();
        QTest::keyClick(note->_text, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(note->_text->toPlainText(), QStringLiteral("Milch\nBrot"));
        app._do_save();
        // After the undo the record equals the first one, so the file must match it to the byte,
        // not just in meaning.
        QCOMPARE(saved.notes_file(), before);
        QTest::keyClick(note->_text, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(note->_text->toPlainText(), QStringLiteral("KäseMilch\nBrot"));
    } else if (edit == "an input method composes text") {
        // The composition shows in the text before it is committed; only the committed text is
        // the note's.
        QInputMethodEvent composing(QStringLiteral("にほん"), {});
        // sendEvent delivers at once, so the composition is showing in the editor when the commit
        // follows. The commit event carries no composition text and thereby ends it.
        QCoreApplication::sendEvent(note->_text, &composing);
        QInputMethodEvent committed;
        committed.setCommitString(QStringLiteral("日本"));
        QCoreApplication::sendEvent(note->_text, &committed);
        QCOMPARE(note->_text->toPlainText(), QStringLiteral("日本Milch\nBrot"));
    } else if (edit == "remove a note") {
        app._remove_note(hidden);
        // Destroys the window before the save, so the saving must manage without the note it laid
        // out last time.
        process_deferred_deletes();
    }

    app._do_save();

    // Without this, an edit that did nothing would pass the next comparison, as an unchanged file
    // matches unchanged notes.
    QVERIFY(saved.notes_file() != before);
    QCOMPARE(saved.notes_file(), reference_file(app));
    QCOMPARE(saved.sync_file(), saved.notes_file());
}

void TestRecordCache::removing_notes_down_to_none_writes_an_empty_array() {
    SavedApp saved;
    WispenApp& app = *saved.app;
    // Saves after each removal, from four notes down to none, so the joining of records is checked
    // for each count on the way. The loop ends because each round takes one note out of the list.
    while (!app.notes.isEmpty()) {
        app._remove_note(app.notes.first());
        process_deferred_deletes();
        app._do_save();
        QCOMPARE(saved.notes_file(), reference_file(app));
    }
    // Written out literally, so the empty case does not rest on the reference function: two
    // brackets with no space or line end.
    QCOMPARE(saved.notes_file(), QByteArray("[]"));
}

// A deleted window's memory is often handed to the next one made. Windows that differ only in
// their text, one after the other, must each be written with their own text.
void TestRecordCache::a_new_window_at_a_removed_ones_address_is_laid_out_afresh() {
    AppDataDir data;
    WispenApp app;
    // One cache serves all the rounds, so what it remembers of a deleted window is still there
    // when the next one is made.
    RecordCache cache;
    // Whether an address is used again is up to the allocator, so many rounds are run to make it
    // likely at least once.
    for (int round = 0; round < 20; ++round) {
        Json same_but_text = varied_records().at(3);
        same_but_text["content"] = QStringLiteral("round %1").arg(round).toStdString();
        NoteWindow* note = app._create_note(QStringLiteral("#3d2e6e"), 0.92, &same_but_text);
        // The app holds just this one note in each round, so the list given to the cache and the
        // one behind the reference are the same.
        QCOMPARE(cache.notes_file({note}), reference_file(app));
        app._remove_note(note);
        // Removal leaves the deletion to the event loop; deleting here frees the memory before the
        // next window is made. Qt drops the pending deletion of an object that is destroyed
        // earlier.
        delete note;
    }
}

// Nothing in any record changed, only the order of the notes: the file must follow the order.
void TestRecordCache::the_same_unchanged_notes_in_another_order() {
    SavedApp saved;
    const QList<NoteWindow*> notes = saved.app->notes;
    QList<NoteWindow*> reversed(notes.crbegin(), notes.crend());
    // A new cache that has laid out nothing yet. Its first result must equal the file that the
    // app's own save wrote.
    RecordCache cache;
    const QByteArray in_order = cache.notes_file(notes);
    QCOMPARE(in_order, saved.notes_file());

    // Built by hand because reference_file follows app.notes, whose order has not changed.
    Json records = Json::array();
    for (const NoteWindow* note : reversed)
        records.push_back(note->to_dict());
    QCOMPARE(cache.notes_file(reversed), json_layout(records, TextForm::Utf8));
    // Going back to the first order checks that the joined file is tied to the order of the latest
    // call, not just to the set of notes.
    QCOMPARE(cache.notes_file(notes), in_order);
}

void TestRecordCache::a_file_changed_on_disk_is_written_again_data() {
    QTest::addColumn<QString>("change");
    // As in the table of edits, each name also selects the branch that makes the change.
    for (const char* change :
         {"notes file deleted", "notes file edited by another program", "notes file emptied",
          "sync copy deleted", "sync copy edited by another program", "the last write failed"})
        QTest::newRow(change) << QString::fromLatin1(change);
}

// Nothing changed in the notes since the last save, so the joined file is reused; what is on
// disk may still have changed behind the program's back, and the next save must put the notes
// back.
void TestRecordCache::a_file_changed_on_disk_is_written_again() {
    QFETCH(QString, change);
    SavedApp saved;
    WispenApp& app = *saved.app;
    const QByteArray written = saved.notes_file();
    QCOMPARE(written, reference_file(app));
    const QString notes_path = saved.data.notes_file();
    const QString sync_path = saved.data.sync_file();

    if (change == "notes file deleted") {
        QVERIFY(QFile::remove(notes_path));
    } else if (change == "notes file edited by another program") {
        // The replacement has the same 13 characters as the word it replaces, so the file keeps
        // its size and a check of the length alone would take it for the one last written.
        QVERIFY(write_bytes(notes_path, QByteArray(written).replace("Einkaufsliste", "Shopping list")));
    } else if (change == "notes file emptied") {
        QVERIFY(write_bytes(notes_path, QByteArray()));
    } else if (change == "sync copy deleted") {
        // The notes file is still right here, so finding it unchanged must not lead to the sync
        // copy being passed over.
        QVERIFY(QFile::remove(sync_path));
    } else if (change == "sync copy edited by another program") {
        // An empty array is valid JSON, so the damage shows only when the contents are compared
        // with what belongs there.
        QVERIFY(write_bytes(sync_path, "[]"));
    } else if (change == "the last write failed") {
        // An edit whose save could not replace the file: a folder stood in its place.
        type_text(note_with_id(app, TARGET_ID)->_title, QStringLiteral(" 🛒"));
        QVERIFY(QFile::remove(notes_path));
        // A directory at the file's path keeps the save from putting a file there. The recorded
        // failure below proves that it really did fail.
        QVERIFY(QDir().mkpath(notes_path));
        app._do_save();
        QVERIFY(!app._save_failures.isEmpty());
        // Clears the way again. The record with the new title has been laid out but has not
        // reached the notes file, so the next save must not treat it as already written.
        QVERIFY(QDir(notes_path).removeRecursively());
    }

    app._do_save();

    QCOMPARE(saved.notes_file(), reference_file(app));
    // The sync copy is checked in every row, including those that disturb only the notes file.
    QCOMPARE(saved.sync_file(), saved.notes_file());
}

// The moc output for the class is included below because the class has no header from which it
// could be built separately.
QTEST_MAIN(TestRecordCache)
#include "test_record_cache.moc"
