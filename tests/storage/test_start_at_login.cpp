/*
 * Checks the autostart entry that starts the program at login: its exact text, the quoting of the
 * path, where it is put and when it is written, kept or removed. One group of tests calls
 * platform::set_start_at_login directly and takes an empty string as success. The other goes
 * through Storage, where the startup setting decides and a failure shows as a line on stdout. In
 * the tests that write an entry it ends up below a Sandbox folder, and the checks read it back
 * from there.
 */
#include "file_helpers.h"
#include "sandbox.h"
#include "support/stdout_capture.h"

#include "platform/platform.h"
#include "storage/storage.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTest>

namespace {

// Gives back the first line that begins with Exec=, with the key still in front, or an empty
// string if there is none. Groups are not looked at, which is enough for entries that have a
// single Exec line.
QString exec_line(const QString& entry_path) {
    const QStringList lines = QString::fromUtf8(read_bytes(entry_path)).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        if (line.startsWith(QStringLiteral("Exec=")))
            return line;
    }
    return QString();
}

// Storage takes no program path from the tests, so the entry it writes names the running test
// program. The canonical path has symbolic links resolved, and the entries are compared against
// that form.
QString running_program() {
    return QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
}

} // namespace

// The direct calls pass made-up paths such as /opt/wispen/wispen; nothing is created at them, as
// the path matters here only as text. The tests that go through Storage compare with the path of
// the test program itself.
class TestStartAtLogin : public QObject {
    Q_OBJECT

private slots:
    void entry_holds_a_desktop_entry();
    void exec_line_quotes_the_path_data();
    void exec_line_quotes_the_path();
    void off_removes_the_entry();
    void off_without_an_entry_is_no_error();
    void off_removes_only_the_entry_that_starts_this_program_data();
    void off_removes_only_the_entry_that_starts_this_program();
    void config_folder_falls_back_to_home_data();
    void config_folder_falls_back_to_home();
    void unchanged_entry_is_not_rewritten();
    void apply_startup_follows_the_truth_of_the_value_data();
    void apply_startup_follows_the_truth_of_the_value();
    void save_settings_applies_startup();
    void saves_leave_an_unchanged_entry_alone();
    void failure_is_logged_once_data();
    void failure_is_logged_once();
    void foreground_calls_are_reported_missing();
};

// Compares the whole entry, so the order of the keys and the line break at the end are fixed as
// well. The path stands in quotes even though it has no character that needs them.
void TestStartAtLogin::entry_holds_a_desktop_entry() {
    Sandbox sandbox;

    const std::string error = platform::set_start_at_login(true, "/opt/wispen/wispen");

    QCOMPARE(QString::fromStdString(error), QString());
    QCOMPARE(read_bytes(sandbox.autostart_entry()), QByteArray("[Desktop Entry]\n"
                                                               "Type=Application\n"
                                                               "Name=Wispen\n"
                                                               "Comment=Sticky notes on the desktop\n"
                                                               "Exec=\"/opt/wispen/wispen\"\n"
                                                               "Terminal=false\n"
                                                               "X-GNOME-Autostart-enabled=true\n"));
}

