/*
 * Checks where the storage puts its data folder, and how it reads, merges, writes and protects the
 * settings file there. A read lays the file's values over the defaults, and a save writes the
 * object it is given and brings the start-at-login entry in line with its "startup" value. Tests
 * change the environment or plant a file, call the storage, and then compare bytes, folder
 * entries, printed lines and the login entry. The order matters: environment variables must be set
 * before the Storage is built, and damage to the file comes after that.
 */
#include "file_helpers.h"
#include "file_size_limit.h"
#include "sandbox.h"
#include "support/file_faults.h"
#include "support/stdout_capture.h"
#include "unreadable_files.h"

#include "platform/platform.h"
#include "storage/storage.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <optional>

#include <pwd.h>
#include <unistd.h>

namespace {

// The order of keys is part of the expectation, since the text is parsed and dumped again for the
// comparison. The port and the interval are also the values other tests expect when a file does
// not set them.
const QByteArray DEFAULT_SETTINGS_TEXT = "{\n"
                                         "  \"autosave\": true,\n"
                                         "  \"startup\": false,\n"
                                         "  \"sync_path\": \"\",\n"
                                         "  \"instance_port\": 47321,\n"
                                         "  \"sync_interval\": 21,\n"
                                         "  \"last_saved\": null,\n"
                                         "  \"tray_hint_shown\": false\n"
                                         "}";

// Text makes the order of keys count and tells 21 from 21.0, which compare equal as numbers.
QByteArray layout_of(const Json& value) {
    return QByteArray::fromStdString(value.dump());
}

// Gives bare names, not paths, so callers join them with the folder before reading.
QStringList set_aside_files(const QString& folder) {
    return entries(folder).filter(QStringLiteral("settings.json.unreadable-"));
}

// With symbolic links resolved, so the entry a test makes for this program names the real file.
std::string running_program() {
    return QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath().toUtf8().toStdString();
}

// Broken content gives a discarded value and no exception, so a damaged file ends in a failed
// comparison.
Json parsed(const QByteArray& bytes) {
    return Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
}

} // namespace

class TestSettingsFile : public QObject {
    Q_OBJECT

private slots:
    void data_folder_is_made_below_appdata();
    void data_folder_falls_back_to_home_data();
    void data_folder_falls_back_to_home();
    void data_folder_without_home_is_in_the_accounts_home_data();
    void data_folder_without_home_is_in_the_accounts_home();
    void defaults_without_a_file();
    void file_values_merge_over_defaults_in_default_order();
    void null_in_the_file_stays_null();
    void save_writes_exact_bytes();
    void non_ascii_path_is_escaped_and_reads_back();
    void five_keys_saved_read_back_with_defaults();
    void unreadable_file_gives_defaults_and_is_set_aside_once_data();
    void unreadable_file_gives_defaults_and_is_set_aside_once();
    void peek_leaves_an_unreadable_file_in_place_data();
    void peek_leaves_an_unreadable_file_in_place();
    void peek_reads_what_get_reads();
    void folder_in_place_of_the_file_is_set_aside();
    void set_aside_never_replaces_an_earlier_one();
    void failed_write_logs_and_leaves_the_old_file_whole();
    void missing_data_folder_logs_and_skips_startup();
    void settings_that_are_no_object_are_not_written();
    void a_failed_read_keeps_the_settings_in_force_data();
    void a_failed_read_keeps_the_settings_in_force();
    void a_first_read_that_fails_keeps_start_at_login_data();
    void a_first_read_that_fails_keeps_start_at_login();
};

void TestSettingsFile::data_folder_is_made_below_appdata() {
    Sandbox sandbox;
    // None of these folders exists yet, so the constructor has to create the whole chain.
    const QString base = sandbox.path(QStringLiteral("deep/er/Roaming"));
    // Replaces the value for this test before the storage is built, because that is when the
    // folder is chosen.
    qputenv("APPDATA", base.toUtf8());

    const Storage storage;

    QCOMPARE(storage._dir, base + QStringLiteral("/Wispen"));
    QVERIFY(QFileInfo(storage._dir).isDir());
    // Joins the name to the folder; the file need not exist.
    QCOMPARE(storage._path(QStringLiteral("notes.json")), base + QStringLiteral("/Wispen/notes.json"));
}

