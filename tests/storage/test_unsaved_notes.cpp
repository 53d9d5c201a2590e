// Notes that a run could not save to notes.json: where they are kept, and how the next start
// takes them up without losing the notes file they replace or any other kept file.
#include "file_helpers.h"
#include "sandbox.h"
#include "support/environment_value.h"
#include "support/file_faults.h"
#include "support/stdout_capture.h"

#include "storage/storage.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTest>

#include <optional>

namespace {

// The text stops inside a string, so it cannot be parsed. It stands for a kept file that loading
// has to pass over.
const QByteArray BROKEN = "[{\"title\": \"half written";

Json one_note(const char* title) {
    return Json::array({Json{{"title", title}}});
}

QByteArray notes_bytes(const char* title) {
    return QByteArray::fromStdString(one_note(title).dump());
}

// The title of the one note in `records`, or a text saying what else they are.
QString title_of(const Json& records) {
    // The bracketed texts let a failed comparison show what was loaded instead of a title, and no
    // title used in these tests looks like them. The array check comes first because indexing with
    // 0 below needs a list, and the empty check because it needs a first element.
    if (!records.is_array())
        return QStringLiteral("<not an array>");
    if (records.empty())
        return QStringLiteral("<no notes>");
    return QString::fromStdString(records[0].value("title", std::string("<untitled>")));
}

// A moment an hour ago in whole seconds, so that names and modification times made from it
// compare exactly.
QDateTime base_moment() {
    // The static fixes the moment at the first call, so names and times computed later in the run
    // still agree when the clock moves on. The offsets used here reach 50 seconds at most, so
    // everything dated from it lies well in the past and a file saved during a test is newer.
    static const QDateTime base = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() - 3600);
    return base;
}

QString unsaved_file_name(int named_at_s) {
    // The offset goes into the name in whole seconds: with a base of 14:00:00, an offset of 10
    // gives a name ending in -140010.
    return QStringLiteral("notes.json.unsaved-") +
           base_moment().addSecs(named_at_s).toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

// Setting a file time needs an open file, and ReadWrite opens it without emptying it, which
// WriteOnly alone would do.
bool set_modified(const QString& path, int modified_at_ms) {
    QFile file(path);
    return file.open(QIODevice::ReadWrite) &&
           file.setFileTime(base_moment().addMSecs(modified_at_ms), QFileDevice::FileModificationTime);
}

// The bytes go first: writing them afterwards would set the modification time to now again.
bool put(const QString& path, const QByteArray& bytes, int modified_at_ms) {
    return write_bytes(path, bytes) && set_modified(path, modified_at_ms);
}

// Lists the entries whose whole name is the notes file's name, the tag and a dated stamp. The
// optional last group also admits a number after the time, as in -140010-2, so that a count of the
// files does not miss one named that way.
QStringList named(const QString& folder, const QString& tag) {
    return entries(folder).filter(
        QRegularExpression(QStringLiteral("^notes\\.json\\.%1-\\d{8}-\\d{6}(-\\d+)?$").arg(tag)));
}

// One file an earlier run kept: the second of its name, relative to the base moment, when it
// was last written, in milliseconds, and what it holds.
struct Kept {
    int named_at_s;
    // Held apart from the second in the name so that a row can make the two disagree, and in
    // milliseconds so that it can place a write inside that second.
    int modified_at_ms;
    QByteArray bytes;
};

// A private runtime folder for the test, as a desktop session gives one: owned by the user,
// open to nobody else.
QString make_runtime_folder(const Sandbox& sandbox) {
    const QString folder = sandbox.path(QStringLiteral("run"));
    QDir().mkpath(folder);
    // mkpath creates the folder with the process's default permissions, so access is narrowed to
    // the owner in a second step.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder;
}

// The data folder itself cannot be written: a plain file has taken its name.
bool break_data_folder(const Sandbox& sandbox) {
    // The folder has to go before a file can take its name, and what it held goes with it. Nothing
    // can be created below a plain file, whatever rights the user has, so this works for root too,
    // where permission bits would not.
    return QDir(sandbox.data_folder()).removeRecursively() &&
           write_bytes(sandbox.data_folder(), "not a folder");
}

// Undoes the break, but the folder comes back empty: there is no notes file in it for the next
// start to weigh against a file kept elsewhere.
bool mend_data_folder(const Sandbox& sandbox) {
    return QFile::remove(sandbox.data_folder()) && QDir().mkpath(sandbox.data_folder());
}

} // namespace

