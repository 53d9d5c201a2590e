// Notes are their owner's alone: the data folder, the backup folder and every file the storage
// writes are made readable by the owner only, whatever the umask, and a folder left readable by
// an earlier version is tightened when the program starts.
#include "file_helpers.h"
#include "sandbox.h"
#include "support/file_faults.h"
#include "support/stdout_capture.h"

#include "storage/storage.h"

#include <QRegularExpression>
#include <QTest>

#include <sys/stat.h>
#include <sys/types.h>

namespace {

// A folder needs the execute bit to be entered, hence 7 for the owner where a file has 6.
constexpr mode_t OWNER_ONLY_FOLDER = 0700;
constexpr mode_t OWNER_ONLY_FILE = 0600;

// Keeps the permission bits together with the setuid, setgid and sticky bits, and drops the file
// type that stat puts in the same field. A path that cannot be examined gives 07777, which equals
// neither expected mode, so a missing file fails the comparison.
mode_t mode_of(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 07777;
    return info.st_mode & 07777;
}

// Modes are compared as octal text so that a failure reads 755 and not 493.
QString octal(mode_t mode) {
    return QString::number(mode, 8);
}

// Sets the process's umask for as long as it lives.
class Umask {
public:
    // The system call sets the new mask and returns the old one, so one call is enough to both
    // change it and remember it.
    explicit Umask(mode_t mask) : _saved(::umask(mask)) {}
    ~Umask() { ::umask(_saved); }
    // A copy would put the old mask back a second time, possibly while another mask is meant to
    // hold.
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

private:
    mode_t _saved;
};

// The inner braces make an object and the outer call a list: one_note("a") is [{"title":"a"}].
Json one_note(const char* title) {
    return Json::array({Json{{"title", title}}});
}

// Gives the full path only if exactly one entry matches; none or several give an empty string,
// which the caller's check rejects. The start is used as a regular expression, so dots in it have
// to be escaped.
QString only_entry_named(const QString& folder, const QString& start) {
    const QStringList found = entries(folder).filter(QRegularExpression(QStringLiteral("^") + start));
    return found.size() == 1 ? QDir(folder).filePath(found.first()) : QString();
}

} // namespace

// The tests let the storage create or find a folder or file and then read the mode bits from the
// file system.
class TestPrivateFiles : public QObject {
    Q_OBJECT

private slots:
    void new_data_folder_is_the_owners_data();
    void new_data_folder_is_the_owners();
    void existing_data_folder_is_tightened_at_start();
    void every_file_written_is_the_owners_data();
    void every_file_written_is_the_owners();
};

// A folder asked for with 0777 would come out as 0755, 0775 and 0777 under these masks. None of
// them is 0700, so the storage has to set the mode itself.
void TestPrivateFiles::new_data_folder_is_the_owners_data() {
    QTest::addColumn<int>("mask");
    QTest::newRow("umask 022") << 022;
    QTest::newRow("umask 002") << 002;
    QTest::newRow("umask 000") << 0;
}

void TestPrivateFiles::new_data_folder_is_the_owners() {
    QFETCH(int, mask);
    Sandbox sandbox;
    // In force before the storage is built, because its constructor creates the folder.
    const Umask umask(static_cast<mode_t>(mask));

    const Storage storage;

    QCOMPARE(octal(mode_of(sandbox.data_folder())), octal(OWNER_ONLY_FOLDER));
}

void TestPrivateFiles::existing_data_folder_is_tightened_at_start() {
    Sandbox sandbox;
    QVERIFY(QDir().mkpath(sandbox.data_folder()));
    // Set with chmod because the mode that mkpath leaves depends on the umask of whoever runs the
    // tests.
    QVERIFY(::chmod(QFile::encodeName(sandbox.data_folder()).constData(), 0755) == 0);
    QVERIFY(write_bytes(sandbox.data_file(Storage::NOTES_FILE), R"([{"title": "older"}])"));

    // Started before the storage is built, as tightening the folder happens in the constructor and
    // must pass without a message.
    StdoutCapture capture(sandbox.capture_file());
    const Storage storage;
    const QStringList lines = capture.lines();

    QCOMPARE(octal(mode_of(sandbox.data_folder())), octal(OWNER_ONLY_FOLDER));
    QCOMPARE(lines, QStringList());
    // The note planted beforehand is still readable, so only the mode changed.
    QVERIFY(storage.load_notes() == Json::parse(R"([{"title": "older"}])"));
}