void TestSettingsFile::data_folder_falls_back_to_home_data() {
    QTest::addColumn<bool>("set_but_empty");
    QTest::newRow("APPDATA unset") << false;
    QTest::newRow("APPDATA empty") << true;
}

// An empty APPDATA has to count like an unset one; taken literally, it would lead to a path
// without a base.
void TestSettingsFile::data_folder_falls_back_to_home() {
    QFETCH(bool, set_but_empty);
    Sandbox sandbox;
    const QByteArray saved_home = qgetenv("HOME");
    const QString home = sandbox.path(QStringLiteral("home"));
    // Points at a folder in the sandbox, so the fallback creates nothing in the real home.
    qputenv("HOME", home.toUtf8());
    if (set_but_empty)
        qputenv("APPDATA", QByteArray());
    else
        qunsetenv("APPDATA");

    const Storage storage;
    // Put back before the first check, because a failing QCOMPARE leaves the function at once and
    // would otherwise pass the changed HOME on to the next tests. The storage settled its folder
    // when it was built, so it no longer matters here.
    qputenv("HOME", saved_home);

    QCOMPARE(storage._dir, home + QStringLiteral("/Wispen"));
    QVERIFY(QFileInfo(storage._dir).isDir());
}

void TestSettingsFile::data_folder_without_home_is_in_the_accounts_home_data() {
    QTest::addColumn<bool>("set_but_empty");
    QTest::newRow("HOME unset") << false;
    QTest::newRow("HOME empty") << true;
}

void TestSettingsFile::data_folder_without_home_is_in_the_accounts_home() {
    QFETCH(bool, set_but_empty);
    Sandbox sandbox;
    const QByteArray saved_home = qgetenv("HOME");
    // APPDATA goes before HOME in the choice, so it must be out of the way for the last fallback
    // to be reached.
    qunsetenv("APPDATA");
    if (set_but_empty)
        qputenv("HOME", QByteArray());
    else
        qunsetenv("HOME");

    // Only the path: the account's real home is no place for a test to create anything in.
    const QString folder = data_folder_path();
    // Restored before the checks, which may leave the function early.
    qputenv("HOME", saved_home);

    // The account database is the independent source for the expected home. getpwuid gives null
    // when it has no entry, hence the check before use.
    const passwd* account = getpwuid(getuid());
    QVERIFY(account && account->pw_dir && *account->pw_dir);
    QCOMPARE(folder, QDir(QFile::decodeName(account->pw_dir)).filePath(QStringLiteral("Wispen")));
    // The path an empty home would lead to, directly below the root.
    QVERIFY(folder != QStringLiteral("/Wispen"));
}

void TestSettingsFile::defaults_without_a_file() {
    Sandbox sandbox;
    const Storage storage;
    StdoutCapture capture(sandbox.capture_file());

    const Json settings = storage.get_settings();

    QCOMPARE(capture.lines(), QStringList());
    QCOMPARE(layout_of(settings), layout_of(Json::parse(DEFAULT_SETTINGS_TEXT.toStdString())));
    // Reading must not write the defaults to disk.
    QVERIFY(!QFileInfo::exists(sandbox.data_file(Storage::SETTINGS_FILE)));
}