// Qt Test stores table cells by metatype, so both column types are declared before addColumn and
// QFETCH use them. The macro specialises a Qt template and therefore stands outside the unnamed
// namespace.
Q_DECLARE_METATYPE(QList<Kept>)
Q_DECLARE_METATYPE(std::optional<int>)

class TestUnsavedNotes : public QObject {
    Q_OBJECT

private slots:
    void the_newest_file_newer_than_the_notes_file_is_read_data();
    void the_newest_file_newer_than_the_notes_file_is_read();
    void other_names_are_not_read();
    void first_save_makes_it_the_notes_file();
    void a_first_save_that_fails_keeps_it();
    void a_notes_file_that_cannot_be_copied_is_left_alone();
    void unsaved_notes_go_to_the_first_place_that_takes_them_data();
    void unsaved_notes_go_to_the_first_place_that_takes_them();
    void one_run_keeps_its_unsaved_notes_in_one_file();
    void another_data_folders_unsaved_notes_are_not_read();
};

void TestUnsavedNotes::the_newest_file_newer_than_the_notes_file_is_read_data() {
    QTest::addColumn<std::optional<int>>("notes_modified_at_ms");
    QTest::addColumn<QList<Kept>>("kept");
    QTest::addColumn<QString>("read");
    // An empty optional means that the test writes no notes file at all; a value of 0 means one
    // written at the base moment.
    const std::optional<int> no_notes_file;
    QTest::newRow("no notes file: the newer of two")
        << no_notes_file << QList<Kept>{{10, 10000, notes_bytes("first")}, {20, 20000, notes_bytes("second")}}
        << "second";
    QTest::newRow("an older notes file")
        << std::optional<int>(0) << QList<Kept>{{10, 10000, notes_bytes("kept")}} << "kept";
    QTest::newRow("notes file written after it")
        << std::optional<int>(30000) << QList<Kept>{{10, 10000, notes_bytes("kept")}} << "notes file";
    // The modification time alone is not enough: 40 s is after the notes file's 30 s, but the name
    // says 10 s, so the notes file is read.
    QTest::newRow("named before the notes file, touched after it")
        << std::optional<int>(30000) << QList<Kept>{{10, 40000, notes_bytes("touched")}} << "notes file";
    // The reverse case: the name says 40 s, but the content was last written at 20 s, before the
    // notes file's 30 s. A kept file has to be newer by both measures.
    QTest::newRow("named after the notes file, modified before it")
        << std::optional<int>(30000) << QList<Kept>{{40, 20000, notes_bytes("copied")}} << "notes file";
    // A name holds whole seconds only. The notes file dates from 10.2 s and the name says 10,
    // which taken exactly would be earlier; the same second must still count, and the modification
    // times, 10.7 s against 10.2 s, settle it.
    QTest::newRow("named in the second the notes file was written, written after it")
        << std::optional<int>(10200) << QList<Kept>{{10, 10700, notes_bytes("same second")}} << "same second";
    // Among files that qualify, the modification time decides and not the name: 50 s beats 30 s
    // although the names run the other way.
    QTest::newRow("the newest by modification time")
        << std::optional<int>(0)
        << QList<Kept>{{10, 50000, notes_bytes("late")}, {20, 30000, notes_bytes("early")}} << "late";
    // From newest to oldest, {} at 30 s parses but is no list, the text at 20 s does not parse,
    // and the file at 10 s is the first that gives notes.
    QTest::newRow("the newest cannot be read: the next one")
        << std::optional<int>(0)
        << QList<Kept>{{10, 10000, notes_bytes("readable")}, {20, 20000, BROKEN}, {30, 30000, "{}"}}
        << "readable";
}

