/*
 * Starts the whole program on data folders that hold damaged or odd files, and checks that the
 * original bytes stay on disk and that a single balloon tells the user where. The tests put their
 * files in place before WispenApp is constructed, because the constructor already loads them.
 * Balloons are collected afterwards and awaited through the event loop. Some tests go on to save,
 * to show where the notes and settings end up once a file was set aside or could not be moved.
 */
#include "app/wispen_app.h"
#include "app_test_support.h"
#include "balloons.h"
#include "note_window/note_window.h"
#include "support/file_faults.h"

#include <QLineEdit>
#include <QRegularExpression>

#include <optional>

namespace {

// The text stops inside a string, so the string, the object and the array are all left open. No
// element can be read from it, unlike a list that parses and merely holds odd entries.
const QByteArray BROKEN = "[{\"title\": \"half written";

} // namespace

class TestKeptFileNotice : public QObject {
    Q_OBJECT

private slots:
    void start_up_announces_a_kept_file_once_data();
    void start_up_announces_a_kept_file_once();
    void readable_files_give_no_balloon();
    void notes_reach_a_sibling_when_the_unreadable_file_cannot_move();
    void skipped_elements_are_kept_beside_the_file_once();
    void settings_damaged_while_running_are_set_aside_and_announced();
    void one_balloon_names_each_folder_after_its_files();
};

// Qt Test runs the function of the same name without _data once for each row here.
void TestKeptFileNotice::start_up_announces_a_kept_file_once_data() {
    QTest::addColumn<QByteArray>("notes");
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<bool>("rename_refused");
    // Only the start of each name is fixed, so these are prefixes. The test looks up the full name
    // on disk.
    QTest::addColumn<QStringList>("kept_names");
    QTest::addColumn<QStringList>("said");
    const QString notes_aside = QStringLiteral("notes.json.unreadable-");
    const QString settings_aside = QStringLiteral("settings.json.unreadable-");
    QTest::newRow("unreadable notes") << BROKEN << QByteArray() << false << QStringList{notes_aside}
                                      << QStringList{"notes.json could not be read. It was kept as "};
    // This is well-formed JSON, but a list where settings need an object, so parsing alone does
    // not make a file readable.
    QTest::newRow("unreadable settings")
        << QByteArray() << QByteArray("[1, 2]") << false << QStringList{settings_aside}
        << QStringList{"settings.json could not be read. It was kept as "};
    QTest::newRow("both") << BROKEN << QByteArray("{") << false << QStringList{notes_aside, settings_aside}
                          << QStringList{"notes.json could not be read.", "settings.json could not be read."};
    // The damaged file stays under its own name, so the name to announce is that of the file this
    // run saves to instead.
    QTest::newRow("notes that cannot be moved")
        << BROKEN << QByteArray() << true << QStringList{QStringLiteral("notes.json.unsaved-")}
        << QStringList{"notes.json could not be read. It was kept as it is"};
    // The list parses and its first element is a note. The 42 is enough to have the whole file
    // kept.
    QTest::newRow("elements that are not notes")
        << QByteArray(R"([{"title": "a"}, 42])") << QByteArray() << false << QStringList{notes_aside}
        << QStringList{"notes.json holds entries that are not notes"};
    QTest::newRow("parts of notes that no note can hold")
        << QByteArray(R"([{"title": "a", "tags": ["home"]}])") << QByteArray() << false
        << QStringList{notes_aside} << QStringList{"notes.json holds parts of notes that Wispen cannot show"};
}

