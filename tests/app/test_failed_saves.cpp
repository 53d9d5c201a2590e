// Saves that fail: the user hears of it once, a program that ends keeps the notes somewhere,
// the next start takes them up, and a lost display still gets its save.
#include "app/wispen_app.h"
#include "app_test_support.h"
#include "note_window/note_window.h"
#include "support/environment_value.h"
#include "support/typing.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSessionManager>
#include <QTextEdit>

#include <csignal>
#include <cstdlib>
#include <functional>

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

// Runs the event loop until `ending`, run in it, ends it; returns the loop's status.
int run_until(WispenApp& app, const std::function<void()>& ending) {
    QTimer::singleShot(0, &app, ending);
    // The loop ends only through the ending; the guard turns a hang into a failure.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(99); });
    guard.start(10000);
    return QCoreApplication::exec();
}

// Ends the event loop the way the system asks a program to end, and returns the loop's status.
int end_by_signal(WispenApp& app, int request) {
    return run_until(app, [request] { std::raise(request); });
}

// Quit from the tray menu; the question it may ask is answered by the test's dialog runner.
int end_by_quit(WispenApp& app) {
    return run_until(app, [&app] { app._quit(); });
}

const char DISPLAY_LOST[] = "The X11 connection broke (error 1). Did the X11 server die?";

} // namespace

class TestFailedSaves : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void a_failing_save_is_told_once_until_it_works_data();
    void a_failing_save_is_told_once_until_it_works();
    void a_sync_folder_that_goes_away_is_told_in_a_line_not_a_balloon();
    void ending_keeps_the_notes_the_notes_file_could_not_take_data();
    void ending_keeps_the_notes_the_notes_file_could_not_take();
    void a_signal_whose_notes_could_be_kept_nowhere_ends_with_failure();
    void the_next_start_takes_up_the_kept_notes_and_names_them();
    void a_lost_display_saves_what_the_debounce_holds_data();
    void a_lost_display_saves_what_the_debounce_holds();
    void settings_the_file_refuses_are_told_and_stay_in_force();
    void last_saved_is_stamped_only_when_the_notes_file_was_written();
    void notes_the_data_folder_refuses_go_where_they_last_data();
    void notes_the_data_folder_refuses_go_where_they_last();
    void the_next_start_takes_up_notes_kept_in_the_state_folder();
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
    QTest::addColumn<bool>("sync_fail");
    QTest::newRow("notes file") << true << false << false;
    QTest::newRow("settings file") << false << true << false;
    QTest::newRow("both, in one balloon") << true << true << false;
    QTest::newRow("the sync copy") << false << false << true;
    QTest::newRow("all three, in one balloon") << true << true << true;
}