// The merge keeps the order of the defaults: a known key from the file changes the value in its
// place, and an unknown one follows after them.
void TestSettingsFile::file_values_merge_over_defaults_in_default_order() {
    Sandbox sandbox;
    const Storage storage;
    // Both effects in one file: "mystery" comes first here but last in the result, and 60 replaces
    // the default 21 at its usual position.
    QVERIFY(write_bytes(sandbox.data_file(Storage::SETTINGS_FILE),
                        R"({"mystery": {"a": [1, 2]}, "sync_interval": 60})"));

    Json settings = storage.get_settings();
    // Already present with null, so setting it does not move it to the end.
    settings["last_saved"] = "2026-12-16T20:15:00.000123";
    storage.save_settings(settings);

    // Nested values go two spaces deeper per level, and each element of a list gets its own line.
    const QByteArray expected = "{\n"
                                "  \"autosave\": true,\n"
                                "  \"startup\": false,\n"
                                "  \"sync_path\": \"\",\n"
                                "  \"instance_port\": 47321,\n"
                                "  \"sync_interval\": 60,\n"
                                "  \"last_saved\": \"2026-12-16T20:15:00.000123\",\n"
                                "  \"tray_hint_shown\": false,\n"
                                "  \"mystery\": {\n"
                                "    \"a\": [\n"
                                "      1,\n"
                                "      2\n"
                                "    ]\n"
                                "  }\n"
                                "}";
    QCOMPARE(read_bytes(sandbox.data_file(Storage::SETTINGS_FILE)), expected);
}

void TestSettingsFile::null_in_the_file_stays_null() {
    Sandbox sandbox;
    const Storage storage;
    QVERIFY(
        write_bytes(sandbox.data_file(Storage::SETTINGS_FILE), R"({"sync_path": null, "autosave": false})"));

    const Json settings = storage.get_settings();

    // A null in the file is a value like any other: it replaces the default "" and is not treated
    // as a missing key.
    QVERIFY(settings.at("sync_path").is_null());
    QCOMPARE(settings.at("autosave").get<bool>(), false);
    // Both keys in the file are among the seven defaults, so the merge adds none.
    QCOMPARE(settings.size(), size_t(7));
}

void TestSettingsFile::save_writes_exact_bytes() {
    Sandbox sandbox;
    const Storage storage;
    Json settings = Storage::_default_settings();
    settings["sync_path"] = "D:\\Caf\xc3\xa9 \"Wolke\"/\xf0\x9f\x98\x80\t\n\x01\x7f";
    // A real number stays one and is written as 21.0, although the default is the whole number 21.
    settings["sync_interval"] = 21.0;
    settings["last_saved"] = "2026-12-16T20:15:00";
    // An empty list and an empty object are written as [] and {} on the key's own line.
    settings["extra_list"] = Json::array();
    settings["extra_object"] = Json::object();

    storage.save_settings(settings);

    const QByteArray expected =
        "{\n"
        "  \"autosave\": true,\n"
        "  \"startup\": false,\n"
        "  \"sync_path\": \"D:\\\\Caf\\u00e9 \\\"Wolke\\\"/\\ud83d\\ude00\\t\\n\\u0001\\u007f\",\n"
        "  \"instance_port\": 47321,\n"
        "  \"sync_interval\": 21.0,\n"
        "  \"last_saved\": \"2026-12-16T20:15:00\",\n"
        "  \"tray_hint_shown\": false,\n"
        "  \"extra_list\": [],\n"
        "  \"extra_object\": {}\n"
        "}";
    QCOMPARE(read_bytes(sandbox.data_file(Storage::SETTINGS_FILE)), expected);
}

void TestSettingsFile::non_ascii_path_is_escaped_and_reads_back() {
    Sandbox sandbox;
    const Storage storage;
    Json settings = Storage::_default_settings();
    settings["sync_path"] = "/media/Notizen/r\xc3\xa9sum\xc3\xa9";

    storage.save_settings(settings);

    QVERIFY(read_bytes(sandbox.data_file(Storage::SETTINGS_FILE))
                .contains(R"("sync_path": "/media/Notizen/r\u00e9sum\u00e9")"));
    // Reading turns the escapes back into UTF-8, so the program sees the path it saved.
    QCOMPARE(storage.get_settings().at("sync_path").get<std::string>(),
             std::string("/media/Notizen/r\xc3\xa9sum\xc3\xa9"));
}

