// Saves that fail: the user hears of it once, a program that ends keeps the notes somewhere,
// the next start takes them up, and a lost display still gets its save.
#include "app/wispen_app.h"
#include "app_test_support.h"
#include "note_window/note_window.h"
#include "support/environment_value.h"
#include "support/typing.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSessionManager>
#include <QTextEdit>

#include <csignal>
#include <cstdlib>

namespace {

struct Balloon {
    QString title;
    QString text;
};

void collect_balloons(WispenApp& app, QList<Balloon>& balloons) {
    app.tray_message = [&balloons](const QString& title, const QString& text, int) {
        balloons.append({title, text});
    };
}

QStringList unsaved_files(const QString& folder) {
    return QDir(folder)
        .entryList(QDir::Files)
        .filter(QRegularExpression(QStringLiteral("^notes\\.json\\.unsaved-\\d{8}-\\d{6}(-\\d+)?$")));
}

// Nothing can replace a file whose name a folder has taken, whoever runs the test.
bool block_with_folder(const QString& path) {
    QFile::remove(path);
    return QDir().mkpath(path);
}

bool unblock(const QString& path) {
    return QFileInfo(path).isDir() ? QDir(path).removeRecursively() : QFile::remove(path);
}

// Ends the event loop the way the system asks a program to end, and returns the loop's status.
int end_by_signal(WispenApp& app, int request) {
    QTimer::singleShot(0, &app, [request] { std::raise(request); });
    // The loop ends only through the request; the guard turns a hang into a failure.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(99); });
    guard.start(10000);
    return QCoreApplication::exec();
}

const char DISPLAY_LOST[] = "The X11 connection broke (error 1). Did the X11 server die?";

} // namespace

class TestFailedSaves : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void a_failing_save_is_told_once_until_it_works_data();
    void a_failing_save_is_told_once_until_it_works();
    void ending_keeps_the_notes_the_notes_file_could_not_take_data();
    void ending_keeps_the_notes_the_notes_file_could_not_take();
    void a_signal_whose_notes_could_be_kept_nowhere_ends_with_failure();
    void the_next_start_takes_up_the_kept_notes_and_names_them();
    void a_lost_display_saves_what_the_debounce_holds_data();
    void a_lost_display_saves_what_the_debounce_holds();
};

void TestFailedSaves::initTestCase() {
    // As a program started from the desktop has them, whatever the shell running the tests
    // ignores; each controller then catches them.
    for (const int request : {SIGTERM, SIGHUP, SIGINT})
        std::signal(request, SIG_DFL);
}

void TestFailedSaves::a_failing_save_is_told_once_until_it_works_data() {
    QTest::addColumn<bool>("notes_fail");
    QTest::addColumn<bool>("settings_fail");
    QTest::newRow("notes file") << true << false;
    QTest::newRow("settings file") << false << true;
    QTest::newRow("both, in one balloon") << true << true;
}

void TestFailedSaves::a_failing_save_is_told_once_until_it_works() {
    QFETCH(bool, notes_fail);
    QFETCH(bool, settings_fail);
    AppDataDir data;
    WispenApp app;
    NoteWindow* note = app._create_note();
    QList<Balloon> balloons;
    collect_balloons(app, balloons);
    StdoutCapture capture;
    const auto break_files = [&] {
        if (notes_fail)
            QVERIFY(block_with_folder(data.notes_file()));
        if (settings_fail)
            QVERIFY(make_unreplaceable(data.settings_file(), "{}"));
    };
    const auto mend_files = [&] {
        if (notes_fail)
            QVERIFY(unblock(data.notes_file()));
        if (settings_fail)
            QVERIFY(unblock(data.settings_file()));
    };

    break_files();
    app._do_save();
    QCOMPARE(balloons.size(), 1);
    QCOMPARE(balloons.first().title, QStringLiteral("Wispen Could Not Save"));
    QCOMPARE(app._save_failures.size(), int(notes_fail) + int(settings_fail));
    for (const QString& failure : app._save_failures)
        QVERIFY2(balloons.first().text.contains(failure), qPrintable(balloons.first().text));
    if (notes_fail)
        QVERIFY2(balloons.first().text.contains(QDir::toNativeSeparators(data.notes_file()) + ": "),
                 qPrintable(balloons.first().text));
    if (settings_fail)
        QVERIFY2(balloons.first().text.contains(QDir::toNativeSeparators(data.settings_file()) + ": "),
                 qPrintable(balloons.first().text));

    // Every autosave fails the same way; one balloon has said so.
    type_text(note->_text, QStringLiteral("noch einmal"));
    app._do_save();
    app._do_save();
    QCOMPARE(balloons.size(), 1);

    mend_files();
    app._do_save();
    QCOMPARE(app._save_failures, QStringList());
    QCOMPARE(balloons.size(), 1);

    // Failing again after a good save is news again.
    break_files();
    app._do_save();
    QCOMPARE(balloons.size(), 2);
    capture.lines();
}