void TestPrivateFiles::every_file_written_is_the_owners_data() {
    QTest::addColumn<QString>("writer");
    QTest::addColumn<int>("mask");
    // Eight writers under two masks make sixteen rows. Each name selects a branch in the test and
    // has to be spelled the same there.
    for (const char* writer : {"notes file", "notes file that was readable by all", "settings file",
                               "removed notes", "day's backup", "kept copy", "unsaved copy", "sync copy"}) {
        QTest::addRow("%s, umask 022", writer) << QString::fromLatin1(writer) << 022;
        QTest::addRow("%s, umask 000", writer) << QString::fromLatin1(writer) << 0;
    }
}

// Each branch brings about one kind of write and records where the file should be; the checks at
// the end are shared.
void TestPrivateFiles::every_file_written_is_the_owners() {
    QFETCH(QString, writer);
    QFETCH(int, mask);
    Sandbox sandbox;
    const Umask umask(static_cast<mode_t>(mask));
    Storage storage;
    const QString notes = sandbox.data_file(Storage::NOTES_FILE);
    // Stays empty if no branch matches or no single file is found, which the first shared check
    // turns into a failure.
    QString written;
    // The folder whose mode is checked. Only the backup branch changes it; for the sync copy it
    // stays the data folder, as the target's folder is not the storage's own.
    QString folder = sandbox.data_folder();

    // A check that fails while the capture runs would report into the capture: the checks come
    // after it.
    StdoutCapture capture(sandbox.capture_file());
    if (writer == QLatin1String("notes file")) {
        QCOMPARE(storage.save_notes(one_note("a")), QString());
        written = notes;
    } else if (writer == QLatin1String("notes file that was readable by all")) {
        QVERIFY(write_bytes(notes, "[]"));
        // Others can read the old file, so a save that carried its mode over to the new one would
        // fail.
        QVERIFY(::chmod(QFile::encodeName(notes).constData(), 0644) == 0);
        QCOMPARE(storage.save_notes(one_note("a")), QString());
        written = notes;
    } else if (writer == QLatin1String("settings file")) {
        QCOMPARE(storage.save_settings(storage.get_settings()), QString());
        written = sandbox.data_file(Storage::SETTINGS_FILE);
    } else if (writer == QLatin1String("removed notes")) {
        QCOMPARE(storage.keep_removed_record(R"({"title": "gone"})"), QString());
        written = sandbox.data_file(Storage::REMOVED_FILE);
    } else if (writer == QLatin1String("day's backup")) {
        QCOMPARE(storage.save_notes(one_note("a")), QString());
        // The notes have to differ: it is the replacing of the first file that puts a backup in
        // the folder.
        QCOMPARE(storage.save_notes(one_note("b")), QString());
        folder = sandbox.data_file(Storage::BACKUP_FOLDER);
        written = only_entry_named(sandbox.data_file(Storage::BACKUP_FOLDER), QStringLiteral("notes-"));
    } else if (writer == QLatin1String("kept copy")) {
        // The 42 is no note, so loading keeps a copy of the file under a name that begins with
        // notes.json.unreadable-.
        QVERIFY(write_bytes(notes, R"([{"title": "a"}, 42])"));
        // The copy must be private even though the file it is taken from is not.
        QVERIFY(::chmod(QFile::encodeName(notes).constData(), 0644) == 0);
        storage.load_notes();
        written = only_entry_named(sandbox.data_folder(), QStringLiteral("notes\\.json\\.unreadable-"));
    } else if (writer == QLatin1String("unsaved copy")) {
        QVERIFY(write_bytes(notes, "[{broken"));
        // With renaming refused, the load cannot move the broken file aside. The save that follows
        // still succeeds, but puts the notes in a file of their own whose name begins with
        // notes.json.unsaved-.
        const FileFaults faults(FileFaults::refused_rename());
        storage.load_notes();
        QCOMPARE(storage.save_notes(one_note("a")), QString());
        written = only_entry_named(sandbox.data_folder(), QStringLiteral("notes\\.json\\.unsaved-"));
    } else if (writer == QLatin1String("sync copy")) {
        const QString cloud = sandbox.path(QStringLiteral("cloud"));
        QVERIFY(QDir().mkpath(cloud));
        written = QDir(cloud).filePath(QStringLiteral("wispen.json"));
        QCOMPARE(storage.save_notes(one_note("a"), written), QString());
    }
    capture.lines();

    // Reports the writer's name and comes before the modes, so a file that was not written is told
    // apart from one with the wrong mode.
    QVERIFY2(!written.isEmpty() && QFileInfo(written).isFile(), qPrintable(writer));
    QCOMPARE(octal(mode_of(written)), octal(OWNER_ONLY_FILE));
    QCOMPARE(octal(mode_of(folder)), octal(OWNER_ONLY_FOLDER));
}

QTEST_GUILESS_MAIN(TestPrivateFiles)
#include "test_private_files.moc"