// A save writes just the keys it is given and merges nothing from the file it replaces. A caller
// that passes only some keys therefore loses the stored values of the others.
void TestSettingsFile::five_keys_saved_read_back_with_defaults() {
    Sandbox sandbox;
    const Storage storage;
    // Gives the two keys missing from the second save values that differ from their defaults, so
    // that it shows whether they survive.
    Json stamped = Storage::_default_settings();
    stamped["last_saved"] = "2026-12-16T20:15:00";
    stamped["tray_hint_shown"] = true;
    storage.save_settings(stamped);
    Json dialog = Json::object();
    dialog["autosave"] = false;
    dialog["startup"] = false;
    dialog["sync_path"] = "";
    dialog["instance_port"] = 50000;
    dialog["sync_interval"] = 60;

    storage.save_settings(dialog);

    QCOMPARE(read_bytes(sandbox.data_file(Storage::SETTINGS_FILE)), QByteArray("{\n"
                                                                               "  \"autosave\": false,\n"
                                                                               "  \"startup\": false,\n"
                                                                               "  \"sync_path\": \"\",\n"
                                                                               "  \"instance_port\": 50000,\n"
                                                                               "  \"sync_interval\": 60\n"
                                                                               "}"));
    const Json read = storage.get_settings();
    QCOMPARE(read.size(), size_t(7));
    // Back to the default null; the time saved first is gone, as is the true of tray_hint_shown.
    QVERIFY(read.at("last_saved").is_null());
    QCOMPARE(read.at("tray_hint_shown").get<bool>(), false);
}

void TestSettingsFile::unreadable_file_gives_defaults_and_is_set_aside_once_data() {
    add_unreadable_file_rows(Storage::SETTINGS_FILE);
}

void TestSettingsFile::unreadable_file_gives_defaults_and_is_set_aside_once() {
    QFETCH(QByteArray, content);
    Sandbox sandbox;
    const Storage storage;
    // The helper plants the content and makes the read itself through the function given. An
    // unreadable file is expected to give the plain defaults here, because this storage has not
    // read any good settings before.
    verify_set_aside_once(
        sandbox, Storage::SETTINGS_FILE, content, [&storage] { return storage.get_settings(); },
        Storage::_default_settings());
}

void TestSettingsFile::peek_leaves_an_unreadable_file_in_place_data() {
    add_unreadable_file_rows(Storage::SETTINGS_FILE);
}

// Peeking gives the same defaults as reading, but without any effect: no message, no renaming, no
// change to the content.
void TestSettingsFile::peek_leaves_an_unreadable_file_in_place() {
    QFETCH(QByteArray, content);
    Sandbox sandbox;
    const Storage storage;
    const QString path = sandbox.data_file(Storage::SETTINGS_FILE);
    QVERIFY(write_bytes(path, content));
    StdoutCapture capture(sandbox.capture_file());

    const Json settings = storage.peek_settings();

    QCOMPARE(capture.lines(), QStringList());
    QCOMPARE(layout_of(settings), layout_of(Storage::_default_settings()));
    QCOMPARE(read_bytes(path), content);
    QCOMPARE(entries(sandbox.data_folder()), QStringList{Storage::SETTINGS_FILE});
}

void TestSettingsFile::peek_reads_what_get_reads() {
    Sandbox sandbox;
    const Storage storage;
    QVERIFY(write_bytes(sandbox.data_file(Storage::SETTINGS_FILE),
                        R"({"mystery": true, "instance_port": 50000, "sync_path": null})"));

    // For a readable file the two functions must agree, down to the unknown key and the null.
    QCOMPARE(layout_of(storage.peek_settings()), layout_of(storage.get_settings()));
    // Rules out that both agree only because both fell back to the defaults, where the port is
    // 47321.
    QCOMPARE(storage.peek_settings().at("instance_port").get<int>(), 50000);
}

void TestSettingsFile::folder_in_place_of_the_file_is_set_aside() {
    Sandbox sandbox;
    const Storage storage;
    const QString path = sandbox.data_file(Storage::SETTINGS_FILE);
    // A folder under the file's own name cannot be opened for reading as a file.
    QVERIFY(QDir().mkpath(path));
    QVERIFY(write_bytes(path + QStringLiteral("/inside.txt"), "kept"));

    StdoutCapture capture(sandbox.capture_file());
    const Json settings = storage.get_settings();
    const QStringList lines = capture.lines();

    QCOMPARE(layout_of(settings), layout_of(Storage::_default_settings()));
    QCOMPARE(lines.size(), 1);
    const QStringList set_aside = set_aside_files(sandbox.data_folder());
    QCOMPARE(set_aside.size(), 1);
    // The folder was moved as a whole, so what lay inside is still there under the new name.
    QCOMPARE(
        read_bytes(QDir(sandbox.data_folder()).filePath(set_aside.first() + QStringLiteral("/inside.txt"))),
        QByteArray("kept"));
}