void TestFailedSaves::a_failing_save_is_told_once_until_it_works() {
    QFETCH(bool, notes_fail);
    QFETCH(bool, settings_fail);
    QFETCH(bool, sync_fail);
    AppDataDir data;
    const QString sync_folder = QDir(data.root()).filePath(QStringLiteral("Synchronisé 同步"));
    if (sync_fail) {
        QVERIFY(QDir().mkpath(sync_folder));
        QVERIFY(write_json(data.settings_file(), Json{{"sync_path", sync_folder.toStdString()}}));
    }
    const QString sync_file = QDir(sync_folder).filePath(QStringLiteral("wispen.json"));
    WispenApp app;
    NoteWindow* note = app._create_note();
    QList<Balloon> balloons;
    collect_balloons(app, balloons);
    StdoutCapture capture;
    const auto break_files = [&] {
        if (notes_fail)
            QVERIFY(block_with_folder(data.notes_file()));
        if (settings_fail) {
            const QByteArray settings = read_bytes(data.settings_file());
            QVERIFY(make_unreplaceable(data.settings_file(), settings.isEmpty() ? "{}" : settings));
        }
        if (sync_fail)
            QVERIFY(block_with_folder(sync_file));
    };
    const auto mend_files = [&] {
        if (notes_fail)
            QVERIFY(unblock(data.notes_file()));
        if (settings_fail)
            QVERIFY(unblock(data.settings_file()));
        if (sync_fail)
            QVERIFY(unblock(sync_file));
    };

    break_files();
    app._do_save();
    QCOMPARE(balloons.size(), 1);
    QCOMPARE(balloons.first().title, QStringLiteral("Wispen Could Not Save"));
    QCOMPARE(app._save_failures.size(), int(notes_fail) + int(settings_fail) + int(sync_fail));
    for (const QString& failure : app._save_failures)
        QVERIFY2(balloons.first().text.contains(failure), qPrintable(balloons.first().text));
    if (sync_fail)
        QVERIFY2(balloons.first().text.contains(
                     QStringLiteral("The sync copy in %1 could not be written: %2: ")
                         .arg(QDir::toNativeSeparators(sync_folder), QDir::toNativeSeparators(sync_file))),
                 qPrintable(balloons.first().text));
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

// A drive that is not mounted is no write that failed: the save says so in its line and ↻
// answers it, but nothing pops up each time the drive goes away.
void TestFailedSaves::a_sync_folder_that_goes_away_is_told_in_a_line_not_a_balloon() {
    AppDataDir data;
    const QString sync_folder = QDir(data.root()).filePath(QStringLiteral("Wolke"));
    QVERIFY(QDir().mkpath(sync_folder));
    QVERIFY(write_json(data.settings_file(), Json{{"sync_path", sync_folder.toStdString()}}));
    WispenApp app;
    NoteWindow* note = app._create_note();
    QList<Balloon> balloons;
    collect_balloons(app, balloons);
    StdoutCapture capture;
    app._do_save();
    QVERIFY(QFileInfo::exists(QDir(sync_folder).filePath(QStringLiteral("wispen.json"))));

    QVERIFY(QDir(sync_folder).removeRecursively());
    type_text(note->_text, QStringLiteral("ohne Laufwerk"));
    app._do_save();
    app._do_save();
    QCOMPARE(balloons.size(), 0);
    QCOMPARE(app._save_failures.size(), 1);
    const QStringList lines = capture.lines();
    QCOMPARE(lines.filter(QStringLiteral("does not exist; no sync copy is written until it is there")).size(), 1);

    // Back again, the next save writes the copy there.
    QVERIFY(QDir().mkpath(sync_folder));
    app._do_save();
    QCOMPARE(app._save_failures, QStringList());
    QVERIFY(read_bytes(QDir(sync_folder).filePath(QStringLiteral("wispen.json"))).contains("ohne Laufwerk"));
    QCOMPARE(balloons.size(), 0);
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

// The data folder cannot be written, and neither the state, the runtime nor the temporary
// folder can take the notes: ending with status 0 would tell the system that all went well.
void TestFailedSaves::a_signal_whose_notes_could_be_kept_nowhere_ends_with_failure() {
    AppDataDir data;
    WispenApp app;
    NoteWindow* note = app._create_note();
    app._do_save();
    QVERIFY(write_bytes(data.state_dir(), "not a folder"));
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

// The settings file cannot be replaced: "Save Settings" must say so at once, the choice must
// rule this run all the same, ↻ must not call the sync complete, and the first save that can
// write the file writes the choice, not the old settings.
void TestFailedSaves::settings_the_file_refuses_are_told_and_stay_in_force() {
    AppDataDir data;
    const QByteArray old_settings = R"({"sync_interval": 21, "last_saved": "2024-01-01T00:00:00"})";
    QVERIFY(write_bytes(data.settings_file(), old_settings));
    WispenApp app;
    type_text(app._create_note()->_text, QStringLiteral("Zahnarzt 15:30"));
    QList<Balloon> balloons;
    collect_balloons(app, balloons);
    QVERIFY(make_unreplaceable(data.settings_file(), old_settings));
    const QString sync_folder = QDir(data.root()).filePath(QStringLiteral("Synchronisé 同步"));
    QVERIFY(QDir().mkpath(sync_folder));

    bool open_after_save = false;
    QString told;
    QString cancel_text;
    answer_dialogs(QDialog::Rejected, [&](QDialog& dialog) {
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QLineEdit* interval = dialog.findChildren<QLineEdit*>(QStringLiteral("port_edit")).value(0);
        auto* path = dialog.findChild<QLineEdit*>(QStringLiteral("path_edit"));
        QVERIFY(interval && path);
        QTest::mouseClick(interval, Qt::LeftButton);
        interval->selectAll();
        QTest::keyClicks(interval, QStringLiteral("60"));
        QTest::mouseClick(path, Qt::LeftButton);
        type_text(path, sync_folder);
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("btn_create")), Qt::LeftButton);
        open_after_save = dialog.isVisible();
        if (auto* failure = dialog.findChild<QLabel*>(QStringLiteral("save_failure"));
            failure && failure->isVisible())
            told = failure->text();
        auto* cancel = dialog.findChild<QPushButton*>(QStringLiteral("btn_cancel"));
        cancel_text = cancel->text();
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
    StdoutCapture capture;
    app.open_settings();

    QVERIFY(open_after_save);
    QVERIFY2(told.contains(QDir::toNativeSeparators(data.settings_file()) + QStringLiteral(": ")),
             qPrintable(told));
    QCOMPARE(cancel_text, QStringLiteral("Close"));
    QCOMPARE(app._auto_timer->interval(), 60000);

    // The saves that follow use the folder the user chose, and say nothing the dialog said.
    app._do_save();
    const Json sync_copy = read_json(QDir(sync_folder).filePath(QStringLiteral("wispen.json")));
    QVERIFY2(sync_copy.is_array() && sync_copy.size() == 1, "no sync copy in the chosen folder");
    QCOMPARE(sync_copy[0]["content"], Json("Zahnarzt 15:30"));
    QCOMPARE(read_bytes(data.settings_file()), old_settings);
    QCOMPARE(balloons.size(), 0);
    QStringList boxes;
    answer_dialogs(QMessageBox::Ok, [&boxes](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog))
            boxes << box->windowTitle() + QLatin1Char('\n') + box->text();
    });
    app.force_sync();
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes.first().startsWith(QStringLiteral("Sync Failed\n")), qPrintable(boxes.first()));
    QVERIFY2(boxes.first().contains(QDir::toNativeSeparators(data.settings_file()) + QStringLiteral(": ")),
             qPrintable(boxes.first()));

    // The file can be written again: the next save writes the choice.
    QVERIFY(unblock(data.settings_file()));
    app.force_sync();
    capture.lines();
    QCOMPARE(boxes.size(), 2);
    QVERIFY2(boxes.last().startsWith(QStringLiteral("Sync Complete\n")), qPrintable(boxes.last()));
    const Json written = read_json(data.settings_file());
    QCOMPARE(written["sync_path"], Json(sync_folder.toStdString()));
    QCOMPARE(written["sync_interval"], Json(60));
    QVERIFY(written["last_saved"] != Json("2024-01-01T00:00:00"));
    QCOMPARE(balloons.size(), 0);
}

