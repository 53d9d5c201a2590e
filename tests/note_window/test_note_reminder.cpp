/*
 * Follows a note's reminder from the stored record to the bell button, through the reminder dialog
 * and on to its firing. Dialogs are answered by a modal runner that the test installs first, so
 * opening one returns as soon as the runner has pressed a button. Results are read back from the
 * bell, the reminder accessors, the saved record and a count of reported changes. Firing does part
 * of its work at once and leaves the shakes to timers, so those tests keep the event loop running
 * and watch the window's position until it rests.
 */
#include <QtTest>

#include <QDateTimeEdit>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>

#include "dialogs/modal.h"
#include "note_window/fake_note_host.h"
#include "support/stdout_capture.h"
#include "support/window_states.h"

namespace {
// A null pointer stands for a reminder that is stored as JSON null, which differs from a record
// without the key. The conditional is needed because a JSON string cannot be built from a null
// char pointer.
Json reminder_record(const char* reminder, bool fired) {
    Json record = Json::object();
    record["title"] = "Dentist";
    record["reminder"] = reminder ? Json(reminder) : Json(nullptr);
    record["reminder_fired"] = fired;
    return record;
}

// Follows the note's x position until it has settled for a while, one entry per change.
QList<int> follow_x(NoteWindow* note, int settle_ms) {
    // The list starts with the current position, so a step made before the call is included as its
    // first entry. settle_ms has to be longer than the longest standstill within the movement, or
    // the function returns between two steps or two shakes.
    QList<int> xs{note->x()};
    QElapsedTimer quiet;
    quiet.start();
    while (quiet.elapsed() < settle_ms) {
        // Only what is pending gets handled, for about 5 ms at most, so positions are sampled
        // often. Two moves inside one round would still show up as a single entry.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (note->x() != xs.last()) {
            xs << note->x();
            // A move starts the quiet time over, so the function returns settle_ms after the last
            // one, however long the movement takes.
            quiet.restart();
        }
    }
    return xs;
}
} // namespace

class TestNoteReminder : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void bell_shows_the_reminder_state_data();
    void bell_shows_the_reminder_state();
    void setting_a_reminder_data();
    void setting_a_reminder();
    void clearing_reports_even_without_a_reminder();
    void rejecting_changes_nothing();
    void dialog_starts_from_the_current_reminder();
    void firing_marks_shows_and_reports();
    void firing_restores_a_minimized_note_data();
    void firing_restores_a_minimized_note();
    void firing_writes_the_foreground_fallback_line();
    void firing_shakes_three_times();
    void a_shake_moves_sideways_and_returns();
    void note_deleted_mid_shake_ends_the_shakes();
};

void TestNoteReminder::cleanup() {
    // Several runners here write to local variables of their test by reference, so they have to be
    // gone before the next test can open a dialog.
    set_modal_runner({});
}

