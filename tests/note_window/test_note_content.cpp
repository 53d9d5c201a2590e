/*
 * Checks how a note window keeps a free text and a checklist side by side, shows one of them by
 * its mode, saves both and copies the shown one. A test gives a JSON record to a CountedNote,
 * drives the note's widgets by clicks and keys, and then compares to_dict(), the visible widgets
 * and the number of change reports. That number is part of the contract: loading reports nothing,
 * while a switch, a row added or removed, a typed key and a tick report once each. The host is
 * declared before the note that points to it, so it is destroyed after it.
 */
#include <QtTest>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "note_window/check_item.h"
#include "note_window/fake_note_host.h"
#include "note_window/note_style.h"
#include "support/typing.h"

namespace {
// Returns the rows in layout order as a snapshot, so a caller can remove rows while it walks the
// list. It builds the checklist first if that has not happened yet; a test that asks whether the
// rows exist must therefore use findChildren before it calls this.
QList<CheckItem*> rows_of(NoteWindow* note) {
    note->_build_checklist();
    QList<CheckItem*> rows;
    for (int i = 0; i < note->_cl_vbox->count(); ++i)
        rows << qobject_cast<CheckItem*>(note->_cl_vbox->itemAt(i)->widget());
    return rows;
}

// The dump is compact and keeps the order of the keys, so expected strings have no spaces between
// members and name "text" before "checked".
QString checklist_text(NoteWindow* note) {
    return QString::fromStdString(note->_get_checklist().dump());
}

// A content not built yet shows nothing.
bool visible_in(const QWidget* widget, const NoteWindow* note) {
    // isVisibleTo asks whether the widget would show if the note did, so this also works for notes
    // that a test never puts on the screen.
    return widget && widget->isVisibleTo(note);
}

// The other content must be hidden too: a note that shows both at once, or leaves the add button
// behind in text mode, fails this check as well as shows_checklist.
bool shows_text(NoteWindow* note) {
    return visible_in(note->_text, note) && !visible_in(note->_cl_container, note) &&
           !visible_in(note->_add_btn, note);
}

// The add button belongs to the checklist even when there are no rows, so an empty checklist still
// passes.
bool shows_checklist(NoteWindow* note) {
    return !visible_in(note->_text, note) && visible_in(note->_cl_container, note) &&
           visible_in(note->_add_btn, note);
}

// Shows the note and waits until it can hold the keyboard focus.
bool show_active(NoteWindow* note) {
    // Only an active window gives a child widget the keyboard focus, so tests that check
    // hasFocus() call this first. It returns false when the wait times out, and the caller wraps
    // it in QVERIFY to stop there.
    note->show();
    note->activateWindow();
    return QTest::qWaitForWindowActive(note);
}
} // namespace

// Each test builds its own host and notes, so the tests can run in any order. A slot ending in
// _data fills the table for the test of the same name, which then runs once per row.
class TestNoteContent : public QObject {
    Q_OBJECT

private slots:
    void switching_to_checklist_data();
    void switching_to_checklist();
    void switching_focuses_the_first_row();
    void switching_back_and_forth_keeps_both_contents();
    void the_hidden_content_is_built_when_first_shown_data();
    void the_hidden_content_is_built_when_first_shown();
    void unknown_mode_shows_the_checklist_and_round_trips();
    void unedited_texts_are_written_back_as_read_data();
    void unedited_texts_are_written_back_as_read();
    void an_edit_keeps_the_characters_it_did_not_touch();
    void saved_checklist_mode_without_rows_stays_empty();
    void return_adds_a_row_at_the_end_and_focuses_it();
    void add_button_appends_a_row();
    void removing_a_row_reports_and_deletes_it();
    void removing_every_row_leaves_the_add_button();
    void row_edits_and_ticks_report_once_each();
    void focus_step_of_a_removed_row_does_nothing();
    void header_menu_offers_the_other_mode_data();
    void header_menu_offers_the_other_mode();
    void context_menu_request_by_header_part_data();
    void context_menu_request_by_header_part();
    void copy_to_clipboard_data();
    void copy_to_clipboard();
    void copy_button_shows_a_tick_then_restores();
    void each_copy_schedules_its_own_restore();
    void copy_restore_after_the_note_is_gone_does_nothing();
};