void TestUnsavedNotes::the_newest_file_newer_than_the_notes_file_is_read() {
    QFETCH(std::optional<int>, notes_modified_at_ms);
    QFETCH(QList<Kept>, kept);
    QFETCH(QString, read);
    Sandbox sandbox;
    QVERIFY(QDir().mkpath(sandbox.data_folder()));
    const QString notes_path = sandbox.data_file(Storage::NOTES_FILE);
    if (notes_modified_at_ms)
        QVERIFY(put(notes_path, notes_bytes("notes file"), *notes_modified_at_ms));
    for (const Kept& file : kept)
        QVERIFY(put(sandbox.data_file(unsaved_file_name(file.named_at_s)), file.bytes, file.modified_at_ms));

    // The capture starts before the storage is constructed, so a line printed during construction
    // would be caught as well.
    StdoutCapture capture(sandbox.capture_file());
    const Storage storage;
    const Json notes = storage.load_notes();
    const QStringList lines = capture.lines();

    QCOMPARE(title_of(notes), read);
    // Reading moves, changes and removes nothing.
    for (const Kept& file : kept)
        QCOMPARE(read_bytes(sandbox.data_file(unsaved_file_name(file.named_at_s))), file.bytes);
    if (notes_modified_at_ms)
        QCOMPARE(read_bytes(notes_path), notes_bytes("notes file"));
    const QList<KeptFile> told = storage.take_kept_files();
    // When the notes file itself is read there is nothing to tell the user: no line is printed and
    // no record is handed out, even though a kept file lies beside it.
    if (read == QLatin1String("notes file")) {
        QCOMPARE(lines, QStringList());
        QVERIFY(told.isEmpty());
        return;
    }
    QCOMPARE(told.size(), 1);
    // A row gives the title to expect, not the file name, so the reported path is checked through
    // what the file holds. In these rows each title belongs to one file.
    QCOMPARE(read_bytes(told.first().started_from), notes_bytes(qPrintable(read)));
    const QStringList started = lines.filter(QStringLiteral("[Storage] Started from "));
    QCOMPARE(started.size(), 1);
    QVERIFY2(started.first().contains(told.first().started_from), qPrintable(started.first()));
}

void TestUnsavedNotes::other_names_are_not_read() {
    Sandbox sandbox;
    QVERIFY(QDir().mkpath(sandbox.data_folder()));
    const QString stamp = base_moment().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // Each name misses the accepted form in one way: no time, a time that is not digits, text
    // after a complete name, another file, another tag, another case. There is no notes file, so
    // if one of them were read its title would show up in place of no notes.
    const QStringList others{
        QStringLiteral("notes.json.unsaved-"),
        QStringLiteral("notes.json.unsaved-yesterday"),
        QStringLiteral("notes.json.unsaved-") + stamp + QStringLiteral(".unreadable-") + stamp,
        QStringLiteral("settings.json.unsaved-") + stamp,
        QStringLiteral("notes.json.unreadable-") + stamp,
        QStringLiteral("Notes.json.unsaved-") + stamp,
    };
    for (const QString& name : others)
        QVERIFY(write_bytes(sandbox.data_file(name), notes_bytes("not for loading")));
    // This name has the right form, with a number at the end, but belongs to a folder, so matching
    // by name alone would pick it.
    QVERIFY(QDir().mkpath(
        sandbox.data_file(QStringLiteral("notes.json.unsaved-") + stamp + QStringLiteral("-2"))));

    const Storage storage;
    const Json notes = storage.load_notes();

    QCOMPARE(title_of(notes), QStringLiteral("<no notes>"));
    QVERIFY(storage.take_kept_files().isEmpty());
}