// The tooltip shows the first sixteen characters of the reminder with each capital T turned into a
// space: "2030-01-02T09:30:00" becomes "2030-01-02 09:30". A missing, null, empty, fired or
// non-text reminder counts as none and gives the plain bell.
void TestNoteReminder::bell_shows_the_reminder_state_data() {
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("glyph");
    QTest::addColumn<QString>("tooltip");
    QTest::addColumn<QString>("name");
    QTest::newRow("no reminder key") << R"({"title":"t"})"
                                     << "⊙"
                                     << "Set reminder"
                                     << "bell_btn";
    QTest::newRow("null reminder") << R"({"reminder":null})"
                                   << "⊙"
                                   << "Set reminder"
                                   << "bell_btn";
    QTest::newRow("empty reminder") << R"({"reminder":""})"
                                    << "⊙"
                                    << "Set reminder"
                                    << "bell_btn";
    QTest::newRow("pending") << R"({"reminder":"2030-01-02T09:30:00"})"
                             << "⊚"
                             << "Reminder: 2030-01-02 09:30"
                             << "bell_btn_active";
    QTest::newRow("fired") << R"({"reminder":"2030-01-02T09:30:00","reminder_fired":true})"
                           << "⊙"
                           << "Set reminder"
                           << "bell_btn";
    // Ten characters are fewer than the limit, so the text is shown whole and without padding. It
    // also shows that the reminder need not be a full date and time to count as pending.
    QTest::newRow("shorter than sixteen") << R"({"reminder":"2030-01-02"})"
                                          << "⊚"
                                          << "Reminder: 2030-01-02"
                                          << "bell_btn_active";
    QTest::newRow("lower-case t stays") << R"({"reminder":"2030-01-02t09:30:00"})"
                                        << "⊚"
                                        << "Reminder: 2030-01-02t09:30"
                                        << "bell_btn_active";
    // Both letters T turn into spaces, so "TxT" becomes " x ". The first of these follows the
    // space after the colon, hence the two spaces in the expected text.
    QTest::newRow("every capital T replaced") << R"({"reminder":"TxT"})"
                                              << "⊚"
                                              << "Reminder:  x "
                                              << "bell_btn_active";
    // Sixteen characters as a reader counts them: an emoji is one, never half of one.
    QTest::newRow("emoji only") << R"({"reminder":"😀🍎🔔😀🍎🔔😀🍎🔔😀🍎🔔😀🍎🔔😀🍎"})"
                                << "⊚"
                                << "Reminder: 😀🍎🔔😀🍎🔔😀🍎🔔😀🍎🔔😀🍎🔔😀"
                                << "bell_btn_active";
    // The bell sign is character sixteen but takes up two QChars, the sixteenth and seventeenth.
    // Cutting by QChars would keep half of it.
    QTest::newRow("emoji as the sixteenth") << R"({"reminder":"2030-01-02T09:3🔔 and more"})"
                                            << "⊚"
                                            << "Reminder: 2030-01-02 09:3🔔"
                                            << "bell_btn_active";
    // The time ends exactly at character sixteen, so the sign after it is dropped completely.
    QTest::newRow("emoji as the seventeenth") << R"({"reminder":"2030-01-02T09:30🔔"})"
                                              << "⊚"
                                              << "Reminder: 2030-01-02 09:30"
                                              << "bell_btn_active";
    // The eleven letters of the first word, a space, one letter and another space make fourteen,
    // so two letters of the last word still fit.
    QTest::newRow("Cyrillic") << R"({"reminder":"Напоминание о встрече"})"
                              << "⊚"
                              << "Reminder: Напоминание о вс"
                              << "bell_btn_active";
    // Five groups of three make fifteen characters, and the first one of the sixth group is the
    // sixteenth. Characters of one and two QChars are mixed here, so a wrong way of counting gives
    // a visibly different cut.
    QTest::newRow("Japanese with emoji") << R"({"reminder":"会議🍎会議🍎会議🍎会議🍎会議🍎会議🍎"})"
                                         << "⊚"
                                         << "Reminder: 会議🍎会議🍎会議🍎会議🍎会議🍎会"
                                         << "bell_btn_active";
    // A number must be ignored without an exception, since the note is built directly from the
    // record.
    QTest::newRow("reminder of the wrong type") << R"({"reminder":5})"
                                                << "⊙"
                                                << "Set reminder"
                                                << "bell_btn";
}

void TestNoteReminder::bell_shows_the_reminder_state() {
    QFETCH(QString, record);
    FakeNoteHost host;
    const Json data = Json::parse(record.toStdString());
    // The note is never shown or touched, so the bell has to be right from construction alone.
    NoteWindow note(&host, QStringLiteral("#3d2e6e"), QStringLiteral("#f0f0ff"), 0.92, &data);

    QPushButton* bell = note._bell_btn;
    QTEST(bell->text(), "glyph");
    QTEST(bell->toolTip(), "tooltip");
    QTEST(bell->objectName(), "name");
}

// The last case matters for the fired flag: choosing a new time has to reset it, or the new
// reminder would look as if it had already gone off.
void TestNoteReminder::setting_a_reminder_data() {
    QTest::addColumn<bool>("has_reminder");
    QTest::addColumn<bool>("fired");
    QTest::newRow("from none") << false << false;
    QTest::newRow("from pending") << true << false;
    QTest::newRow("from fired") << true << true;
}