void TestSettingsFile::set_aside_never_replaces_an_earlier_one() {
    Sandbox sandbox;
    const Storage storage;
    const QString path = sandbox.data_file(Storage::SETTINGS_FILE);
    // Names for every second the read below could take, each already used by an earlier one.
    const QDateTime now = QDateTime::currentDateTime();
    QStringList earlier;
    // Ten names, from now to nine seconds ahead. The set-aside name carries the time to the
    // second, so a read within that span meets a name that is taken.
    for (int second = 0; second < 10; ++second) {
        const QString name = QStringLiteral("settings.json.unreadable-") +
                             now.addSecs(second).toString(QStringLiteral("yyyyMMdd-HHmmss"));
        // Each file contains its own name, so one that was replaced or mixed up shows in its
        // content.
        QVERIFY(write_bytes(sandbox.data_file(name), "earlier " + name.toUtf8()));
        earlier << name;
    }
    QVERIFY(write_bytes(path, "{broken"));

    StdoutCapture capture(sandbox.capture_file());
    storage.get_settings();
    const QStringList lines = capture.lines();

    for (const QString& name : earlier)
        QCOMPARE(read_bytes(sandbox.data_file(name)), "earlier " + name.toUtf8());
    QStringList added;
    for (const QString& name : set_aside_files(sandbox.data_folder())) {
        // What remains after leaving out the ten planted names is what the read added.
        if (!earlier.contains(name))
            added << name;
    }
    QCOMPARE(added.size(), 1);
    // A taken name gets a number appended: if the one ending in 120000 exists, the new file ends
    // in 120000-2.
    QVERIFY2(added.first().endsWith(QStringLiteral("-2")), qPrintable(added.first()));
    QCOMPARE(read_bytes(sandbox.data_file(added.first())), QByteArray("{broken"));
    QCOMPARE(lines.size(), 1);
    // The message has to give the name really used, number included, or the user would look in the
    // wrong file.
    QVERIFY(lines.first().contains(added.first()));
}

void TestSettingsFile::failed_write_logs_and_leaves_the_old_file_whole() {
    Sandbox sandbox;
    const Storage storage;
    const QString path = sandbox.data_file(Storage::SETTINGS_FILE);
    const QByteArray old_content = R"({"sync_interval": 60})";
    QVERIFY(write_bytes(path, old_content));
    Json settings = Storage::_default_settings();
    // Asks for start at login, so an entry would appear if the save went on after the failed
    // write.
    settings["startup"] = true;
    // 65536 characters cannot fit under the limit of 4096 bytes.
    settings["notes_to_self"] = std::string(64 * 1024, 'x');

    QStringList lines;
    {
        // Room for the diagnostic line, none for the new settings.
        const FileSizeLimit limit(4096);
        StdoutCapture capture(sandbox.capture_file());
        storage.save_settings(settings);
        lines = capture.lines();
    }

    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().startsWith(QStringLiteral("[Storage] Failed to save settings: ")),
             qPrintable(lines.first()));
    // A reason must follow the fixed beginning of the line.
    QVERIFY(lines.first().size() > QStringLiteral("[Storage] Failed to save settings: ").size());
    QCOMPARE(read_bytes(path), old_content);
    // No half-written temporary file stays beside the old settings.
    QCOMPARE(entries(sandbox.data_folder()), QStringList{Storage::SETTINGS_FILE});
    // The login entry follows the file: when the settings could not be stored, the system must not
    // be changed to match them.
    QVERIFY(!QFileInfo::exists(sandbox.autostart_entry()));
}

