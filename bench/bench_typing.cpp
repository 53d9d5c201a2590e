// One keystroke in a note's title, up to the main window's list rebuilt and the work it posted
// (showing the new rows, layout, painting, deleting the old rows) done.
#include "main_window/main_window.h"
#include "bench_support.h"
#include "note_window/note_window.h"

#include <QLineEdit>
#include <QtTest>

class BenchTyping : public QObject {
    Q_OBJECT

private slots:
    void keystroke_data() {
        QTest::addColumn<int>("notes");
        for (int count : {10, 100, 1000})
            QTest::newRow(qPrintable(QString::number(count))) << count;
    }

    void keystroke() {
        QFETCH(int, notes);
        BenchApp bench(notes);
        QVERIFY(bench.isValid());
        QCOMPARE(bench.app->notes.size(), notes);
        run_pending_work();
        NoteWindow* note = bench.app->notes.at(notes / 2);
        const QString before = note->_title->text();
        // A loaded title shows its beginning; the user types at its end.
        note->_title->end(false);
        // Typing a letter and taking it back keeps the title, and so the row, the same size
        // however many rounds the benchmark runs.
        bool add = true;
        QBENCHMARK {
            QTest::keyClick(note->_title, add ? Qt::Key_A : Qt::Key_Backspace);
            add = !add;
            run_pending_work();
        }
        QVERIFY(note->_title->text().startsWith(before));
    }
};

QTEST_MAIN(BenchTyping)
#include "bench_typing.moc"
