// "–" removes a note at once; its record is kept first in removed.json, byte for byte as the
// notes file held it, and a record that cannot be kept never holds the removal back.
#include "main_window/main_window.h"
#include "app/wispen_app.h"
#include "app_test_support.h"
#include "main_window/note_list_rows.h"
#include "note_window/note_window.h"
#include "support/typing.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

namespace {

QString removed_file(const AppDataDir& data) {
    return QDir(data.data_dir()).filePath(QStringLiteral("removed.json"));
}

void click_delete_on_first_row(WispenApp& app) {
    QTest::mouseClick(rows_of(*app.main_win).first()->findChild<QPushButton*>("delete_btn"), Qt::LeftButton);
}

} // namespace

class TestRemovedNotes : public QObject {
    Q_OBJECT

private slots:
    void removed_records_equal_what_the_notes_file_held();
    void a_record_that_cannot_be_kept_does_not_stop_the_removal();
};

void TestRemovedNotes::removed_records_equal_what_the_notes_file_held() {
    AppDataDir data;
    WispenApp app;
    NoteWindow* first = app._create_note(QStringLiteral("#1f6f5c"), 0.7);
    type_text(first->_title, QStringLiteral("Einkauf \u65e5\u672c \U0001F41D"));
    NoteWindow* second = app._create_note();
    QTest::keyClicks(second->_text, QStringLiteral("line one"));
    app._do_save();
    const QByteArray held = read_bytes(data.notes_file());

    click_delete_on_first_row(app);
    click_delete_on_first_row(app);

    QVERIFY(app.notes.isEmpty());
    QCOMPARE(read_bytes(removed_file(data)), held);
}

void TestRemovedNotes::a_record_that_cannot_be_kept_does_not_stop_the_removal() {
    AppDataDir data;
    WispenApp app;
    NoteWindow* note = app._create_note();
    type_text(note->_title, QStringLiteral("doomed"));
    QVERIFY(make_unreplaceable(removed_file(data), "[]"));

    StdoutCapture capture;
    click_delete_on_first_row(app);

    QVERIFY(app.notes.isEmpty());
    QVERIFY(rows_of(*app.main_win).isEmpty());
    const QStringList lines = capture.diagnostic_lines();
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().startsWith(QStringLiteral("[Storage] Failed to keep the removed note: ")),
             qPrintable(lines.first()));
    QCOMPARE(read_bytes(removed_file(data)), QByteArray("[]"));
}

QTEST_MAIN(TestRemovedNotes)
#include "test_removed_notes.moc"