void TestSettingsFile::missing_data_folder_logs_and_skips_startup() {
    Sandbox sandbox;
    const Storage storage;
    QVERIFY(QDir(sandbox.data_folder()).removeRecursively());
    // A file takes the folder's name, so the save can neither write below it nor create the folder
    // again.
    QVERIFY(write_bytes(sandbox.data_folder(), "a file where the folder was"));
    Json settings = Storage::_default_settings();
    settings["startup"] = true;

    StdoutCapture capture(sandbox.capture_file());
    storage.save_settings(settings);
    const QStringList lines = capture.lines();

    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().startsWith(QStringLiteral("[Storage] Failed to save settings: ")),
             qPrintable(lines.first()));
    QVERIFY2(lines.first().contains(QStringLiteral("settings.json")), qPrintable(lines.first()));
    // The obstacle stays as it was; the save must not clear it away to make room.
    QCOMPARE(read_bytes(sandbox.data_folder()), QByteArray("a file where the folder was"));
    QVERIFY(!QFileInfo::exists(sandbox.autostart_entry()));
}

void TestSettingsFile::settings_that_are_no_object_are_not_written() {
    Sandbox sandbox;
    const Storage storage;

    StdoutCapture capture(sandbox.capture_file());
    // A null value and a list are both refused, each with a line of its own, and neither leaves a
    // file behind.
    storage.save_settings(Json());
    storage.save_settings(Json::array({1}));
    const QStringList lines = capture.lines();

    QCOMPARE(lines.size(), 2);
    QVERIFY(lines.at(0).startsWith(QStringLiteral("[Storage] Failed to save settings: ")));
    QVERIFY(!QFileInfo::exists(sandbox.data_file(Storage::SETTINGS_FILE)));
}

void TestSettingsFile::a_failed_read_keeps_the_settings_in_force_data() {
    QTest::addColumn<QString>("damage");
    // The text in each row selects the damage done in the test; whatever matches none of the named
    // kinds removes the file.
    QTest::newRow("half written by a sync tool") << QStringLiteral("half written");
    QTest::newRow("no object") << QStringLiteral("no object");
    QTest::newRow("a folder in its place") << QStringLiteral("folder");
    QTest::newRow("held open by another program") << QStringLiteral("unopenable");
    QTest::newRow("gone") << QStringLiteral("gone");
}

// A running copy whose settings file cannot be read for a moment goes on with what it read
// before: its next save writes its own settings back, with the new save time, and start at
// login stays as it was.
void TestSettingsFile::a_failed_read_keeps_the_settings_in_force() {
    QFETCH(QString, damage);
    Sandbox sandbox;
    const Storage storage;
    const QString path = sandbox.data_file(Storage::SETTINGS_FILE);
    // The accented letter makes the path go through escaping and back before it is compared.
    const QString cloud = sandbox.path(QStringLiteral("Cloud \u00e9"));
    Json before = Json::object();
    before["startup"] = true;
    before["sync_path"] = cloud.toStdString();
    before["instance_port"] = 50000;
    before["sync_interval"] = 60;
    // An unknown key, which has to survive the failed read as well.
    before["mine"] = Json::array({1, 2});
    QVERIFY(write_bytes(path, QByteArray::fromStdString(before.dump())));
    StdoutCapture capture(sandbox.capture_file());
    // The good read whose result has to serve as the fallback later. It is merged with the
    // defaults, so it also holds the keys the file left out.
    Json in_force = storage.get_settings();
    // Saving with "startup" true creates the login entry, which the rest of the test expects to
    // remain.
    QCOMPARE(storage.save_settings(in_force), QString());
    QVERIFY(QFileInfo::exists(sandbox.autostart_entry()));

    int opens = 0;
    // Optional, so that opening is refused only in the one row that wants it and can be allowed
    // again before the result is read.
    std::optional<FileFaults> faults;
    if (damage == QLatin1String("half written")) {
        // Cut off in the middle of a key, as if the rest had not arrived yet.
        QVERIFY(write_bytes(path, "{\"startup\": true, \"sync_pa"));
    } else if (damage == QLatin1String("no object")) {
        // Valid JSON, but no object, so it cannot be taken as settings.
        QVERIFY(write_bytes(path, "[]"));
    } else if (damage == QLatin1String("folder")) {
        QVERIFY(QFile::remove(path) && QDir().mkpath(path));
    } else if (damage == QLatin1String("unopenable")) {
        faults.emplace(FileFaults::refused_open(-1, opens));
    } else {
        QVERIFY(QFile::remove(path));
    }
    // Has to return the values read earlier: falling back to the defaults would give port 47321
    // instead of 50000 and turn start at login off.
    Json settings = storage.get_settings();
    settings["last_saved"] = "2026-12-16T20:15:00.000123";
    QCOMPARE(storage.save_settings(settings), QString());
    // Lifted before the file is read back, as the test's own read could be refused too.
    faults.reset();
    capture.lines();

    // The earlier settings with just the save time changed; any other difference means that
    // something was lost.
    Json expected = in_force;
    expected["last_saved"] = "2026-12-16T20:15:00.000123";
    // The path is asked of the storage, not taken from the sandbox, so the check follows the
    // settings wherever the save put them.
    const QString written = storage._current_path(Storage::SETTINGS_FILE);
    QCOMPARE(QByteArray::fromStdString(parsed(read_bytes(written)).dump()),
             QByteArray::fromStdString(expected.dump()));
    QVERIFY(QFileInfo::exists(sandbox.autostart_entry()));
}