void TestKeptFileNotice::start_up_announces_a_kept_file_once() {
    QFETCH(QByteArray, notes);
    QFETCH(QByteArray, settings);
    QFETCH(bool, rename_refused);
    QFETCH(QStringList, kept_names);
    QFETCH(QStringList, said);
    AppDataDir data;
    // An empty column means that the file does not exist at all, not that it exists with no bytes.
    if (!notes.isEmpty())
        QVERIFY(write_bytes(data.notes_file(), notes));
    if (!settings.isEmpty())
        QVERIFY(write_bytes(data.settings_file(), settings));
    // Declared out here so that the fault outlives the if block and covers the start of the
    // program. Being older than app, it is also destroyed after it.
    std::optional<FileFaults> faults;
    if (rename_refused)
        faults.emplace(FileFaults::refused_rename());

    StdoutCapture capture;
    WispenApp app;
    QList<Balloon> balloons;
    collect_balloons(app, balloons);
    QTRY_COMPARE(balloons.size(), 1);
    // The wait above ends as soon as one balloon is there. This pause gives a second one time to
    // appear before the count is checked again.
    QTest::qWait(50);
    capture.lines();

    QCOMPARE(balloons.size(), 1);
    QCOMPARE(balloons.first().title, QStringLiteral("Wispen"));
    // A set-aside file is there already; the file this run saves to instead is not written yet.
    QStringList files = QDir(data.data_dir()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    files << QFileInfo(app.storage._current_path(QStringLiteral("notes.json"))).fileName();
    for (const QString& prefix : kept_names) {
        // The prefix is escaped because its dots would match any character, and anchored so that
        // it counts only at the start of a name.
        const QStringList kept =
            files.filter(QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(prefix)));
        QCOMPARE(kept.size(), 1);
        QVERIFY2(balloons.first().text.contains(kept.first()), qPrintable(balloons.first().text));
    }
    for (const QString& words : said)
        QVERIFY2(balloons.first().text.contains(words), qPrintable(balloons.first().text));
    QVERIFY2(balloons.first().text.contains(QDir::toNativeSeparators(data.data_dir())),
             qPrintable(balloons.first().text));
}

void TestKeptFileNotice::readable_files_give_no_balloon() {
    AppDataDir data;
    QVERIFY(write_bytes(data.notes_file(), R"([{"title": "fine"}])"));
    QVERIFY(write_bytes(data.settings_file(), R"({"sync_interval": 30})"));

    WispenApp app;
    QList<Balloon> balloons;
    collect_balloons(app, balloons);
    // There is no event to wait for when nothing should happen, so the test lets a fixed time
    // pass.
    QTest::qWait(100);

    QCOMPARE(app.notes.size(), 1);
    QCOMPARE(balloons.size(), 0);
}

void TestKeptFileNotice::notes_reach_a_sibling_when_the_unreadable_file_cannot_move() {
    AppDataDir data;
    QVERIFY(write_bytes(data.notes_file(), BROKEN));
    // Stays in force to the end of the test, so the save below meets the refused rename as well as
    // the start.
    const FileFaults faults(FileFaults::refused_rename());
    StdoutCapture capture;
    WispenApp app;
    app._create_note()->_title->setText(QStringLiteral("made this run"));

    app._do_save();
    capture.lines();

    // Saving to the sibling counts as a success, so no failure is recorded.
    QCOMPARE(app._save_failures, QStringList());
    QCOMPARE(read_bytes(data.notes_file()), BROKEN);
    const QStringList unsaved =
        named(data.data_dir(), QStringLiteral("notes.json"), QStringLiteral("unsaved"));
    QCOMPARE(unsaved.size(), 1);
    const Json written = read_json(QDir(data.data_dir()).filePath(unsaved.first()));
    QCOMPARE(written.size(), 1u);
    QCOMPARE(written[0]["title"], Json("made this run"));
}

void TestKeptFileNotice::skipped_elements_are_kept_beside_the_file_once() {
    AppDataDir data;
    const QByteArray original = R"([{"title": "a"}, "a loose line", 42, {"title": "b"}])";
    QVERIFY(write_bytes(data.notes_file(), original));
    StdoutCapture capture;

    // The first run saves only the two notes, so the second finds nothing to skip. A second kept
    // file would mean that the same elements were set aside again. Each app is destroyed at the
    // end of its round, which makes the next one load from disk.
    for (int run = 0; run < 2; ++run) {
        WispenApp app;
        QCOMPARE(app.notes.size(), 2);
        app._do_save();
    }
    capture.lines();

    const QStringList kept =
        named(data.data_dir(), QStringLiteral("notes.json"), QStringLiteral("unreadable"));
    QCOMPARE(kept.size(), 1);
    QCOMPARE(read_bytes(QDir(data.data_dir()).filePath(kept.first())), original);
    QCOMPARE(read_json(data.notes_file()).size(), 2u);
}

