// The data folder on a tiny file system that fills up, and a sync folder that is read-only:
// each failed save says so in one diagnostic line, the previous files stay whole, no
// temporary file is left behind, and the next save after space returns writes everything.
// Needs the right to mount (root); reported as skipped otherwise, and failed when CI is set.

#include "storage/file_helpers.h"
#include "support/skip.h"
#include "support/stdout_capture.h"

#include "storage/storage.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

namespace {

// Given at the first mount and again at each remount, so the size stays the same throughout. It
// leaves room for the largest save here, 40 notes of 2000 characters or about 80 KB, once the
// filler is gone.
constexpr char TINY_SIZE[] = "size=256k";

// The ids and titles depend only on the index, so two sets differ by count and by `fill`. Giving
// the old and the new set different letters lets a comparison tell which save is on disk.
Json notes_of(int count, std::size_t content_size, char fill) {
    Json records = Json::array();
    for (int i = 0; i < count; ++i)
        records.push_back(Json::object({{"id", "note-" + std::to_string(i)},
                                        {"title", "Note " + std::to_string(i)},
                                        {"content", std::string(content_size, fill)}}));
    return records;
}

// Fills the file system holding `folder` to its last byte.
void fill_up(const QString& folder) {
    QFile filler(QDir(folder).filePath(QStringLiteral("filler")));
    QVERIFY(filler.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'f');
    // QFile buffers what it is given, so a write can succeed with no space left. The flush after
    // each block is what brings the error out and ends the loop.
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    // Less than a block may still be free after the loop above, so single bytes take up the rest.
    // The file stays behind when `filler` closes and holds the space until a test removes it.
    const QByteArray byte(1, 'f');
    while (filler.write(byte) == 1 && filler.flush()) {
    }
}

// A tmpfs mounted over a fresh folder for the life of the test.
class TinyDisk {
public:
    TinyDisk() {
        if (!_dir.isValid())
            return;
        _mounted = ::mount("tmpfs", QFile::encodeName(_dir.path()).constData(), "tmpfs", 0, TINY_SIZE) == 0;
        // errno is read straight after the failed mount, before another call can overwrite it. If
        // the folder itself could not be made, the reason stays empty and mounted() is still
        // false.
        if (!_mounted)
            _why = QString::fromLocal8Bit(std::strerror(errno));
    }
    ~TinyDisk() {
        // This body runs before the members are destroyed, so the file system is gone from the
        // folder by the time QTemporaryDir removes it. MNT_DETACH lets the unmount go through even
        // while something still has a file open there.
        if (_mounted)
            ::umount2(QFile::encodeName(_dir.path()).constData(), MNT_DETACH);
    }
    bool mounted() const { return _mounted; }
    QString why() const { return _why; }
    QString path() const { return _dir.path(); }
    bool make_read_only() {
        // MS_REMOUNT changes the flags of the existing mount and leaves its files in place, so the
        // copy saved earlier can still be read and compared.
        return ::mount("tmpfs", QFile::encodeName(_dir.path()).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY,
                       TINY_SIZE) == 0;
    }
    bool make_writable() {
        // Leaving out MS_RDONLY is what makes the mount writable again.
        return ::mount("tmpfs", QFile::encodeName(_dir.path()).constData(), "tmpfs", MS_REMOUNT, TINY_SIZE) ==
               0;
    }

private:
    QTemporaryDir _dir;
    bool _mounted = false;
    QString _why;
};

// Has to come before any use of the disk's path. Without the mount that path is an ordinary
// temporary folder, and fill_up would go on until the machine's own disk is full.
#define NEED_MOUNT(disk)                                                                                     \
    if (!(disk).mounted())                                                                                   \
        WISPEN_SKIP(QStringLiteral("cannot mount a tmpfs here (%1); run as root to test full "               \
                                   "and read-only disks")                                                    \
                        .arg((disk).why()));

} // namespace

class TestFullDisk : public QObject {
    Q_OBJECT

private slots:
    void full_disk_keeps_the_previous_notes_then_saves_everything();
    void full_disk_keeps_the_previous_settings();
    void read_only_sync_folder_keeps_the_previous_copy();
};