// The settings dialog shows it as the moment the notes were last saved.
void TestFailedSaves::last_saved_is_stamped_only_when_the_notes_file_was_written() {
    AppDataDir data;
    QVERIFY(write_json(data.settings_file(), Json{{"last_saved", "2024-01-01T00:00:00"}}));
    WispenApp app;
    app._create_note();
    QVERIFY(block_with_folder(data.notes_file()));
    StdoutCapture capture;
    app._do_save();
    QCOMPARE(read_json(data.settings_file())["last_saved"], Json("2024-01-01T00:00:00"));

    QVERIFY(unblock(data.notes_file()));
    app._do_save();
    capture.lines();
    const QString stamp =
        QString::fromStdString(read_json(data.settings_file())["last_saved"].get<std::string>());
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(\\.\\d{6})?$"))
                 .match(stamp)
                 .hasMatch(),
             qPrintable(stamp));
    QVERIFY(stamp != QStringLiteral("2024-01-01T00:00:00"));
}

namespace {

// The data folder of `data` taken away for a while, and a plain file in its place: nothing can
// be written into it. Put back, it holds the notes file as it was.
bool take_data_folder_away(const AppDataDir& data) {
    return QDir().rename(data.data_dir(), data.data_dir() + QStringLiteral(".away")) &&
           write_bytes(data.data_dir(), "not a folder");
}

bool bring_data_folder_back(const AppDataDir& data) {
    return QFile::remove(data.data_dir()) &&
           QDir().rename(data.data_dir() + QStringLiteral(".away"), data.data_dir());
}

// A folder that a log-out or a restart empties, given to the program as `variable`; not
// `given`, the variable is unset, as where a session names no runtime folder.
class PassingFolder {
public:
    PassingFolder(const AppDataDir& data, const char* variable, const QString& name, bool given = true)
        : _path(QDir(data.root()).filePath(name)), _value(variable, given ? _path.toUtf8() : QByteArray()) {
        QDir().mkpath(_path);
        QFile::setPermissions(_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString path() const { return _path; }
    // What a log-out does to the runtime folder, and a restart to the temporary one.
    bool empty() const { return QDir(_path).removeRecursively() && QDir().mkpath(_path); }

private:
    QString _path;
    EnvironmentValue _value;
};

} // namespace

void TestFailedSaves::notes_the_data_folder_refuses_go_where_they_last_data() {
    QTest::addColumn<QString>("ending");
    QTest::addColumn<bool>("state_folder");
    QTest::addColumn<bool>("runtime_folder");
    QTest::addColumn<QString>("kept_in");
    QTest::addColumn<int>("status");
    QTest::newRow("SIGTERM: Wispen's state folder") << "SIGTERM" << true << true << "state/Wispen" << 0;
    QTest::newRow("Quit: Wispen's state folder") << "Quit" << true << true << "state/Wispen" << 0;
    QTest::newRow("SIGTERM: only the runtime folder, which a log-out empties")
        << "SIGTERM" << false << true << "run" << EXIT_FAILURE;
    QTest::newRow("SIGTERM: only the temporary folder, which a restart may empty")
        << "SIGTERM" << false << false << "tmp" << EXIT_FAILURE;
    QTest::newRow("Quit: only the runtime folder") << "Quit" << false << true << "run" << EXIT_FAILURE;
}

// The data folder cannot take the notes at the end: they must go where a log-out and a
// restart leave them, and where only a folder that either empties could take them, the line,
// Quit's question and the status say so.
void TestFailedSaves::notes_the_data_folder_refuses_go_where_they_last() {
    QFETCH(QString, ending);
    QFETCH(bool, state_folder);
    QFETCH(bool, runtime_folder);
    QFETCH(QString, kept_in);
    QFETCH(int, status);
    AppDataDir data;
    if (!state_folder)
        QVERIFY(write_bytes(data.state_dir(), "not a folder"));
    const PassingFolder runtime(data, "XDG_RUNTIME_DIR", QStringLiteral("run"), runtime_folder);
    const PassingFolder temporary(data, "TMPDIR", QStringLiteral("tmp"));
    WispenApp app;
    NoteWindow* note = app._create_note();
    app._do_save();
    QVERIFY(take_data_folder_away(data));
    type_text(note->_text, QStringLiteral("Zahnarzt 15:30 ✓"));
    QString question;
    answer_dialogs(QMessageBox::Discard, [&question](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog))
            question = box->text();
    });