// Switching to a checklist without rows adds one, which counts as a change beside the mode's own:
// 1 + 1 = 2. With two saved rows nothing is added, so there is 1 change and still 2 rows.
void TestNoteContent::switching_to_checklist_data() {
    QTest::addColumn<QString>("record");
    QTest::addColumn<int>("changes");
    QTest::addColumn<int>("rows");
    QTest::newRow("empty checklist gets a first row") << R"({"title":"t"})" << 2 << 1;
    QTest::newRow("existing rows are kept as they are")
        << R"({"checklist":[{"text":"a"},{"text":"b","checked":true}]})" << 1 << 2;
}

// The button shows where a click leads, not the present mode: "≡" while the text is shown, "T"
// while the checklist is.
void TestNoteContent::switching_to_checklist() {
    QFETCH(QString, record);
    FakeNoteHost host;
    const Json data = Json::parse(record.toStdString());
    CountedNote counted(host, &data);
    NoteWindow* note = counted.note.get();
    QVERIFY(shows_text(note));
    QCOMPARE(note->_mode_btn->text(), QStringLiteral("≡"));
    QCOMPARE(note->_mode_btn->toolTip(), QStringLiteral("Switch to checklist"));

    note->_mode_btn->click();

    QTEST(counted.changes, "changes");
    // QTEST compares with the column's type, which is int, hence the conversion of the list's
    // size.
    QTEST(int(rows_of(note).size()), "rows");
    QCOMPARE(note->to_dict()["mode"].get<std::string>(), "checklist");
    QVERIFY(shows_checklist(note));
    QCOMPARE(note->_mode_btn->text(), QStringLiteral("T"));
    QCOMPARE(note->_mode_btn->toolTip(), QStringLiteral("Switch to text"));
}

// The record is absent, so the switch adds the first row itself and that row must take the focus.
// The focus comes in a delayed step, which is why it is polled for and not checked at once.
void TestNoteContent::switching_focuses_the_first_row() {
    FakeNoteHost host;
    CountedNote counted(host);
    NoteWindow* note = counted.note.get();
    QVERIFY(show_active(note));

    note->_toggle_mode();

    QCOMPARE(rows_of(note).size(), 1);
    QTRY_VERIFY(rows_of(note).first()->_edit->hasFocus());
}

// Two switches make exactly two reports, because the saved row spares the note from adding a first
// one. The hidden content must survive both switches, including the tick of its row.
void TestNoteContent::switching_back_and_forth_keeps_both_contents() {
    FakeNoteHost host;
    const Json data = Json::parse(R"({"content":"free text","checklist":[{"text":"row","checked":true}]})");
    CountedNote counted(host, &data);
    NoteWindow* note = counted.note.get();

    note->_toggle_mode();
    note->_toggle_mode();

    QCOMPARE(counted.changes, 2);
    QVERIFY(shows_text(note));
    const Json out = note->to_dict();
    QCOMPARE(out["content"].get<std::string>(), "free text");
    QCOMPARE(out["checklist"].dump(), R"([{"text":"row","checked":true}])");
}

// "mode" names the content shown first; the other one stays unbuilt until the switch. The values
// are ones that a widget could alter: a two-character line end, a U+2028 separator, and a row of
// 40000 characters, which a line edit with its default limit would cut to 32767.
void TestNoteContent::the_hidden_content_is_built_when_first_shown_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("row");
    QTest::newRow("a text note's rows") << "text"
                                        << "Milch\r\nBrot"
                                        << "Käse ✓";
    QTest::newRow("a checklist note's text") << "checklist"
                                             << "日本語のメモ\u2028zweite Zeile"
                                             << "Brot";
    // A line edit keeps 32767 characters unless told otherwise.
    QTest::newRow("a row longer than a line edit holds") << "text"
                                                         << "kurz" << QString(40000, QLatin1Char('x'));
}