// Two layers of escaping meet in these rows. Inside the quotes a double quote, dollar, backquote
// or backslash gets a backslash; then the entry format doubles each backslash in a value. So $HOME
// becomes \$HOME and then \\$HOME in the entry. The C++ literals double the backslashes once more,
// which is why four stand here for two.
void TestStartAtLogin::exec_line_quotes_the_path_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("exec");
    QTest::newRow("space") << QStringLiteral("/opt/Wispen Notes/wispen")
                           << QStringLiteral("Exec=\"/opt/Wispen Notes/wispen\"");
    QTest::newRow("double quote") << QStringLiteral("/opt/a\"b/wispen")
                                  << QStringLiteral("Exec=\"/opt/a\\\\\"b/wispen\"");
    QTest::newRow("dollar") << QStringLiteral("/opt/$HOME/wispen")
                            << QStringLiteral("Exec=\"/opt/\\\\$HOME/wispen\"");
    QTest::newRow("backquote") << QStringLiteral("/opt/`x`/wispen")
                               << QStringLiteral("Exec=\"/opt/\\\\`x\\\\`/wispen\"");
    // The longest case: one backslash becomes two by the quoting and four by the entry format,
    // written as eight in the literal.
    QTest::newRow("backslash") << QStringLiteral("/opt/a\\b/wispen")
                               << QStringLiteral("Exec=\"/opt/a\\\\\\\\b/wispen\"");
    // A percent sign starts a field code in an Exec line, so a literal one is written twice. No
    // backslash is involved.
    QTest::newRow("percent") << QStringLiteral("/opt/100%/wispen")
                             << QStringLiteral("Exec=\"/opt/100%%/wispen\"");
    // A raw line break would end the Exec line in the middle of the path. The entry format writes
    // it as a backslash and the letter n, and this backslash is not doubled.
    QTest::newRow("line break") << QStringLiteral("/opt/a\nb/wispen")
                                << QStringLiteral("Exec=\"/opt/a\\nb/wispen\"");
    // The letter is expected as plain UTF-8, without an escape.
    QTest::newRow("non-ASCII") << QStringLiteral("/home/zo\u00eb/wispen")
                               << QStringLiteral("Exec=\"/home/zo\u00eb/wispen\"");
}

void TestStartAtLogin::exec_line_quotes_the_path() {
    QFETCH(QString, program);
    QFETCH(QString, exec);
    Sandbox sandbox;

    // The path is handed over as UTF-8 bytes, the encoding in which exec_line reads the entry
    // back.
    QCOMPARE(QString::fromStdString(platform::set_start_at_login(true, program.toUtf8().toStdString())),
             QString());

    QCOMPARE(exec_line(sandbox.autostart_entry()), exec);
}

void TestStartAtLogin::off_removes_the_entry() {
    Sandbox sandbox;
    QCOMPARE(QString::fromStdString(platform::set_start_at_login(true, "/opt/wispen/wispen")), QString());
    // Without this check the test would also pass if the first call had written nothing.
    QVERIFY(QFileInfo::exists(sandbox.autostart_entry()));

    const std::string error = platform::set_start_at_login(false, "/opt/wispen/wispen");

    QCOMPARE(QString::fromStdString(error), QString());
    QVERIFY(!QFileInfo::exists(sandbox.autostart_entry()));
}

// There is nothing to remove, so an empty program path does no harm to the result. Turning the
// start off must not create the config folder on its way either.
void TestStartAtLogin::off_without_an_entry_is_no_error() {
    Sandbox sandbox;

    const std::string error = platform::set_start_at_login(false, std::string());

    QCOMPARE(QString::fromStdString(error), QString());
    QVERIFY(!QFileInfo::exists(sandbox.config()));
}