void TestNoteReminder::setting_a_reminder() {
    QFETCH(bool, has_reminder);
    QFETCH(bool, fired);
    FakeNoteHost host;
    const Json data = reminder_record(has_reminder ? "2020-05-05T05:05:05" : nullptr, fired);
    CountedNote counted(host, &data);
    NoteWindow* note = counted.note.get();
    // Stays null if the bell opens no dialog. It is used only for that check afterwards, because
    // the dialog need not exist any longer once the runner has returned.
    QDialog* seen = nullptr;
    set_modal_runner([&](QDialog& dialog) {
        seen = &dialog;
        // Widgets are found by object name, and findChild gives null for an unknown one, so
        // renaming them in the dialog means changing the names here too.
        auto* editor = dialog.findChild<QDateTimeEdit*>(QStringLiteral("dt_edit"));
        editor->setDate(QDate(2031, 5, 6));
        editor->setTime(QTime(7, 8, 9));
        // The click finishes the dialog through its own button handling, and the runner then
        // passes on the result that this produced.
        dialog.findChild<QPushButton*>(QStringLiteral("btn_set"))->click();
        return dialog.result();
    });

    // The runner is called within this click, so the note is already up to date when the checks
    // begin.
    note->_bell_btn->click();

    QVERIFY(seen);
    QCOMPARE(note->reminder_text(), std::optional<QString>(QStringLiteral("2031-05-06T07:08:09")));
    QCOMPARE(note->reminder_fired(), false);
    QCOMPARE(note->_bell_btn->text(), QStringLiteral("⊚"));
    // The seconds are kept in the stored text but fall outside the sixteen characters of the
    // tooltip.
    QCOMPARE(note->_bell_btn->toolTip(), QStringLiteral("Reminder: 2031-05-06 07:08"));
    QCOMPARE(note->_bell_btn->objectName(), QStringLiteral("bell_btn_active"));
    // Date, time and fired flag change together but are reported as one change.
    QCOMPARE(counted.changes, 1);
    const Json out = note->to_dict();
    QCOMPARE(out["reminder"].get<std::string>(), "2031-05-06T07:08:09");
    QCOMPARE(out["reminder_fired"].get<bool>(), false);
}

// btn_cancel removes the reminder and is not a way to leave the dialog unchanged; that is the
// close button of the next test. Here the note has no reminder to begin with, and the change is
// still reported.
void TestNoteReminder::clearing_reports_even_without_a_reminder() {
    FakeNoteHost host;
    CountedNote counted(host);
    NoteWindow* note = counted.note.get();
    set_modal_runner([](QDialog& dialog) {
        dialog.findChild<QPushButton*>(QStringLiteral("btn_cancel"))->click();
        return dialog.result();
    });

    note->_open_reminder_dialog();

    QVERIFY(!note->reminder_text());
    QCOMPARE(note->reminder_fired(), false);
    QCOMPARE(note->_bell_btn->text(), QStringLiteral("⊙"));
    QCOMPARE(counted.changes, 1);
    QVERIFY(note->to_dict()["reminder"].is_null());
}

void TestNoteReminder::rejecting_changes_nothing() {
    FakeNoteHost host;
    // The record is already fired, so an unwanted reset of the flag would be noticed. This also
    // explains the plain bell below although the reminder text is still there.
    const Json data = reminder_record("2030-01-02T09:30:00", true);
    CountedNote counted(host, &data);
    NoteWindow* note = counted.note.get();
    set_modal_runner([](QDialog& dialog) {
        dialog.findChild<QPushButton*>(QStringLiteral("close"))->click();
        return dialog.result();
    });

    note->_open_reminder_dialog();

    QCOMPARE(note->reminder_text(), std::optional<QString>(QStringLiteral("2030-01-02T09:30:00")));
    QCOMPARE(note->reminder_fired(), true);
    QCOMPARE(note->_bell_btn->text(), QStringLiteral("⊙"));
    QCOMPARE(note->_bell_btn->toolTip(), QStringLiteral("Set reminder"));
    QCOMPARE(counted.changes, 0);
}