// Until a note shows its other content, that content's widgets do not exist, and the record
// holds it exactly as it was read; showing it builds it from there and reports one change only,
// the mode's.
void TestNoteContent::the_hidden_content_is_built_when_first_shown() {
    QFETCH(QString, mode);
    QFETCH(QString, content);
    QFETCH(QString, row);
    FakeNoteHost host;
    Json data = Json::object();
    data["content"] = content.toStdString();
    data["mode"] = mode.toStdString();
    // Two rows, so that the switch to the checklist finds it filled and adds no empty row, which
    // would be a second change.
    data["checklist"] = Json::array(
        {Json{{"text", row.toStdString()}, {"checked", true}}, Json{{"text", "zwei"}, {"checked", false}}});
    CountedNote counted(host, &data);
    NoteWindow* note = counted.note.get();
    QVERIFY(show_active(note));
    const bool text_first = mode == "text";

    // Looked up with findChildren and findChild, since rows_of would build the very rows whose
    // absence is checked here.
    QVERIFY(text_first ? note->findChildren<CheckItem*>().isEmpty() : !note->findChild<QTextEdit*>());
    // Saving before the switch has no widget to read the hidden content from, so it must come from
    // the record unchanged.
    QCOMPARE(note->to_dict()["content"], data["content"]);
    QCOMPARE(note->to_dict()["checklist"], data["checklist"]);

    note->_toggle_mode();

    QCOMPARE(counted.changes, 1);
    QVERIFY(text_first ? shows_checklist(note) : shows_text(note));
    QCOMPARE(note->findChildren<CheckItem*>().size(), 2);
    // The editor shows every line break as one.
    const QString shown = QString(content).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // The "\r\n" pair is replaced first, as a unit, so "Milch\r\nBrot" is shown as "Milch\nBrot"
    // with one break; U+2028 then becomes "\n" too. Only the display differs: the saved content
    // below still has to equal the record.
    QCOMPARE(note->_text->toPlainText(), QString(shown).replace(QChar(0x2028), QLatin1Char('\n')));
    QCOMPARE(rows_of(note).first()->_edit->text(), row);
    const Json out = note->to_dict();
    QCOMPARE(out["content"], data["content"]);
    QCOMPARE(out["checklist"], data["checklist"]);
}

// A mode other than "text" is shown as a checklist, and its name is saved as read until the user
// switches. The switch goes to "text", so "kanban" is lost only then. Loading adds no first row,
// unlike a switch to the checklist.
void TestNoteContent::unknown_mode_shows_the_checklist_and_round_trips() {
    FakeNoteHost host;
    const Json data = Json::parse(R"({"mode":"kanban"})");
    CountedNote counted(host, &data);
    NoteWindow* note = counted.note.get();

    QVERIFY(shows_checklist(note));
    QCOMPARE(note->_mode_btn->text(), QStringLiteral("T"));
    QCOMPARE(note->to_dict()["mode"].get<std::string>(), "kanban");
    QVERIFY(rows_of(note).isEmpty());

    note->_toggle_mode();

    QCOMPARE(note->to_dict()["mode"].get<std::string>(), "text");
    QVERIFY(shows_text(note));
    QCOMPARE(counted.changes, 1);
}

// Characters that a text editor does not give back as they were: QTextEdit's plain text turns
// no-break spaces into spaces and the separators into "\n". A save that simply read the widget
// would change these texts without any edit.
void TestNoteContent::unedited_texts_are_written_back_as_read_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("no-break space") << QStringLiteral("prix\u00a0: 5\u00a0\u20ac");
    QTest::newRow("line separator") << QStringLiteral("first\u2028second");
    QTest::newRow("paragraph separator") << QStringLiteral("first\u2029second");
    QTest::newRow("carriage return") << QStringLiteral("first\rsecond");
    QTest::newRow("Windows line ends") << QStringLiteral("first\r\nsecond\r\n");
    QTest::newRow("all of them, with tabs and wide text")
        << QStringLiteral("\u00a0\u65e5\u672c\u2028\t\u2029\r\n\U0001F600\u00a0");
}