// An empty entry column means that the test lets set_start_at_login write the entry itself;
// otherwise the bytes are put there as given. The last column says whether switching off must take
// the entry away.
void TestStartAtLogin::off_removes_only_the_entry_that_starts_this_program_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<bool>("removed");
    const QString program = QStringLiteral("/opt/wispen/wispen");
    const QString spaced = QStringLiteral("/opt/Wispen Notes/100%/wispen");
    QTest::newRow("written by this program") << program << QByteArray() << true;
    // The path is written with quotes and a doubled percent sign. To find it again, the quoting
    // has to be undone before the comparison.
    QTest::newRow("written by this program, a path with a space and a percent sign")
        << spaced << QByteArray() << true;
    QTest::newRow("this program, unquoted")
        << program << QByteArray("[Desktop Entry]\nExec=/opt/wispen/wispen\n") << true;
    // The first word of the command decides, so arguments after it don't make the entry a foreign
    // one.
    QTest::newRow("this program with an argument")
        << program << QByteArray("[Desktop Entry]\nName=Notes\nExec=\"/opt/wispen/wispen\" --quiet\n")
        << true;
    QTest::newRow("spaces around the equals sign")
        << program << QByteArray("[Desktop Entry]\nExec = /opt/wispen/wispen\n") << true;
    QTest::newRow("another program") << program << QByteArray("[Desktop Entry]\nExec=/usr/bin/xterm\n")
                                     << false;
    // The full path is compared. A program with the same file name in another folder counts as
    // another program.
    QTest::newRow("a copy of Wispen in another folder")
        << program << QByteArray("[Desktop Entry]\nExec=\"/usr/local/bin/wispen\"\n") << false;
    // The path does occur in the command, but the first word is env. A plain search for the path
    // in the line would remove this entry by mistake.
    QTest::newRow("this program started through another")
        << program << QByteArray("[Desktop Entry]\nExec=env LANG=de_DE.UTF-8 /opt/wispen/wispen\n") << false;
    // The Exec line that names this program belongs to the action's group. What starts at login is
    // the one under [Desktop Entry], and that is another program.
    QTest::newRow("this program in an action only")
        << program
        << QByteArray(
               "[Desktop Entry]\nExec=/usr/bin/xterm\n\n[Desktop Action wispen]\nExec=/opt/wispen/wispen\n")
        << false;
    // Exec[de] is a key of its own and does not stand in for a missing Exec.
    QTest::newRow("a translated Exec only")
        << program << QByteArray("[Desktop Entry]\nExec[de]=/opt/wispen/wispen\n") << false;
    QTest::newRow("no Exec") << program << QByteArray("[Desktop Entry]\nName=Wispen\n") << false;
    // A key above the first group header belongs to no group, so it is not the Exec of the desktop
    // entry.
    QTest::newRow("an Exec before any group") << program << QByteArray("Exec=/opt/wispen/wispen\n") << false;
}

// Only the entry that starts this program is this program's to take away; one the user made
// under the same name, for another program or another start, stays.
void TestStartAtLogin::off_removes_only_the_entry_that_starts_this_program() {
    QFETCH(QString, program);
    QFETCH(QByteArray, entry);
    QFETCH(bool, removed);
    Sandbox sandbox;
    const std::string path = program.toUtf8().toStdString();
    if (entry.isEmpty()) {
        QCOMPARE(QString::fromStdString(platform::set_start_at_login(true, path)), QString());
    } else {
        QVERIFY(QDir().mkpath(sandbox.config() + QStringLiteral("/autostart")));
        QVERIFY(write_bytes(sandbox.autostart_entry(), entry));
    }
    // Read before the call, so that an entry which must stay can be compared byte for byte
    // afterwards.
    const QByteArray before = read_bytes(sandbox.autostart_entry());

    // The question and the removal must agree: starts_at_login says yes for exactly the rows whose
    // entry is then taken away. It is asked first, as the next call may remove what it looks at.
    QCOMPARE(platform::starts_at_login(path), removed);
    const std::string error = platform::set_start_at_login(false, path);

    // Leaving someone else's entry in place is a normal outcome, not an error.
    QCOMPARE(QString::fromStdString(error), QString());
    QCOMPARE(QFileInfo::exists(sandbox.autostart_entry()), !removed);
    if (!removed)
        QCOMPARE(read_bytes(sandbox.autostart_entry()), before);
}

// XDG_CONFIG_HOME counts only when it holds an absolute path. Unset, empty and relative must all
// lead to .config in the home folder; in the first row the value column is not used.
void TestStartAtLogin::config_folder_falls_back_to_home_data() {
    QTest::addColumn<bool>("unset");
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("unset") << true << QByteArray();
    QTest::newRow("empty") << false << QByteArray();
    QTest::newRow("relative") << false << QByteArray("relative/config");
}

void TestStartAtLogin::config_folder_falls_back_to_home() {
    QFETCH(bool, unset);
    QFETCH(QByteArray, value);
    Sandbox sandbox;
    // HOME is shared by the whole process. It is put back right after the call and before the
    // first check, because a failed check returns at once and would leave the later tests with the
    // wrong home folder.
    const QByteArray saved_home = qgetenv("HOME");
    const QString home = sandbox.path(QStringLiteral("home"));
    qputenv("HOME", home.toUtf8());
    if (unset)
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", value);

    const std::string error = platform::set_start_at_login(true, "/opt/wispen/wispen");
    qputenv("HOME", saved_home);

    QCOMPARE(QString::fromStdString(error), QString());
    // The test makes no .config/autostart folder under this home, so the call has to create the
    // folders on the way to the entry.
    QVERIFY(QFileInfo(home + QStringLiteral("/.config/autostart/wispen.desktop")).isFile());
}