void TestFullDisk::full_disk_keeps_the_previous_notes_then_saves_everything() {
    TinyDisk disk;
    NEED_MOUNT(disk);
    // Set before the Storage is made, so that the folder it works in lies on the tiny disk and
    // fill_up takes the space the saves need.
    qputenv("APPDATA", disk.path().toUtf8());
    const Storage storage;
    const Json before = notes_of(20, 1000, 'a');
    storage.save_notes(before);
    const QByteArray previous = read_bytes(storage._path(Storage::NOTES_FILE));
    fill_up(storage._dir);

    // The captured output goes to a folder of its own, since the tiny disk has no byte left to
    // hold it.
    QTemporaryDir capture_dir;
    StdoutCapture capture(capture_dir.filePath(QStringLiteral("out.txt")));
    const Json after = notes_of(40, 2000, 'b');
    storage.save_notes(after);
    // A second save on the full disk shows that the first failure changes nothing for the next:
    // both steps are tried and reported again, which makes 2 x 2 = 4 lines.
    storage.save_notes(after);
    const QStringList lines = capture.lines();

    // Each save tries the day's backup first, then the notes file; both say why they failed.
    QCOMPARE(lines.size(), 4);
    for (int index = 0; index < lines.size(); ++index) {
        const QString& line = lines.at(index);
        const QString start = index % 2 == 0 ? QStringLiteral("[Storage] Could not keep the day's backup: ")
                                             : QStringLiteral("[Storage] Failed to save notes: ");
        QVERIFY2(line.startsWith(start) && line.contains(QStringLiteral("No space left on device")),
                 qPrintable(line));
    }
    QCOMPARE(read_bytes(storage._path(Storage::NOTES_FILE)), previous);
    // The exact listing rules out a leftover temporary file as well as a partly written backup.
    QCOMPARE(entries(storage._dir), QStringList({QStringLiteral("filler"), Storage::NOTES_FILE}));

    QVERIFY(QFile::remove(QDir(storage._dir).filePath(QStringLiteral("filler"))));
    storage.save_notes(after);
    QVERIFY(storage.load_notes() == after);
}

void TestFullDisk::full_disk_keeps_the_previous_settings() {
    TinyDisk disk;
    NEED_MOUNT(disk);
    qputenv("APPDATA", disk.path().toUtf8());
    QTemporaryDir config;
    // Keeps whatever follows XDG_CONFIG_HOME away from the configuration of the user running the
    // test.
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    const Storage storage;
    Json settings = Storage::_default_settings();
    settings["sync_interval"] = 60;
    storage.save_settings(settings);
    const QByteArray previous = read_bytes(storage._path(Storage::SETTINGS_FILE));
    fill_up(storage._dir);

    QTemporaryDir capture_dir;
    StdoutCapture capture(capture_dir.filePath(QStringLiteral("out.txt")));
    settings["last_saved"] = "2024-03-01T10:00:00";
    // Together with the new last_saved this makes the new settings clearly different from the old,
    // so even a partial replacement would show in the byte comparison below.
    settings["sync_path"] = std::string(2000, 'p');
    storage.save_settings(settings);
    const QStringList lines = capture.lines();

    // A settings save reports a single failure. There is no backup line here, unlike in the notes
    // test.
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().startsWith(QStringLiteral("[Storage] Failed to save settings: ")),
             qPrintable(lines.first()));
    QCOMPARE(read_bytes(storage._path(Storage::SETTINGS_FILE)), previous);

    QVERIFY(QFile::remove(QDir(storage._dir).filePath(QStringLiteral("filler"))));
    storage.save_settings(settings);
    QVERIFY(storage.get_settings() == settings);
}

// Only the sync folder is on the tiny disk; the app data is in an ordinary folder. A save to the
// copy can therefore fail while a save to the main notes file works.
void TestFullDisk::read_only_sync_folder_keeps_the_previous_copy() {
    TinyDisk sync;
    NEED_MOUNT(sync);
    QTemporaryDir app_data;
    qputenv("APPDATA", app_data.path().toUtf8());
    const Storage storage;
    const QString copy = QDir(sync.path()).filePath(QStringLiteral("wispen.json"));
    const Json before = notes_of(3, 10, 'a');
    storage.save_notes(before, copy);
    QVERIFY(sync.make_read_only());

    QTemporaryDir capture_dir;
    StdoutCapture capture(capture_dir.filePath(QStringLiteral("out.txt")));
    const Json after = notes_of(5, 10, 'b');
    storage.save_notes(after, copy);
    storage.save_notes(after);
    const QStringList lines = capture.lines();

    // Two saves give one line: the copy fails without a backup line before it, and the save to the
    // main file succeeds silently.
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().startsWith(QStringLiteral("[Storage] Failed to save notes: ")),
             qPrintable(lines.first()));
    QVERIFY(storage.load_notes() == after);
    QCOMPARE(entries(sync.path()), QStringList({QStringLiteral("wispen.json")}));
    // The copy is parsed straight from its bytes, because load_notes reads the main file, which
    // already holds the new notes.
    QVERIFY(Json::parse(read_bytes(copy).toStdString()) == before);

    QVERIFY(sync.make_writable());
    storage.save_notes(after, copy);
    QVERIFY(Json::parse(read_bytes(copy).toStdString()) == after);
}

WISPEN_TEST_GUILESS_MAIN(TestFullDisk)
#include "test_full_disk.moc"