// A sync tool writes the settings file half-way while the program runs: the program goes on
// with its own settings (the sync folder, start at login), keeps the damaged file and says so.
void TestKeptFileNotice::settings_damaged_while_running_are_set_aside_and_announced() {
    AppDataDir data;
    QTemporaryDir config;
    // The start-at-login entry is the system's own: on Linux an autostart file under this
    // folder, on Windows the Run value (which every test of the Windows build keeps apart).
    const QByteArray saved_config = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    Json settings = Json::object();
    settings["startup"] = true;
    settings["sync_path"] = data.sync_dir().toStdString();
    // The damaged text below lacks this key, so finding 50123 in the file afterwards shows that it
    // came from the running program.
    settings["instance_port"] = 50123;
    QVERIFY(write_json(data.settings_file(), settings));
    StdoutCapture capture;
    WispenApp app;
    QList<Balloon> balloons;
    collect_balloons(app, balloons);
    NoteWindow* note = app._create_note();
    note->_title->setText(QStringLiteral("before"));
    app._do_save();
    // Without this check, the later one could not tell an entry that was kept from one that was
    // never made.
    QVERIFY(Storage::_in_startup_list());

    const QByteArray half_written = R"({"startup": true, "sync_path": "/med)";
    QVERIFY(write_bytes(data.settings_file(), half_written));
    note->_title->setText(QStringLiteral("after"));
    app._do_save();
    capture.lines();
    // Read while XDG_CONFIG_HOME still points at the temporary folder, but checked last. A failing
    // check returns at once, so the variable is put back before the checks that follow.
    const bool entry_kept = Storage::_in_startup_list();
    qputenv("XDG_CONFIG_HOME", saved_config);

    QTRY_COMPARE(balloons.size(), 1);
    const QStringList kept =
        named(data.data_dir(), QStringLiteral("settings.json"), QStringLiteral("unreadable"));
    QCOMPARE(kept.size(), 1);
    QCOMPARE(read_bytes(QDir(data.data_dir()).filePath(kept.first())), half_written);
    QVERIFY2(balloons.first().text.contains(
                 QStringLiteral("settings.json could not be read. It was kept as ") + kept.first()),
             qPrintable(balloons.first().text));
    const Json written = read_json(data.settings_file());
    QCOMPARE(written.value("sync_path", Json()), settings["sync_path"]);
    QCOMPARE(written.value("startup", Json()), Json(true));
    QCOMPARE(written.value("instance_port", Json()), Json(50123));
    QVERIFY(written.value("last_saved", Json()).is_string());
    // The new title in the old sync folder shows that the save still used the path in memory, not
    // the one cut off at "/med".
    QCOMPARE(read_json(data.sync_file())[0]["title"], Json("after"));
    QVERIFY(entry_kept);
}

// An unreadable notes file in the data folder and an unreadable sync copy at the same start:
// one balloon, and each file is named before the folder it lies in.
void TestKeptFileNotice::one_balloon_names_each_folder_after_its_files() {
    AppDataDir data;
    QVERIFY(write_bytes(data.notes_file(), BROKEN));
    QVERIFY(write_bytes(data.sync_file(), BROKEN));
    QVERIFY(write_json(data.settings_file(), Json{{"sync_path", data.sync_dir().toStdString()}}));

    StdoutCapture capture;
    WispenApp app;
    QList<Balloon> balloons;
    collect_balloons(app, balloons);
    QTRY_COMPARE(balloons.size(), 1);
    QTest::qWait(50);
    capture.lines();

    QCOMPARE(balloons.size(), 1);
    const QStringList notes_kept =
        named(data.data_dir(), QStringLiteral("notes.json"), QStringLiteral("unreadable"));
    const QStringList copy_kept =
        named(data.sync_dir(), QStringLiteral("wispen.json"), QStringLiteral("unreadable"));
    QCOMPARE(notes_kept.size(), 1);
    QCOMPARE(copy_kept.size(), 1);
    // The full text is compared, so the order of the lines counts: notes file, its folder, sync
    // copy, its folder. The extra parentheses keep the commas inside the braces from splitting the
    // macro's arguments.
    QCOMPARE(balloons.first().text.split(QLatin1Char('\n')),
             (QStringList{
                 QStringLiteral("notes.json could not be read. It was kept as %1.").arg(notes_kept.first()),
                 QStringLiteral("The files are in %1.").arg(QDir::toNativeSeparators(data.data_dir())),
                 QStringLiteral("wispen.json could not be read. It was kept as %1.").arg(copy_kept.first()),
                 QStringLiteral("The files are in %1.").arg(QDir::toNativeSeparators(data.sync_dir()))}));
}

// Supplies main() with the application object that widgets need. The .moc include follows because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestKeptFileNotice)
#include "test_kept_file_notice.moc"