// The second call asks for the same entry and must leave the file alone, as the inode shows. The
// third names another program, so the text differs and the entry is written anew, with no
// temporary file left beside it.
void TestStartAtLogin::unchanged_entry_is_not_rewritten() {
    Sandbox sandbox;
    QCOMPARE(QString::fromStdString(platform::set_start_at_login(true, "/opt/wispen/wispen")), QString());
    const std::uint64_t inode = inode_of(sandbox.autostart_entry());

    QCOMPARE(QString::fromStdString(platform::set_start_at_login(true, "/opt/wispen/wispen")), QString());
    QCOMPARE(inode_of(sandbox.autostart_entry()), inode);

    QCOMPARE(QString::fromStdString(platform::set_start_at_login(true, "/opt/other/wispen")), QString());
    QCOMPARE(exec_line(sandbox.autostart_entry()), QStringLiteral("Exec=\"/opt/other/wispen\""));
    QCOMPARE(entries(sandbox.config() + QStringLiteral("/autostart")),
             QStringList{QStringLiteral("wispen.desktop")});
}

// The setting is taken by its truth and need not be a boolean. Zero, null and anything empty count
// as off, other values as on. A list is judged by its length and not by its elements, so [0] is
// on.
void TestStartAtLogin::apply_startup_follows_the_truth_of_the_value_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("entry_expected");
    QTest::newRow("true") << QByteArray("true") << true;
    QTest::newRow("text") << QByteArray("\"yes\"") << true;
    QTest::newRow("one") << QByteArray("1") << true;
    QTest::newRow("list with zero") << QByteArray("[0]") << true;
    QTest::newRow("false") << QByteArray("false") << false;
    QTest::newRow("null") << QByteArray("null") << false;
    QTest::newRow("zero") << QByteArray("0") << false;
    QTest::newRow("empty text") << QByteArray("\"\"") << false;
    QTest::newRow("empty list") << QByteArray("[]") << false;
    QTest::newRow("empty object") << QByteArray("{}") << false;
}

void TestStartAtLogin::apply_startup_follows_the_truth_of_the_value() {
    QFETCH(QByteArray, value);
    QFETCH(bool, entry_expected);
    Sandbox sandbox;
    // The setting on puts this program's entry in place of whatever had the name; off takes
    // out this program's entry and leaves one the user made alone.
    for (const bool own_entry : {true, false}) {
        // Done in both passes. mkpath succeeds when the folder exists already, and the entry is
        // written afresh because the first pass may have removed or changed it.
        QVERIFY(QDir().mkpath(sandbox.config() + QStringLiteral("/autostart")));
        const QByteArray entry = own_entry ? "[Desktop Entry]\nExec=\"" + running_program().toUtf8() + "\"\n"
                                           : QByteArray("[Desktop Entry]\nExec=elsewhere\n");
        QVERIFY(write_bytes(sandbox.autostart_entry(), entry));

        StdoutCapture capture(sandbox.capture_file());
        Storage::_apply_startup(Json::parse(value.toStdString()));
        const QStringList lines = capture.lines();

        QCOMPARE(lines, QStringList());
        // On ends with this program in the Exec line, whichever entry was there before. Off has
        // two outcomes: the program's own entry is gone, while the one that starts something else
        // keeps its bytes.
        if (entry_expected)
            QCOMPARE(exec_line(sandbox.autostart_entry()),
                     QStringLiteral("Exec=\"%1\"").arg(running_program()));
        else if (own_entry)
            QVERIFY(!QFileInfo::exists(sandbox.autostart_entry()));
        else
            QCOMPARE(read_bytes(sandbox.autostart_entry()), entry);
    }
}