    StdoutCapture capture(QDir(data.root()).filePath(QStringLiteral("stdout.txt")));
    const int ended_with = ending == QLatin1String("Quit") ? end_by_quit(app) : end_by_signal(app, SIGTERM);
    const QStringList lines = capture.diagnostic_lines();

    QCOMPARE(ended_with, status);
    QCOMPARE(app._notes_kept_lasting, status == 0);
    const QString kept = app._notes_kept_as;
    QVERIFY2(kept.startsWith(QDir(data.root()).filePath(kept_in) + QLatin1Char('/')), qPrintable(kept));
    QCOMPARE(read_json(kept)[0]["content"], Json("Zahnarzt 15:30 ✓"));
    const QString line =
        QStringLiteral("[Storage] Kept the notes that %1 could not take as %2")
            .arg(QDir::toNativeSeparators(data.notes_file()), QDir::toNativeSeparators(kept));
    const QString passing = QStringLiteral(", in a folder that a log-out or a restart may empty");
    QVERIFY2(lines.contains(status == 0
                                ? line
                                : line + passing +
                                      QStringLiteral(": start Wispen again before then, or they are lost")),
             qPrintable(lines.join('\n')));
    if (ending == QLatin1String("Quit"))
        QCOMPARE(question.contains(QStringLiteral("may empty")), status != 0);
}

// The data folder refused the notes at a SIGTERM; then the user logged out and restarted the
// computer, which emptied the runtime and temporary folders, and the data folder was mended.
void TestFailedSaves::the_next_start_takes_up_notes_kept_in_the_state_folder() {
    AppDataDir data;
    const PassingFolder runtime(data, "XDG_RUNTIME_DIR", QStringLiteral("run"));
    const PassingFolder temporary(data, "TMPDIR", QStringLiteral("tmp"));
    QString kept;
    {
        StdoutCapture capture;
        WispenApp first_run;
        NoteWindow* note = first_run._create_note();
        first_run._do_save();
        QVERIFY(take_data_folder_away(data));
        type_text(note->_text, QStringLiteral("Überweisung 住所"));
        QCOMPARE(end_by_signal(first_run, SIGTERM), 0);
        kept = first_run._notes_kept_as;
    }
    QVERIFY(runtime.empty());
    QVERIFY(temporary.empty());
    QVERIFY(bring_data_folder_back(data));

    StdoutCapture capture;
    WispenApp next_run;
    QList<Balloon> balloons;
    collect_balloons(next_run, balloons);
    QTRY_COMPARE(balloons.size(), 1);
    QCOMPARE(next_run.notes.size(), 1);
    QCOMPARE(next_run.notes.first()->_text->toPlainText(), QStringLiteral("Überweisung 住所"));
    QVERIFY2(balloons.first().text.contains(
                 QStringLiteral("Wispen merged %1").arg(QDir::toNativeSeparators(kept))),
             qPrintable(balloons.first().text));
    capture.lines();
    QCOMPARE(read_json(data.notes_file())[0]["content"], Json("Überweisung 住所"));
    QVERIFY(!QFile::exists(kept));
}

QTEST_MAIN(TestFailedSaves)
#include "test_failed_saves.moc"