void TestFailedSaves::ending_keeps_the_notes_the_notes_file_could_not_take_data() {
    QTest::addColumn<QString>("ending");
    QTest::newRow("SIGTERM: log-out, shutdown, kill") << "SIGTERM";
    QTest::newRow("SIGHUP: the terminal closed") << "SIGHUP";
    QTest::newRow("SIGINT: Ctrl+C in the terminal") << "SIGINT";
    QTest::newRow("the session's save request at log-out") << "log-out";
    QTest::newRow("Quit, then Quit Anyway") << "Quit";
}

// A folder in place of notes.json after loading, text typed, then the program is told to end:
// the text must be in a file the next start reads, and a line must say which.
void TestFailedSaves::ending_keeps_the_notes_the_notes_file_could_not_take() {
    QFETCH(QString, ending);
    AppDataDir data;
    WispenApp app;
    NoteWindow* note = app._create_note();
    app._do_save();
    QVERIFY(block_with_folder(data.notes_file()));
    type_text(note->_title, QStringLiteral("Überweisung 住所"));
    QString question;
    answer_dialogs(QMessageBox::Discard, [&question](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog))
            question = box->windowTitle() + QLatin1Char('\n') + box->text();
    });

    StdoutCapture capture;
    if (ending == QLatin1String("log-out")) {
        auto* session = qGuiApp->findChild<QSessionManager*>();
        QVERIFY(session);
        emit qGuiApp->commitDataRequest(*session);
    } else if (ending == QLatin1String("Quit")) {
        QTimer::singleShot(0, &app, [&app] { app._quit(); });
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(99); });
        guard.start(10000);
        QCOMPARE(QCoreApplication::exec(), 0);
    } else {
        const int request = ending == QLatin1String("SIGTERM")  ? SIGTERM
                            : ending == QLatin1String("SIGHUP") ? SIGHUP
                                                                : SIGINT;
        QCOMPARE(end_by_signal(app, request), 0);
    }
    const QStringList lines = capture.diagnostic_lines();

    const QStringList kept = unsaved_files(data.data_dir());
    QCOMPARE(kept.size(), 1);
    const QString kept_path = QDir(data.data_dir()).filePath(kept.first());
    QCOMPARE(read_json(kept_path)[0]["title"], Json("Überweisung 住所"));
    QVERIFY2(lines.contains(
                 QStringLiteral("[Storage] Kept the notes that %1 could not take as %2")
                     .arg(QDir::toNativeSeparators(data.notes_file()), QDir::toNativeSeparators(kept_path))),
             qPrintable(lines.join('\n')));
    if (ending == QLatin1String("Quit")) {
        QVERIFY2(question.startsWith(QStringLiteral("Notes Not Saved\n")), qPrintable(question));
        QVERIFY2(question.contains(QDir::toNativeSeparators(kept_path)), qPrintable(question));
    }
}