// Loading is not editing: the text a note was given goes back to the file as it came, whatever
// the editor makes of it on the screen.
void TestNoteContent::unedited_texts_are_written_back_as_read() {
    QFETCH(QString, text);
    FakeNoteHost host;
    const std::string stored = text.toStdString();
    Json data = Json::object();
    data["title"] = stored;
    data["content"] = stored;
    data["checklist"] = Json::array({Json{{"text", stored}, {"checked", false}}});
    CountedNote counted(host, &data);
    NoteWindow* note = counted.note.get();
    // Showing the note and switching there and back builds both contents, so the texts have been
    // through their widgets before the save is compared.
    QVERIFY(show_active(note));
    note->_toggle_mode();
    note->_toggle_mode();

    const Json out = note->to_dict();

    QCOMPARE(QString::fromStdString(out["content"].get<std::string>()), text);
    QCOMPARE(QString::fromStdString(out["title"].get<std::string>()), text);
    QCOMPARE(QString::fromStdString(out["checklist"][0]["text"].get<std::string>()), text);
    // Both reports come from the two switches; filling the widgets must not count as an edit.
    QCOMPARE(counted.changes, 2);
}

void TestNoteContent::an_edit_keeps_the_characters_it_did_not_touch() {
    FakeNoteHost host;
    const Json data = Json::parse(R"({"content": "prix\u00a0: 5\u00a0\u20ac"})");
    CountedNote counted(host, &data);
    NoteWindow* note = counted.note.get();
    QVERIFY(show_active(note));
    note->_text->setFocus();

    // Typing starts at the end, behind both no-break spaces. Return gives a new paragraph and
    // Shift+Return a line separator inside one; both are saved as "\n". So "!", Return, "été",
    // Shift+Return and "x" add "!\nété\nx" to the old text, whose no-break spaces stay.
    QTest::keyClick(note->_text, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(note->_text, QStringLiteral("!"));
    QTest::keyClick(note->_text, Qt::Key_Return);
    type_text(note->_text, QStringLiteral("\u00e9t\u00e9"));
    QTest::keyClick(note->_text, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(note->_text, QStringLiteral("x"));

    QCOMPARE(QString::fromStdString(note->to_dict()["content"].get<std::string>()),
             QStringLiteral("prix\u00a0: 5\u00a0\u20ac!\n\u00e9t\u00e9\nx"));
}

// The empty first row is added by a switch, not by loading: a checklist that was saved without
// rows comes back without rows.
void TestNoteContent::saved_checklist_mode_without_rows_stays_empty() {
    FakeNoteHost host;
    const Json data = Json::parse(R"({"mode":"checklist","checklist":[]})");
    CountedNote counted(host, &data);

    QVERIFY(shows_checklist(counted.note.get()));
    QVERIFY(rows_of(counted.note.get()).isEmpty());
    QCOMPARE(checklist_text(counted.note.get()), QStringLiteral("[]"));
}

// Return is pressed in the first of three rows, which tells "at the end" from "after this row":
// the empty row must be the fourth, not the second.
void TestNoteContent::return_adds_a_row_at_the_end_and_focuses_it() {
    FakeNoteHost host;
    const Json data =
        Json::parse(R"({"mode":"checklist","checklist":[{"text":"one"},{"text":"two"},{"text":"three"}]})");
    CountedNote counted(host, &data);
    NoteWindow* note = counted.note.get();
    QVERIFY(show_active(note));

    QTest::keyClick(rows_of(note).first()->_edit, Qt::Key_Return);

    const QList<CheckItem*> rows = rows_of(note);
    QCOMPARE(rows.size(), 4);
    QCOMPARE(checklist_text(note),
             QStringLiteral(R"([{"text":"one","checked":false},{"text":"two","checked":false},)"
                            R"({"text":"three","checked":false},{"text":"","checked":false}])"));
    QCOMPARE(counted.changes, 1);
    QTRY_VERIFY(rows.last()->_edit->hasFocus());
}

// The click reports once for the new row; the row being empty brings no report of its own.
void TestNoteContent::add_button_appends_a_row() {
    FakeNoteHost host;
    const Json data = Json::parse(R"({"mode":"checklist","checklist":[{"text":"one"}]})");
    CountedNote counted(host, &data);
    NoteWindow* note = counted.note.get();

    note->findChild<QPushButton*>(QStringLiteral("cl_add_btn"))->click();

    QCOMPARE(rows_of(note).size(), 2);
    QCOMPARE(rows_of(note).last()->get_data()["text"].get<std::string>(), "");
    QCOMPARE(counted.changes, 1);
}

void TestNoteContent::removing_a_row_reports_and_deletes_it() {
    FakeNoteHost host;
    const Json data =
        Json::parse(R"({"mode":"checklist","checklist":[{"text":"one"},{"text":"two"},{"text":"three"}]})");
    CountedNote counted(host, &data);
    NoteWindow* note = counted.note.get();
    // A QPointer becomes null when its row is deleted, so the end of the row can be checked
    // without touching freed memory.
    QPointer<CheckItem> middle = rows_of(note).at(1);

    middle->_rm->click();

    QCOMPARE(counted.changes, 1);
    QCOMPARE(checklist_text(note),
             QStringLiteral(R"([{"text":"one","checked":false},{"text":"three","checked":false}])"));
    // The row leaves the saved checklist at the click, but its deletion may be deferred. Sending
    // the deferred deletes by hand carries it out now, without waiting for an event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(middle.isNull());
}

void TestNoteContent::removing_every_row_leaves_the_add_button() {
    FakeNoteHost host;
    const Json data = Json::parse(R"({"mode":"checklist","checklist":[{"text":"one"},{"text":"two"}]})");
    CountedNote counted(host, &data);
    NoteWindow* note = counted.note.get();

    // The loop walks the snapshot from rows_of; walking the layout by index would skip rows as it
    // shrinks.
    for (CheckItem* row : rows_of(note))
        row->_rm->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QVERIFY(rows_of(note).isEmpty());
    // Searches the note's children and not the layout, so a row taken out of the layout but never
    // deleted is found too. This holds only after the deferred deletes above have run.
    QVERIFY(note->findChildren<CheckItem*>().isEmpty());
    QVERIFY(shows_checklist(note));
    QCOMPARE(counted.changes, 2);
}

// Two typed characters and two ticks make 4 reports. The second tick undoes the first, so the row
// ends unchecked, and the typed "s!" lands behind "tea".
void TestNoteContent::row_edits_and_ticks_report_once_each() {
    FakeNoteHost host;
    const Json data = Json::parse(R"({"mode":"checklist","checklist":[{"text":"tea"}]})");
    CountedNote counted(host, &data);
    CheckItem* row = rows_of(counted.note.get()).first();

    QTest::keyClicks(row->_edit, QStringLiteral("s!"));
    row->_check->click();
    row->_check->click();

    QCOMPARE(counted.changes, 4);
    QCOMPARE(checklist_text(counted.note.get()), QStringLiteral(R"([{"text":"teas!","checked":false}])"));
}

void TestNoteContent::focus_step_of_a_removed_row_does_nothing() {
    FakeNoteHost host;
    CountedNote counted(host);
    NoteWindow* note = counted.note.get();
    QVERIFY(show_active(note));
    CheckItem* kept = note->_add_item(QStringLiteral("kept"), false, false);
    QPointer<CheckItem> row = note->_add_item();
    // The user goes back to the other row before the new one's delayed focus step.
    kept->focus();

    // The new row goes while its focus step is still pending. The step must neither reach the
    // deleted row nor take the focus from the kept one.
    note->_remove_item(row);
    QTest::qWait(80); // past the 40 ms focus step

    // No deferred deletes are sent by hand here, as qWait carries them out while it waits.
    QVERIFY(row.isNull());
    QVERIFY(kept->_edit->hasFocus());
}

void TestNoteContent::header_menu_offers_the_other_mode_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("mode_after");
    QTest::newRow("text note") << "text"
                               << "Switch to Checklist"
                               << "checklist";
    QTest::newRow("checklist note") << "checklist"
                                    << "Switch to Text"
                                    << "text";
    QTest::newRow("unknown mode") << "kanban"
                                  << "Switch to Text"
                                  << "text";
}

// The menu is built without being opened, and its action is triggered directly. Being a child of
// the note, it is deleted with it. The saved row keeps the switch to the checklist at one change.
void TestNoteContent::header_menu_offers_the_other_mode() {
    QFETCH(QString, mode);
    FakeNoteHost host;
    Json data = Json::object();
    data["mode"] = mode.toStdString();
    data["checklist"] = Json::parse(R"([{"text":"row"}])");
    CountedNote counted(host, &data);
    NoteWindow* note = counted.note.get();

    QMenu* menu = note->_make_header_menu();
    QCOMPARE(menu->parentWidget(), note);
    QCOMPARE(menu->styleSheet(), CONTEXT_MENU_STYLE);
    QCOMPARE(menu->actions().size(), 1);
    QTEST(menu->actions().first()->text(), "action");
    menu->actions().first()->trigger();

    QTEST(note->mode(), "mode_after");
    QCOMPARE(counted.changes, 1);
}

// The mode menu opens from the header and its parts, except the title field, where a popup must
// still open but with other entries than the mode menu's.
void TestNoteContent::context_menu_request_by_header_part_data() {
    QTest::addColumn<QString>("part");
    QTest::addColumn<bool>("mode_menu");
    QTest::newRow("dot") << "dot" << true;
    QTest::newRow("header margin") << "header" << true;
    QTest::newRow("bell button") << "bell" << true;
    QTest::newRow("mode button") << "mode" << true;
    QTest::newRow("copy button") << "copy" << true;
    QTest::newRow("close button") << "close" << true;
    QTest::newRow("title field") << "title" << false;
}

void TestNoteContent::context_menu_request_by_header_part() {
    QFETCH(QString, part);
    FakeNoteHost host;
    CountedNote counted(host);
    NoteWindow* note = counted.note.get();
    QVERIFY(show_active(note));
    const QHash<QString, QWidget*> parts = {{"dot", note->_dot},        {"header", note->_header},
                                            {"bell", note->_bell_btn},  {"mode", note->_mode_btn},
                                            {"copy", note->_share_btn}, {"close", note->_close_btn},
                                            {"title", note->_title}};
    QWidget* target = parts.value(part);
    // The header itself is asked near its corner, in the margin that its child widgets leave free.
    const QPoint at = part == "header" ? QPoint(3, 3) : QPoint(4, 4);

    QStringList offered;
    bool popup_seen = false;
    // Started before the request is sent: if the menu runs its own event loop, sendEvent returns
    // only once the popup is closed, and this timer is what closes it. It reads the entries first,
    // since they are compared after the popup has gone.
    QTimer::singleShot(50, note, [&] {
        if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            popup_seen = true;
            for (QAction* action : popup->actions())
                offered << action->text();
            popup->close();
        }
    });
    QContextMenuEvent request(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
    QCoreApplication::sendEvent(target, &request);
    QTRY_VERIFY(popup_seen);

    QFETCH(bool, mode_menu);
    // Compares two truths: the popup offers exactly the one switch entry, or it does not, as the
    // table says. An absent popup cannot pass as "does not", because popup_seen was required
    // before.
    QCOMPARE(offered == QStringList{QStringLiteral("Switch to Checklist")}, mode_menu);
    QCOMPARE(counted.changes, 0);
}

// A title that is not blank comes first, then an empty line, then the body of the shown mode.
// Title and free text are trimmed; rows are not, and each starts with "✓ " or "○ ". So "  Shopping
// " with "\nmilk\n" gives "Shopping\n\nmilk", while the row " a " gives "○  a " with both its
// spaces.
void TestNoteContent::copy_to_clipboard_data() {
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("clipboard");
    QTest::newRow("title and text are trimmed") << R"({"title":"  Shopping  ","content":"\nmilk\n"})"
                                                << "Shopping\n\nmilk";
    QTest::newRow("untitled checklist")
        << R"({"mode":"checklist","checklist":[{"text":"milk","checked":true},{"text":""}]})"
        << "✓ milk\n○ ";
    QTest::newRow("titled checklist keeps row spaces")
        << R"({"title":"List","mode":"checklist","checklist":[{"text":" a "},{"text":"b","checked":true}]})"
        << "List\n\n○  a \n✓ b";
    // The empty line after the title stays even when no body follows, whereas a blank title drops
    // out together with it.
    QTest::newRow("title with empty body") << R"({"title":"Only"})"
                                           << "Only\n\n";
    QTest::newRow("nothing at all") << R"({"title":"   "})"
                                    << "";
    // U+001C to U+001F count as white space here, although QString::trimmed() leaves them in
    // place. They are trimmed at the ends only, as the next row shows.
    QTest::newRow("information separators are trimmed")
        << R"({"title":"\u001cEinkauf \u001f","content":"\u001e\u3000牛乳\u001d\u00a0"})"
        << "Einkauf\n\n牛乳";
    QTest::newRow("separators inside are kept") << R"({"title":"a\u001fb","content":"c\u001cd"})"
                                                << "a\u001fb\n\nc\u001cd";
    QTest::newRow("a title of separators alone") << R"({"title":"\u001c\u001d","content":"x"})"
                                                 << "x";
    QTest::newRow("text mode ignores rows") << R"({"content":"body","checklist":[{"text":"row"}]})"
                                            << "body";
    // "kanban" counts as a checklist for copying as well, so the row is copied and the text is
    // not.
    QTest::newRow("checklist mode ignores text")
        << R"({"mode":"kanban","content":"body","checklist":[{"text":"row"}]})"
        << "○ row";
    QTest::newRow("checklist without rows") << R"({"title":"T","mode":"checklist"})"
                                            << "T\n\n";
}

void TestNoteContent::copy_to_clipboard() {
    QFETCH(QString, record);
    FakeNoteHost host;
    const Json data = Json::parse(record.toStdString());
    CountedNote counted(host, &data);
    // A known text beforehand shows that the click really wrote to the clipboard; without it, the
    // case that expects an empty string could pass on a clipboard that was empty already.
    QGuiApplication::clipboard()->setText(QStringLiteral("something else"));

    counted.note->_share_btn->click();

    QTEST(QGuiApplication::clipboard()->text(), "clipboard");
    QCOMPARE(counted.changes, 0);
}

// The tick must still stand after 1000 ms and be gone within the next 1000, which brackets the
// 1200 ms restore with room for a slow machine.
void TestNoteContent::copy_button_shows_a_tick_then_restores() {
    FakeNoteHost host;
    CountedNote counted(host);
    QPushButton* share = counted.note->_share_btn;

    share->click();

    QCOMPARE(share->text(), QStringLiteral("✓"));
    QTest::qWait(1000);
    QCOMPARE(share->text(), QStringLiteral("✓"));
    QTRY_COMPARE_WITH_TIMEOUT(share->text(), QStringLiteral("⎘"), 1000);
}

// With clicks at about 0 and 1000 ms, the restores fall due at about 1200 and 2200 ms. The second
// click neither cancels nor delays the first restore, so its tick stands for only about 200 ms.
// The marker, set after the first restore, can be overwritten only by the second.
void TestNoteContent::each_copy_schedules_its_own_restore() {
    FakeNoteHost host;
    CountedNote counted(host);
    QPushButton* share = counted.note->_share_btn;

    share->click();
    QTest::qWait(1000);
    share->click();
    QCOMPARE(share->text(), QStringLiteral("✓"));

    // The first copy's restore comes 1200 ms after it, although the second copy came later.
    QTRY_COMPARE_WITH_TIMEOUT(share->text(), QStringLiteral("⎘"), 2000);
    // The second copy's restore is still to come and puts the glyph back once more.
    share->setText(QStringLiteral("marker"));
    QTRY_COMPARE_WITH_TIMEOUT(share->text(), QStringLiteral("⎘"), 2000);
}

void TestNoteContent::copy_restore_after_the_note_is_gone_does_nothing() {
    FakeNoteHost host;
    // Held by a plain pointer and not by a CountedNote, so that the test can delete it while its
    // restore is still pending.
    auto* doomed = new NoteWindow(&host, QStringLiteral("#3d2e6e"), QStringLiteral("#f0f0ff"), 0.92);
    CountedNote survivor(host);
    // The order of the clicks matters: the doomed note's restore must be due before the
    // survivor's, whose glyph then serves as the signal that both times have passed.
    doomed->_share_btn->click();
    survivor.note->_share_btn->click();

    delete doomed;

    // The survivor's restore was scheduled after the deleted note's, so once it has run the
    // deleted note's restore has come due too, with the events processed. A restore that still
    // reached its deleted button would write into freed memory, which the sanitizer build of
    // this test reports.
    QTRY_COMPARE_WITH_TIMEOUT(survivor.note->_share_btn->text(), QStringLiteral("⎘"), 10000);
    QCOMPARE(survivor.changes, 0);
}

QTEST_MAIN(TestNoteContent)
#include "test_note_content.moc"