void TestUnsavedNotes::first_save_makes_it_the_notes_file() {
    Sandbox sandbox;
    QVERIFY(QDir().mkpath(sandbox.data_folder()));
    const QString notes_path = sandbox.data_file(Storage::NOTES_FILE);
    const QString passed_over = sandbox.data_file(unsaved_file_name(10));
    const QString newest = sandbox.data_file(unsaved_file_name(20));
    // The times 0, 10 and 20 s give each file its own part: the one to be replaced, the one passed
    // over and the one to start from.
    QVERIFY(put(notes_path, notes_bytes("older"), 0));
    QVERIFY(put(passed_over, notes_bytes("passed over"), 10000));
    QVERIFY(put(newest, notes_bytes("newest"), 20000));

    StdoutCapture capture(sandbox.capture_file());
    const Storage first_start;
    QCOMPARE(title_of(first_start.load_notes()), QStringLiteral("newest"));
    // The load has to come first, because it picks the file that this save then turns into the
    // notes file. An empty return value means that the save succeeded.
    QCOMPARE(first_start.save_notes(one_note("newest, edited")), QString());
    const QStringList lines = capture.lines();

    QCOMPARE(title_of(Json::parse(read_bytes(notes_path).toStdString())), QStringLiteral("newest, edited"));
    // The file started from may go once the notes file holds its notes; the one passed over was
    // never taken up, so it stays, and the replaced notes file lives on as a dated copy.
    QVERIFY(!QFile::exists(newest));
    QCOMPARE(read_bytes(passed_over), notes_bytes("passed over"));
    const QStringList before = named(sandbox.data_folder(), QStringLiteral("before"));
    QCOMPARE(before.size(), 1);
    QCOMPARE(read_bytes(sandbox.data_file(before.first())), notes_bytes("older"));
    QVERIFY2(!lines.filter(QStringLiteral("now holds the notes of ") + newest).isEmpty(),
             qPrintable(lines.join('\n')));
    // Taken after the save, the one record tells both halves: what the run started from and where
    // the older notes file was copied. writes_to is empty because the save went to the notes file
    // itself.
    const QList<KeptFile> told = first_start.take_kept_files();
    QCOMPARE(told.size(), 1);
    QCOMPARE(told.first().started_from, newest);
    QCOMPARE(told.first().kept_as, sandbox.data_file(before.first()));
    QCOMPARE(told.first().writes_to, QString());

    // The next start reads the notes file: what it passed over is older now.
    const Storage second_start;
    // The save stamped the notes file with the present time, about an hour after the 10 s of the
    // file passed over, so that file no longer qualifies.
    QCOMPARE(title_of(second_start.load_notes()), QStringLiteral("newest, edited"));
    QCOMPARE(read_bytes(passed_over), notes_bytes("passed over"));
}

void TestUnsavedNotes::a_first_save_that_fails_keeps_it() {
    Sandbox sandbox;
    QVERIFY(QDir().mkpath(sandbox.data_folder()));
    const QString notes_path = sandbox.data_file(Storage::NOTES_FILE);
    const QString kept = sandbox.data_file(unsaved_file_name(10));
    QVERIFY(put(kept, notes_bytes("kept"), 10000));

    StdoutCapture capture(sandbox.capture_file());
    const Storage storage;
    QCOMPARE(title_of(storage.load_notes()), QStringLiteral("kept"));
    // A folder in the notes file's place makes the save fail. It is created only after the load,
    // which therefore still sees a data folder without a notes file.
    QVERIFY(QDir().mkpath(notes_path));
    const QString failure = storage.save_notes(one_note("kept, edited"));
    capture.lines();

    QVERIFY(!failure.isEmpty());
    QCOMPARE(read_bytes(kept), notes_bytes("kept"));
}