// The data folder cannot be written, and neither the runtime nor the temporary folder can
// take the notes: ending with status 0 would tell the system that all went well.
void TestFailedSaves::a_signal_whose_notes_could_be_kept_nowhere_ends_with_failure() {
    AppDataDir data;
    WispenApp app;
    NoteWindow* note = app._create_note();
    app._do_save();
    const EnvironmentValue runtime("XDG_RUNTIME_DIR", QByteArray());
    const QString not_a_folder = QDir(data.root()).filePath(QStringLiteral("tmp"));
    QVERIFY(write_bytes(not_a_folder, "a file"));
    const EnvironmentValue temporary("TMPDIR", not_a_folder.toUtf8());
    QVERIFY(QDir(data.data_dir()).removeRecursively());
    QVERIFY(write_bytes(data.data_dir(), "a file"));
    type_text(note->_text, QStringLiteral("nowhere to go"));

    // Not in the temporary folder, which is gone.
    StdoutCapture capture(QDir(data.root()).filePath(QStringLiteral("stdout.txt")));
    const int status = end_by_signal(app, SIGTERM);
    const QStringList lines = capture.diagnostic_lines();

    QCOMPARE(status, EXIT_FAILURE);
    QVERIFY2(!lines
                  .filter(QRegularExpression(
                      QStringLiteral("^\\[Storage\\] Could not keep the notes that .* anywhere: ")))
                  .isEmpty(),
             qPrintable(lines.join('\n')));
    QVERIFY(!app.tray->isVisible());
}

void TestFailedSaves::the_next_start_takes_up_the_kept_notes_and_names_them() {
    AppDataDir data;
    QString kept_path;
    {
        StdoutCapture capture;
        WispenApp first_run;
        NoteWindow* note = first_run._create_note();
        first_run._do_save();
        QVERIFY(block_with_folder(data.notes_file()));
        type_text(note->_text, QStringLiteral("Zahnarzt 15:30 ✓"));
        QCOMPARE(end_by_signal(first_run, SIGTERM), 0);
        const QStringList kept = unsaved_files(data.data_dir());
        QCOMPARE(kept.size(), 1);
        kept_path = QDir(data.data_dir()).filePath(kept.first());
    }
    // The user puts the folder right and starts again.
    QVERIFY(unblock(data.notes_file()));

    StdoutCapture capture;
    WispenApp next_run;
    QList<Balloon> balloons;
    collect_balloons(next_run, balloons);
    QTRY_COMPARE(balloons.size(), 1);
    QCOMPARE(next_run.notes.size(), 1);
    QCOMPARE(next_run.notes.first()->_text->toPlainText(), QStringLiteral("Zahnarzt 15:30 ✓"));
    const QString name = QFileInfo(kept_path).fileName();
    QVERIFY2(balloons.first().text.contains(QStringLiteral("Wispen merged %1").arg(name)),
             qPrintable(balloons.first().text));

    // The start saved the merged notes at once, and only then let the kept file go.
    const QStringList lines = capture.diagnostic_lines();
    QCOMPARE(read_json(data.notes_file())[0]["content"], Json("Zahnarzt 15:30 ✓"));
    QVERIFY(!QFile::exists(kept_path));
    QVERIFY2(!lines.filter(QStringLiteral("now holds the notes of ") + QDir::toNativeSeparators(kept_path))
                  .isEmpty(),
             qPrintable(lines.join('\n')));
}

void TestFailedSaves::a_lost_display_saves_what_the_debounce_holds_data() {
    QTest::addColumn<bool>("notes_file_blocked");
    QTest::newRow("into the notes file") << false;
    QTest::newRow("a folder in place of the notes file: beside it") << true;
}

// The toolkit logs its farewell and ends the process from inside its event handling: the edit
// two seconds of debounce still hold must be on disk before that line has been handled.
void TestFailedSaves::a_lost_display_saves_what_the_debounce_holds() {
    QFETCH(bool, notes_file_blocked);
    AppDataDir data;
    WispenApp app;
    NoteWindow* note = app._create_note();
    app._do_save();
    if (notes_file_blocked)
        QVERIFY(block_with_folder(data.notes_file()));
    QList<Balloon> balloons;
    collect_balloons(app, balloons);
    type_text(note->_text, QStringLiteral("Einkauf: Brot, Milch"));
    QVERIFY(app._save_timer->isActive());

    StdoutCapture capture;
    qWarning("%s", DISPLAY_LOST);
    capture.lines();

    QString saved_in = data.notes_file();
    if (notes_file_blocked) {
        const QStringList kept = unsaved_files(data.data_dir());
        QCOMPARE(kept.size(), 1);
        saved_in = QDir(data.data_dir()).filePath(kept.first());
    }
    QCOMPARE(read_json(saved_in)[0]["content"], Json("Einkauf: Brot, Milch"));
    // The display is gone: nothing may be shown on it any more.
    QCOMPARE(balloons.size(), 0);
}

QTEST_MAIN(TestFailedSaves)
#include "test_failed_saves.moc"