void TestStartAtLogin::save_settings_applies_startup() {
    Sandbox sandbox;
    const Storage storage;
    Json settings = Storage::_default_settings();
    settings["startup"] = true;
    // These settings lack the startup key altogether. A missing key must act like off and remove
    // the entry that the first save made.
    Json without_startup = Json::object();
    without_startup["autosave"] = true;

    StdoutCapture capture(sandbox.capture_file());
    storage.save_settings(settings);
    // Noted between the two saves, since the second one changes the answer. The checks follow once
    // both have run.
    const bool entry_after_on = QFileInfo::exists(sandbox.autostart_entry());
    storage.save_settings(without_startup);
    const bool entry_after_missing = QFileInfo::exists(sandbox.autostart_entry());
    const QStringList lines = capture.lines();

    QCOMPARE(lines, QStringList());
    QVERIFY(entry_after_on);
    QVERIFY(!entry_after_missing);
}

// The settings are written at every save, every few seconds; the entry is written only when
// it would say something else.
void TestStartAtLogin::saves_leave_an_unchanged_entry_alone() {
    Sandbox sandbox;
    const Storage storage;
    Json settings = Storage::_default_settings();
    settings["startup"] = true;
    // The first save creates the entry and stays outside the capture; the three saves that follow
    // are the ones that must change nothing and print nothing.
    storage.save_settings(settings);
    const QByteArray entry = read_bytes(sandbox.autostart_entry());
    const std::uint64_t inode = inode_of(sandbox.autostart_entry());
    // An inode of 0 would mean the lookup gave nothing to compare, and two such results would look
    // like an unchanged file.
    QVERIFY(inode != 0);

    StdoutCapture capture(sandbox.capture_file());
    for (int save = 0; save < 3; ++save)
        storage.save_settings(settings);
    const QStringList lines = capture.lines();

    QCOMPARE(lines, QStringList());
    QCOMPARE(inode_of(sandbox.autostart_entry()), inode);
    QCOMPARE(read_bytes(sandbox.autostart_entry()), entry);
    QCOMPARE(entries(sandbox.config() + QStringLiteral("/autostart")),
             QStringList{QStringLiteral("wispen.desktop")});
}

void TestStartAtLogin::failure_is_logged_once_data() {
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("expected_lines");
    QTest::newRow("on") << true << 1;
    // Below a regular file there can be no entry, so there is none to remove.
    QTest::newRow("off") << false << 0;
}

void TestStartAtLogin::failure_is_logged_once() {
    QFETCH(bool, enabled);
    QFETCH(int, expected_lines);
    Sandbox sandbox;
    const QString blocker = sandbox.path(QStringLiteral("blocker"));
    QVERIFY(write_bytes(blocker, "a file, not a folder"));
    // The config folder is now a regular file, so no autostart folder can be made below it.
    // Switching on must fail at that point.
    qputenv("XDG_CONFIG_HOME", blocker.toUtf8());

    StdoutCapture capture(sandbox.capture_file());
    Storage::_apply_startup(Json(enabled));
    const QStringList lines = capture.lines();

    QCOMPARE(lines.size(), expected_lines);
    // The row for off expects no line at all, and first() must not be called on an empty list.
    if (expected_lines > 0) {
        QVERIFY2(lines.first().startsWith(QStringLiteral("[Storage] Autostart entry error: ")),
                 qPrintable(lines.first()));
        // The message has to name the place where writing failed, so that a user can find it.
        QVERIFY2(lines.first().contains(blocker), qPrintable(lines.first()));
        // There is no registry here to speak of.
        QVERIFY2(!lines.first().contains(QStringLiteral("registry"), Qt::CaseInsensitive),
                 qPrintable(lines.first()));
    }
    // A failed attempt must not delete or overwrite the file that stands in the way.
    QCOMPARE(read_bytes(blocker), QByteArray("a file, not a folder"));
}

void TestStartAtLogin::foreground_calls_are_reported_missing() {
    // The outcome comes back as text, as with set_start_at_login, so a system without such calls
    // answers with this sentence instead of an empty string.
    QCOMPARE(QString::fromStdString(platform::bring_to_foreground(0)),
             QStringLiteral("foreground window calls are not available on this system"));
}

// The main function made here creates a QCoreApplication without a display. running_program
// depends on it, since applicationFilePath needs an application object.
QTEST_GUILESS_MAIN(TestStartAtLogin)
#include "test_start_at_login.moc"