void TestNoteReminder::dialog_starts_from_the_current_reminder() {
    FakeNoteHost host;
    const Json data = reminder_record("2030-01-02T09:30:15", true);
    CountedNote counted(host, &data);
    NoteWindow* note = counted.note.get();
    QDateTime start;
    QWidget* parent = nullptr;
    set_modal_runner([&](QDialog& dialog) {
        const auto* editor = dialog.findChild<QDateTimeEdit*>(QStringLiteral("dt_edit"));
        // Read inside the runner, while the dialog is open and its widgets exist; the comparison
        // follows after it has closed. The 15 seconds in the record check that the editor is
        // filled to the second, even for a fired reminder.
        start = QDateTime(editor->date(), editor->time());
        parent = dialog.parentWidget();
        // Ends the dialog without choosing anything, as only its starting values are of interest.
        dialog.reject();
        return dialog.result();
    });

    note->_open_reminder_dialog();

    QCOMPARE(start, QDateTime(QDate(2030, 1, 2), QTime(9, 30, 15)));
    QCOMPARE(parent, note);
}

void TestNoteReminder::firing_marks_shows_and_reports() {
    FakeNoteHost host;
    const Json data = reminder_record("2020-01-02T09:30:00", false);
    CountedNote counted(host, &data);
    NoteWindow* note = counted.note.get();
    QCOMPARE(note->_bell_btn->text(), QStringLiteral("⊚"));
    // The note has not been shown yet, so being visible afterwards can only come from the firing.
    QVERIFY(note->isHidden());

    // Called directly, so no clock is involved and the date in the record does not decide when it
    // fires.
    note->fire_reminder();

    QVERIFY(note->reminder_fired());
    QVERIFY(note->isVisible());
    QCOMPARE(note->_bell_btn->text(), QStringLiteral("⊙"));
    QCOMPARE(note->_bell_btn->toolTip(), QStringLiteral("Set reminder"));
    QCOMPARE(note->_bell_btn->objectName(), QStringLiteral("bell_btn"));
    // Firing sets the flag and leaves the text in place. The bell therefore shows no pending
    // reminder even though the note still has one stored.
    QCOMPARE(note->reminder_text(), std::optional<QString>(QStringLiteral("2020-01-02T09:30:00")));
    QCOMPARE(counted.changes, 1);
    QTest::qWait(1500); // the later shakes report nothing
    QCOMPARE(counted.changes, 1);
    QCOMPARE(note->to_dict()["reminder_fired"].get<bool>(), true);
}

void TestNoteReminder::firing_restores_a_minimized_note_data() {
    QTest::addColumn<QString>("state"); // how the user, or the task bar, left the note
    // The text is handed to leave_window, so a new state has to be one that this helper
    // understands.
    QTest::newRow("minimized") << "minimized";
    QTest::newRow("minimized, then hidden by Hide all") << "closed minimized";
}

void TestNoteReminder::firing_restores_a_minimized_note() {
    QFETCH(QString, state);
    FakeNoteHost host;
    const Json data = reminder_record("2020-01-02T09:30:00", false);
    CountedNote counted(host, &data);
    NoteWindow* note = counted.note.get();
    QVERIFY(leave_window(note, state));
    // Taken before firing, because the shakes move the window to the left and right of this place.
    const QRect place = note->geometry();

    note->fire_reminder();

    QVERIFY(note->isVisible());
    // The window system may apply the state later than the call, so it is polled and not checked
    // once.
    QTRY_VERIFY(!(note->windowHandle()->windowState() & Qt::WindowMinimized));
    QTRY_COMPARE(note->geometry(), place); // once the shakes are over
}