void TestSettingsFile::a_first_read_that_fails_keeps_start_at_login_data() {
    QTest::addColumn<QString>("entry");
    // Whether the system's list counts as starting this program. An entry made for another program
    // does not, even though it lies at the same path.
    QTest::addColumn<bool>("starts");
    QTest::newRow("the entry this program wrote") << QStringLiteral("this program") << true;
    QTest::newRow("no entry") << QString() << false;
    QTest::newRow("an entry the user made for another program") << QStringLiteral("another program") << false;
}

// Nothing tells what an unreadable file said about start at login except the system's list,
// which the save must not empty because the read failed.
void TestSettingsFile::a_first_read_that_fails_keeps_start_at_login() {
    // Unlike the test before, there is no earlier good read to fall back on, so "startup" has to
    // come from the login entry itself.
    QFETCH(QString, entry);
    QFETCH(bool, starts);
    Sandbox sandbox;
    // Made in all rows, since the third one writes the entry directly and needs the folder to
    // exist.
    QVERIFY(QDir().mkpath(sandbox.config() + QStringLiteral("/autostart")));
    if (entry == QLatin1String("this program"))
        QCOMPARE(QString::fromStdString(platform::set_start_at_login(true, running_program())), QString());
    else if (!entry.isEmpty())
        QVERIFY(write_bytes(sandbox.autostart_entry(), "[Desktop Entry]\nExec=/usr/bin/another --tray\n"));
    // Taken before the storage exists, so a change made by the constructor, the read or the save
    // would show.
    const QByteArray entry_before = read_bytes(sandbox.autostart_entry());
    const Storage storage;
    // Cut off inside the word true. The storage must not guess the value from what is left.
    QVERIFY(write_bytes(sandbox.data_file(Storage::SETTINGS_FILE), "{\"startup\": tr"));

    StdoutCapture capture(sandbox.capture_file());
    Json settings = storage.get_settings();
    settings["last_saved"] = "2026-12-16T20:15:00";
    QCOMPARE(storage.save_settings(settings), QString());
    const QStringList lines = capture.lines();

    // With this program's entry present the answer is true, although the default is false.
    QCOMPARE(settings.at("startup").dump(), Json(starts).dump());
    // The default of null makes a missing key fail, since it dumps as null and not as true or
    // false.
    QCOMPARE(parsed(read_bytes(sandbox.data_file(Storage::SETTINGS_FILE))).value("startup", Json()).dump(),
             Json(starts).dump());
    // The save must neither remove this program's entry nor overwrite the one the user made for
    // another program.
    QCOMPARE(read_bytes(sandbox.autostart_entry()), entry_before);
    // The failed read accounts for the one line and the one file set aside; the save that follows
    // adds no message.
    QCOMPARE(lines.size(), 1);
    QCOMPARE(set_aside_files(sandbox.data_folder()).size(), 1);
}

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "test_settings_file.moc"