// The notes file that the earlier run's notes replace is copied first; a copy that fails
// leaves it as it is, and this run saves beside it.
void TestUnsavedNotes::a_notes_file_that_cannot_be_copied_is_left_alone() {
    Sandbox sandbox;
    QVERIFY(QDir().mkpath(sandbox.data_folder()));
    const QString notes_path = sandbox.data_file(Storage::NOTES_FILE);
    const QString kept = sandbox.data_file(unsaved_file_name(10));
    QVERIFY(put(notes_path, notes_bytes("older"), 0));
    QVERIFY(put(kept, notes_bytes("kept"), 10000));
    // Only copying is replaced, so reading and writing still work and the failed copy is the one
    // obstacle. The fault lasts until the end of the test and so covers both the load and the
    // save.
    const FileFaults faults(FileFaults::failed_copy());

    StdoutCapture capture(sandbox.capture_file());
    const Storage storage;
    QCOMPARE(title_of(storage.load_notes()), QStringLiteral("kept"));
    // The save still reports success: the notes were stored, though in another file.
    QCOMPARE(storage.save_notes(one_note("kept, edited")), QString());
    capture.lines();

    QCOMPARE(read_bytes(notes_path), notes_bytes("older"));
    QCOMPARE(read_bytes(kept), notes_bytes("kept"));
    const QList<KeptFile> told = storage.take_kept_files();
    QCOMPARE(told.size(), 1);
    QVERIFY(told.first().kept_as.isEmpty());
    QVERIFY(!told.first().writes_to.isEmpty());
    // The run's own file is a third one. Writing into the kept file would destroy the earlier
    // run's notes, which have to survive as long as the notes file has not taken them over.
    QVERIFY(told.first().writes_to != kept);
    QCOMPARE(title_of(Json::parse(read_bytes(told.first().writes_to).toStdString())),
             QStringLiteral("kept, edited"));
}

void TestUnsavedNotes::unsaved_notes_go_to_the_first_place_that_takes_them_data() {
    QTest::addColumn<bool>("data_folder_broken");
    QTest::addColumn<bool>("runtime_folder");
    QTest::addColumn<bool>("temporary_folder");
    QTest::addColumn<QString>("kept_in");
    // All three places are usable here, so this row shows that the data folder comes first; each
    // later row takes away the place before. kept_in names the folder expected, and an empty text
    // means that none takes the notes.
    QTest::newRow("beside the notes file") << false << true << true << "data";
    QTest::newRow("the data folder refuses: the runtime folder") << true << true << true << "run";
    QTest::newRow("no runtime folder: the temporary folder") << true << false << true << "tmp";
    QTest::newRow("nowhere") << true << false << false << "";
}