void TestNoteReminder::firing_writes_the_foreground_fallback_line() {
    FakeNoteHost host;
    const Json data = reminder_record("2020-01-02T09:30:00", false);
    CountedNote counted(host, &data);
    // Has to exist before the firing, since it can only collect what is written during its
    // lifetime. The text is read right after the call, so the line must be written by the firing
    // itself and not by one of its later timers.
    StdoutCapture capture;

    counted.note->fire_reminder();

    // The test log shares standard output; only the program's own lines start with an area.
    const QStringList lines =
        capture.text().split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^\\[")));
    // Exactly one line is allowed, so writing the message again for the same firing would fail.
    QCOMPARE(lines.size(), 1);
    const QString prefix = QStringLiteral("[Reminder] Windows API error: ");
    QVERIFY2(lines.first().startsWith(prefix), qPrintable(lines.first()));
    // The reason after the prefix is not compared, only that there is one.
    QVERIFY(lines.first().size() > prefix.size());
}

void TestNoteReminder::firing_shakes_three_times() {
    FakeNoteHost host;
    const Json data = reminder_record("2020-01-02T09:30:00", false);
    CountedNote counted(host, &data);
    NoteWindow* note = counted.note.get();
    note->move(300, 200);

    note->fire_reminder();
    // 314 is the start at 300 plus the first offset of 14. It is already reached when
    // fire_reminder returns, before any event has been processed.
    QCOMPARE(note->x(), 314); // the first shake begins at once

    // The note rests at its starting place between shakes, so 300 ms must be longer than that
    // rest, or the count would stop before the third shake.
    const QList<int> xs = follow_x(note, 300);
    // The offset of 14 to the right occurs once per shake, since later swings are smaller, so
    // counting 314 counts the shakes.
    QCOMPARE(xs.count(314), 3);
    QCOMPARE(xs.last(), 300);
    QCOMPARE(note->y(), 200);
}

void TestNoteReminder::a_shake_moves_sideways_and_returns() {
    FakeNoteHost host;
    CountedNote counted(host);
    NoteWindow* note = counted.note.get();
    note->move(100, 80);

    note->_shake_note();

    QCOMPARE(note->pos(), QPoint(114, 80));
    const QList<int> xs = follow_x(note, 200);
    // From 100 the offsets are +14, -14, +10, -10, +7, -7, +4, -4 and 0. The swings get smaller in
    // pairs, and the last step puts the note back exactly where it was, so repeated shakes do not
    // make it drift.
    QCOMPARE(xs, QList<int>({114, 86, 110, 90, 107, 93, 104, 96, 100}));
    QCOMPARE(note->pos(), QPoint(100, 80));
    // Moving the window in a shake is not a change to the note and must not be reported as one.
    QCOMPARE(counted.changes, 0);
}

void TestNoteReminder::note_deleted_mid_shake_ends_the_shakes() {
    FakeNoteHost host;
    const Json data = reminder_record("2020-01-02T09:30:00", false);
    // Created with new because the test itself deletes the note halfway; CountedNote would hold on
    // to it until the end of the function.
    auto* note = new NoteWindow(&host, "#3d2e6e", "#f0f0ff", 0.92, &data);
    int changes = 0;
    note->on_change = [&] { ++changes; };
    note->fire_reminder();
    // Due after the third shake, which comes 1000 ms after the firing: timers run in the order
    // they are due, so once this one has run, every shake and step of the note has come due.
    bool past_the_shakes = false;
    // The timer does not belong to the note, so deleting the note leaves it running.
    QTimer::singleShot(1500, [&past_the_shakes] { past_the_shakes = true; });
    // Lets some steps of the first shake run, while the third shake is still well ahead when the
    // note is deleted.
    QTest::qWait(100);

    delete note;

    // A shake or step that still reached the deleted window would move freed memory, which the
    // sanitizer build of this test reports.
    QTRY_VERIFY_WITH_TIMEOUT(past_the_shakes, 10000);
    // The one change comes from the firing; neither the deletion nor the time after it adds
    // another.
    QCOMPARE(changes, 1);
}

QTEST_MAIN(TestNoteReminder)
#include "test_note_reminder.moc"