void TestUnsavedNotes::unsaved_notes_go_to_the_first_place_that_takes_them() {
    QFETCH(bool, data_folder_broken);
    QFETCH(bool, runtime_folder);
    QFETCH(bool, temporary_folder);
    QFETCH(QString, kept_in);
    Sandbox sandbox;
    // The empty QByteArray is null, which makes EnvironmentValue unset the variable instead of
    // setting it to an empty text.
    const EnvironmentValue runtime("XDG_RUNTIME_DIR",
                                   runtime_folder ? make_runtime_folder(sandbox).toUtf8() : QByteArray());
    // For a missing temporary folder a plain file takes its name and TMPDIR still points there.
    // With TMPDIR unset, Qt would fall back to the system's temporary folder and the notes would
    // find a place after all.
    QVERIFY(temporary_folder ? QDir().mkpath(sandbox.path(QStringLiteral("tmp")))
                             : write_bytes(sandbox.path(QStringLiteral("tmp")), "not a folder"));
    const EnvironmentValue temporary("TMPDIR", sandbox.path(QStringLiteral("tmp")).toUtf8());
    const QByteArray bytes = notes_bytes("Zahnarzt 15:30 ✓");

    StdoutCapture capture(sandbox.capture_file());
    QString path;
    {
        const Storage storage;
        storage.load_notes();
        // The folder breaks only after the load, as when a disk fails during a run. The inner
        // scope ends this storage before the next start is played through.
        if (data_folder_broken)
            QVERIFY(break_data_folder(sandbox));
        path = storage.keep_unsaved_notes(bytes);
    }
    const QStringList lines = capture.lines();

    if (kept_in.isEmpty()) {
        QCOMPARE(path, QString());
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().startsWith(QStringLiteral("[Storage] Could not keep the notes that ")),
                 qPrintable(lines.first()));
        return;
    }
    const QString folder = kept_in == QLatin1String("data") ? sandbox.data_folder() : sandbox.path(kept_in);
    // The slash keeps a sibling whose name merely begins with the folder's name from passing.
    QVERIFY2(path.startsWith(folder + QLatin1Char('/')), qPrintable(path));
    QVERIFY2(
        QRegularExpression(QStringLiteral("/notes\\.json\\.unsaved-\\d{8}-\\d{6}$")).match(path).hasMatch(),
        qPrintable(path));
    QCOMPARE(read_bytes(path), bytes);
    // Notes are private, and a temporary folder may be shared with other users, so neither the
    // group nor others may read the file.
    QCOMPARE(QFile::permissions(path) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    QCOMPARE(lines, QStringList{QStringLiteral("[Storage] Kept the notes that %1 could not take as %2")
                                    .arg(sandbox.data_file(Storage::NOTES_FILE), path)});

    // The next start, with the folder put right, begins with these notes.
    if (data_folder_broken)
        QVERIFY(mend_data_folder(sandbox));
    StdoutCapture next_capture(sandbox.capture_file());
    const Storage next_start;
    QCOMPARE(title_of(next_start.load_notes()), QStringLiteral("Zahnarzt 15:30 ✓"));
    // Loading alone leaves the kept file where it is; this save puts its notes into the notes
    // file, after which the kept one is gone, also when it lay outside the data folder.
    QCOMPARE(next_start.save_notes(one_note("Zahnarzt 15:30 ✓")), QString());
    next_capture.lines();
    QVERIFY(!QFile::exists(path));
}

// Quit asked, the user kept the program running, and quit again: one file, holding the last.
void TestUnsavedNotes::one_run_keeps_its_unsaved_notes_in_one_file() {
    Sandbox sandbox;
    StdoutCapture capture(sandbox.capture_file());
    const Storage storage;
    const QString first = storage.keep_unsaved_notes(notes_bytes("first"));
    const QString second = storage.keep_unsaved_notes(notes_bytes("second"));
    capture.lines();

    QVERIFY(!first.isEmpty());
    // Both calls go to the same storage object, which has to reuse its file: the path stays the
    // same, the later bytes replace the earlier ones, and no second dated file appears.
    QCOMPARE(second, first);
    QCOMPARE(read_bytes(first), notes_bytes("second"));
    QCOMPARE(named(sandbox.data_folder(), QStringLiteral("unsaved")).size(), 1);
}

// The runtime and temporary folders serve every data folder of the user.
void TestUnsavedNotes::another_data_folders_unsaved_notes_are_not_read() {
    Sandbox other;
    const EnvironmentValue runtime("XDG_RUNTIME_DIR", make_runtime_folder(other).toUtf8());
    QString kept;
    {
        StdoutCapture capture(other.capture_file());
        const Storage storage;
        QVERIFY(break_data_folder(other));
        kept = storage.keep_unsaved_notes(notes_bytes("the other folder's"));
        capture.lines();
    }
    // Makes sure that the file really went to the shared runtime folder; otherwise finding no
    // notes below would prove nothing.
    QVERIFY(kept.startsWith(other.path(QStringLiteral("run/"))));

    const Sandbox sandbox;
    const Storage storage;
    // The first storage's file is neither read as this folder's notes nor altered, so its own data
    // folder can still claim it.
    QCOMPARE(title_of(storage.load_notes()), QStringLiteral("<no notes>"));
    QCOMPARE(read_bytes(kept), notes_bytes("the other folder's"));
}

QTEST_GUILESS_MAIN(TestUnsavedNotes)
#include "test_unsaved_notes.moc"
