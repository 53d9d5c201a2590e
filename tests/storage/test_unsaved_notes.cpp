// Notes that a run could not save to notes.json: where they are kept with what that run last
// agreed on with notes.json, how the next start finds every one of them whatever its name or
// age, and that each goes only once notes.json holds its notes.
#include "file_helpers.h"
#include "sandbox.h"
#include "support/environment_value.h"
#include "support/file_faults.h"
#include "support/file_modes.h"
#include "support/session_folders.h"
#include "support/stdout_capture.h"

#include "storage/storage.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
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
    void every_kept_file_is_found_whatever_its_name_and_age_data();
    void every_kept_file_is_found_whatever_its_name_and_age();
    void other_names_are_not_read();
    void kept_notes_carry_the_notes_file_as_the_run_last_agreed_on_it();
    void merged_files_go_once_the_notes_file_holds_their_notes();
    void a_save_that_fails_keeps_them();
    void a_notes_file_changed_by_someone_else_is_read_before_the_next_save();
    void unsaved_notes_go_to_the_first_place_that_takes_them_data();
    void unsaved_notes_go_to_the_first_place_that_takes_them();
    void notes_kept_where_they_may_go_move_where_they_last();
    void kept_notes_are_the_users_alone();
    void one_run_keeps_its_unsaved_notes_in_one_file();
    void another_data_folders_unsaved_notes_are_not_read_data();
    void another_data_folders_unsaved_notes_are_not_read();
};

QStringList titles_of(const QList<UnsavedNotes>& found) {
    QStringList titles;
    for (const UnsavedNotes& unsaved : found)
        titles << title_of(unsaved.records);
    return titles;
}

void TestUnsavedNotes::every_kept_file_is_found_whatever_its_name_and_age_data() {
    QTest::addColumn<std::optional<int>>("notes_modified_at_ms");
    QTest::addColumn<QList<Kept>>("kept");
    QTest::addColumn<QStringList>("found");
    const std::optional<int> no_notes_file;
    QTest::newRow("no notes file: both")
        << no_notes_file << QList<Kept>{{10, 10000, notes_bytes("first")}, {20, 20000, notes_bytes("second")}}
        << QStringList{"first", "second"};
    QTest::newRow("named and written before the notes file")
        << std::optional<int>(30000) << QList<Kept>{{10, 10000, notes_bytes("kept")}} << QStringList{"kept"};
    // The clock went back, or the hour repeated when daylight saving ended.
    QTest::newRow("named after the notes file, modified before it")
        << std::optional<int>(30000) << QList<Kept>{{40, 20000, notes_bytes("copied")}}
        << QStringList{"copied"};
    QTest::newRow("one that cannot be read is left out, the others found")
        << std::optional<int>(0)
        << QList<Kept>{{10, 10000, notes_bytes("readable")}, {20, 20000, BROKEN}, {30, 30000, "{}"}}
        << QStringList{"readable"};
}

void TestUnsavedNotes::every_kept_file_is_found_whatever_its_name_and_age() {
    QFETCH(std::optional<int>, notes_modified_at_ms);
    QFETCH(QList<Kept>, kept);
    QFETCH(QStringList, found);
    Sandbox sandbox;
    QVERIFY(QDir().mkpath(sandbox.data_folder()));
    const QString notes_path = sandbox.data_file(Storage::NOTES_FILE);
    if (notes_modified_at_ms)
        QVERIFY(put(notes_path, notes_bytes("notes file"), *notes_modified_at_ms));
    for (const Kept& file : kept)
        QVERIFY(put(sandbox.data_file(unsaved_file_name(file.named_at_s)), file.bytes, file.modified_at_ms));

    StdoutCapture capture(sandbox.capture_file());
    const Storage storage;
    const Json notes = storage.load_notes();
    const QList<UnsavedNotes> unsaved = storage.unsaved_notes();
    const QStringList lines = capture.lines();

    QCOMPARE(title_of(notes),
             notes_modified_at_ms ? QStringLiteral("notes file") : QStringLiteral("<no notes>"));
    QCOMPARE(titles_of(unsaved), found);
    // Reading moves, changes and removes nothing.
    for (const Kept& file : kept)
        QCOMPARE(read_bytes(sandbox.data_file(unsaved_file_name(file.named_at_s))), file.bytes);
    QCOMPARE(lines.filter(QStringLiteral("; left it as it is")).size(), kept.size() - found.size());
}

void TestUnsavedNotes::other_names_are_not_read() {
    Sandbox sandbox;
    QVERIFY(QDir().mkpath(sandbox.data_folder()));
    const QString stamp = base_moment().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QStringList others{
        QStringLiteral("notes.json.unsaved-") + stamp + QStringLiteral(".unreadable-") + stamp,
        QStringLiteral("notes.json.unsaved-") + stamp + QStringLiteral(".base"),
        QStringLiteral("settings.json.unsaved-") + stamp,
        QStringLiteral("notes.json.unreadable-") + stamp,
        QStringLiteral("Notes.json.unsaved-") + stamp,
    };
    for (const QString& name : others)
        QVERIFY(write_bytes(sandbox.data_file(name), notes_bytes("not for loading")));
    QVERIFY(QDir().mkpath(
        sandbox.data_file(QStringLiteral("notes.json.unsaved-") + stamp + QStringLiteral("-2"))));

    const Storage storage;
    QCOMPARE(title_of(storage.load_notes()), QStringLiteral("<no notes>"));
    QCOMPARE(titles_of(storage.unsaved_notes()), QStringList());
    QVERIFY(storage.take_kept_files().isEmpty());
}

// The base is the notes file as the run that kept the notes last read or wrote it: the next
// start can tell a note that run removed from one it never saw.
void TestUnsavedNotes::kept_notes_carry_the_notes_file_as_the_run_last_agreed_on_it() {
    Sandbox sandbox;
    QVERIFY(QDir().mkpath(sandbox.data_folder()));
    QVERIFY(write_bytes(sandbox.data_file(Storage::NOTES_FILE), notes_bytes("as read")));
    StdoutCapture capture(sandbox.capture_file());
    QString kept;
    {
        const Storage run;
        run.load_notes();
        QCOMPARE(run.save_notes(one_note("as saved")), QString());
        kept = run.keep_unsaved_notes(notes_bytes("not saved")).path;
    }
    {
        const Storage run_that_read_nothing;
        QVERIFY(QFile::remove(sandbox.data_file(Storage::NOTES_FILE)));
        run_that_read_nothing.load_notes();
        QVERIFY(write_bytes(kept, notes_bytes("older")));
    }
    capture.lines();

    const Storage next_start;
    const QList<UnsavedNotes> found = next_start.unsaved_notes();
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first().path, kept);
    QCOMPARE(title_of(found.first().records), QStringLiteral("older"));
    QVERIFY(found.first().base);
    QCOMPARE(title_of(*found.first().base), QStringLiteral("as saved"));
}

void TestUnsavedNotes::merged_files_go_once_the_notes_file_holds_their_notes() {
    Sandbox sandbox;
    QVERIFY(QDir().mkpath(sandbox.data_folder()));
    const QString notes_path = sandbox.data_file(Storage::NOTES_FILE);
    const QString first = sandbox.data_file(unsaved_file_name(10));
    const QString second = sandbox.data_file(unsaved_file_name(20));
    QVERIFY(put(notes_path, notes_bytes("notes file"), 0));
    QVERIFY(put(first, notes_bytes("first"), 10000));
    QVERIFY(put(first + QStringLiteral(".base"), notes_bytes("its base"), 10000));
    QVERIFY(put(second, notes_bytes("second"), 20000));

    StdoutCapture capture(sandbox.capture_file());
    const Storage storage;
    storage.load_notes();
    storage.remove_once_saved({first, second});
    QVERIFY(QFile::exists(first) && QFile::exists(second));
    QCOMPARE(storage.save_notes(one_note("merged")), QString());
    const QStringList lines = capture.lines();

    QVERIFY(!QFile::exists(first));
    QVERIFY(!QFile::exists(first + QStringLiteral(".base")));
    QVERIFY(!QFile::exists(second));
    QVERIFY2(
        !lines.filter(QStringLiteral("now holds the notes of ") + QDir::toNativeSeparators(second)).isEmpty(),
        qPrintable(lines.join('\n')));
    QCOMPARE(named(sandbox.data_folder(), QStringLiteral("before")), QStringList());
    const QList<KeptFile> told = storage.take_kept_files();
    QCOMPARE(told.size(), 2);
    QCOMPARE(told.first().started_from, first);
}

void TestUnsavedNotes::a_save_that_fails_keeps_them() {
    Sandbox sandbox;
    QVERIFY(QDir().mkpath(sandbox.data_folder()));
    const QString notes_path = sandbox.data_file(Storage::NOTES_FILE);
    const QString kept = sandbox.data_file(unsaved_file_name(10));
    QVERIFY(put(kept, notes_bytes("kept"), 10000));

    StdoutCapture capture(sandbox.capture_file());
    const Storage storage;
    storage.load_notes();
    storage.remove_once_saved({kept});
    QVERIFY(QDir().mkpath(notes_path));
    const QString failure = storage.save_notes(one_note("kept, edited"));
    capture.lines();

    QVERIFY(!failure.isEmpty());
    QCOMPARE(read_bytes(kept), notes_bytes("kept"));
}

// Someone else wrote the notes file while this run had it: the next save must see it.
void TestUnsavedNotes::a_notes_file_changed_by_someone_else_is_read_before_the_next_save() {
    Sandbox sandbox;
    QVERIFY(QDir().mkpath(sandbox.data_folder()));
    const QString notes_path = sandbox.data_file(Storage::NOTES_FILE);
    QVERIFY(write_bytes(notes_path, notes_bytes("as read")));
    StdoutCapture capture(sandbox.capture_file());
    const Storage storage;
    storage.load_notes();
    QVERIFY(!storage.notes_file_change());
    QCOMPARE(storage.save_notes(one_note("as saved")), QString());
    QVERIFY(!storage.notes_file_change());

    // The same size and the same time stamp: only the bytes tell.
    const QDateTime stamp = QFileInfo(notes_path).lastModified();
    QVERIFY(write_bytes(notes_path, notes_bytes("as edited")));
    QVERIFY(set_modified(notes_path, int(base_moment().msecsTo(stamp))));
    const std::optional<Json> change = storage.notes_file_change();
    QVERIFY(change);
    QCOMPARE(title_of(*change), QStringLiteral("as edited"));
    QCOMPARE(title_of(*storage.notes_agreed()), QStringLiteral("as saved"));

    // A change that cannot be read is set aside, not written over.
    QVERIFY(write_bytes(notes_path, BROKEN));
    QVERIFY(!storage.notes_file_change());
    capture.lines();
    QVERIFY(!QFile::exists(notes_path));
    QCOMPARE(storage.take_kept_files().size(), 1);
}

void TestUnsavedNotes::unsaved_notes_go_to_the_first_place_that_takes_them_data() {
    QTest::addColumn<bool>("data_folder_broken");
    QTest::addColumn<bool>("state_folder");
    QTest::addColumn<bool>("runtime_folder");
    QTest::addColumn<bool>("temporary_folder");
    QTest::addColumn<QString>("kept_in");
    QTest::addColumn<bool>("lasting");
    QTest::newRow("beside the notes file") << false << true << true << true << "data" << true;
    QTest::newRow("the data folder refuses: Wispen's state folder")
        << true << true << true << true << "state/Wispen" << true;
    QTest::newRow("no state folder: the runtime folder, which a log-out empties")
        << true << false << true << true << "run" << false;
    QTest::newRow("no runtime folder: the temporary folder, which a restart may empty")
        << true << false << false << true << "tmp" << false;
    QTest::newRow("nowhere") << true << false << false << false << "" << false;
}

void TestUnsavedNotes::unsaved_notes_go_to_the_first_place_that_takes_them() {
    QFETCH(bool, data_folder_broken);
    QFETCH(bool, state_folder);
    QFETCH(bool, runtime_folder);
    QFETCH(bool, temporary_folder);
    QFETCH(QString, kept_in);
    QFETCH(bool, lasting);
    if (kept_in == QLatin1String("run") && !HAS_RUNTIME_FOLDER)
        QSKIP(NO_RUNTIME_FOLDER);
    Sandbox sandbox;
    // The state folder need not exist yet; a plain file in its place refuses everything.
    if (!state_folder)
        QVERIFY(write_bytes(sandbox.state(), "not a folder"));
    const EnvironmentValue runtime("XDG_RUNTIME_DIR",
                                   runtime_folder ? make_runtime_folder(sandbox).toUtf8() : QByteArray());
    QVERIFY(temporary_folder ? QDir().mkpath(sandbox.path(QStringLiteral("tmp")))
                             : write_bytes(sandbox.path(QStringLiteral("tmp")), "not a folder"));
    const TemporaryFolderValue temporary(sandbox.path(QStringLiteral("tmp")).toUtf8());
    const QByteArray bytes = notes_bytes("Zahnarzt 15:30 ✓");

    StdoutCapture capture(sandbox.capture_file());
    KeptNotes kept;
    {
        const Storage storage;
        storage.load_notes();
        if (data_folder_broken)
            QVERIFY(break_data_folder(sandbox));
        kept = storage.keep_unsaved_notes(bytes);
    }
    const QStringList lines = capture.lines();
    const QString& path = kept.path;

    QCOMPARE(kept.lasting, lasting);
    if (kept_in.isEmpty()) {
        QCOMPARE(path, QString());
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().startsWith(QStringLiteral("[Storage] Could not keep the notes that ")),
                 qPrintable(lines.first()));
        return;
    }
    const QString folder = kept_in == QLatin1String("data") ? sandbox.data_folder() : sandbox.path(kept_in);
    QVERIFY2(path.startsWith(folder + QLatin1Char('/')), qPrintable(path));
    QVERIFY2(
        QRegularExpression(QStringLiteral("/notes\\.json\\.unsaved-\\d{8}-\\d{6}$")).match(path).hasMatch(),
        qPrintable(path));
    QCOMPARE(read_bytes(path), bytes);
    const QString kept_line = QStringLiteral("[Storage] Kept the notes that %1 could not take as %2")
                                  .arg(QDir::toNativeSeparators(sandbox.data_file(Storage::NOTES_FILE)),
                                       QDir::toNativeSeparators(path));
    QCOMPARE(lines,
             QStringList{lasting ? kept_line
                                 : kept_line + QStringLiteral(", in a folder that a log-out or a restart "
                                                              "may empty: start Wispen again before "
                                                              "then, or they are lost")});

    // The next start, with the folder put right, finds these notes.
    if (data_folder_broken)
        QVERIFY(mend_data_folder(sandbox));
    StdoutCapture next_capture(sandbox.capture_file());
    const Storage next_start;
    next_start.load_notes();
    const QList<UnsavedNotes> found = next_start.unsaved_notes();
    QCOMPARE(titles_of(found), QStringList{"Zahnarzt 15:30 ✓"});
    next_start.remove_once_saved({found.first().path});
    QCOMPARE(next_start.save_notes(one_note("Zahnarzt 15:30 ✓")), QString());
    next_capture.lines();
    QVERIFY(!QFile::exists(path));
}

// The data folder and the state folder refused the notes at a first Quit, and the runtime
// folder took them; the user kept the program running and mended the state folder. The notes
// then go where they last, and the file a log-out would empty goes: the next start must not
// merge this run's older notes into its newer ones.
void TestUnsavedNotes::notes_kept_where_they_may_go_move_where_they_last() {
    if (!HAS_RUNTIME_FOLDER)
        QSKIP(NO_RUNTIME_FOLDER);
    Sandbox sandbox;
    QVERIFY(write_bytes(sandbox.state(), "not a folder"));
    const EnvironmentValue runtime("XDG_RUNTIME_DIR", make_runtime_folder(sandbox).toUtf8());
    StdoutCapture capture(sandbox.capture_file());
    const Storage storage;
    storage.load_notes();
    QVERIFY(break_data_folder(sandbox));

    const KeptNotes first = storage.keep_unsaved_notes(notes_bytes("first"));
    QVERIFY(QFile::remove(sandbox.state()));
    const KeptNotes second = storage.keep_unsaved_notes(notes_bytes("second"));
    const KeptNotes third = storage.keep_unsaved_notes(notes_bytes("third"));
    capture.lines();

    QVERIFY2(first.path.startsWith(sandbox.path(QStringLiteral("run/"))), qPrintable(first.path));
    QVERIFY(!first.lasting);
    QVERIFY2(second.path.startsWith(sandbox.path(QStringLiteral("state/Wispen/"))), qPrintable(second.path));
    QVERIFY(second.lasting);
    QVERIFY(!QFile::exists(first.path));
    QCOMPARE(third.path, second.path);
    QCOMPARE(read_bytes(second.path), notes_bytes("third"));
    // Wispen's folder in the state folder holds notes, and is the user's alone.
    if (!FILES_HAVE_MODES)
        return;
    const QFile::Permissions others = QFile::ReadGroup | QFile::ReadOther | QFile::ExeGroup | QFile::ExeOther;
    QCOMPARE(QFile::permissions(sandbox.path(QStringLiteral("state/Wispen"))) & others, QFile::Permissions());
    QCOMPARE(QFile::permissions(QFileInfo(second.path).absolutePath()) & others, QFile::Permissions());
}

// Where files have modes, no other user may read the notes; on Windows the data folder's access
// list, which admits the user alone, passes on to every file made in it.
void TestUnsavedNotes::kept_notes_are_the_users_alone() {
    if (!FILES_HAVE_MODES)
        QSKIP(NO_FILE_MODES);
    Sandbox sandbox;
    StdoutCapture capture(sandbox.capture_file());
    const Storage storage;
    const QString path = storage.keep_unsaved_notes(notes_bytes("private")).path;
    capture.lines();

    QVERIFY(!path.isEmpty());
    QCOMPARE(QFile::permissions(path) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
}

// Quit asked, the user kept the program running, and quit again: one file, holding the last.
void TestUnsavedNotes::one_run_keeps_its_unsaved_notes_in_one_file() {
    Sandbox sandbox;
    StdoutCapture capture(sandbox.capture_file());
    const Storage storage;
    const QString first = storage.keep_unsaved_notes(notes_bytes("first")).path;
    const QString second = storage.keep_unsaved_notes(notes_bytes("second")).path;
    capture.lines();

    QVERIFY(!first.isEmpty());
    QCOMPARE(second, first);
    QCOMPARE(read_bytes(first), notes_bytes("second"));
    QCOMPARE(named(sandbox.data_folder(), QStringLiteral("unsaved")).size(), 1);
}

void TestUnsavedNotes::another_data_folders_unsaved_notes_are_not_read_data() {
    QTest::addColumn<QString>("shared");
    QTest::newRow("the state folder") << "state/Wispen";
    QTest::newRow("the runtime folder") << "run";
}

// The state, runtime and temporary folders serve every data folder of the user.
void TestUnsavedNotes::another_data_folders_unsaved_notes_are_not_read() {
    QFETCH(QString, shared);
    Sandbox other;
    const bool in_runtime = shared == QLatin1String("run");
    if (in_runtime && !HAS_RUNTIME_FOLDER)
        QSKIP(NO_RUNTIME_FOLDER);
    if (in_runtime)
        QVERIFY(write_bytes(other.state(), "not a folder"));
    const EnvironmentValue runtime("XDG_RUNTIME_DIR", make_runtime_folder(other).toUtf8());
    QString kept;
    {
        StdoutCapture capture(other.capture_file());
        const Storage storage;
        QVERIFY(break_data_folder(other));
        kept = storage.keep_unsaved_notes(notes_bytes("the other folder's")).path;
        capture.lines();
    }
    QVERIFY2(kept.startsWith(other.path(shared) + QLatin1Char('/')), qPrintable(kept));

    const Sandbox sandbox;
    const EnvironmentValue state("XDG_STATE_HOME", other.state().toUtf8());
    const EnvironmentValue local_state("LOCALAPPDATA", other.state().toUtf8());
    const Storage storage;
    storage.load_notes();
    QCOMPARE(titles_of(storage.unsaved_notes()), QStringList());
    QCOMPARE(read_bytes(kept), notes_bytes("the other folder's"));
}

QTEST_GUILESS_MAIN(TestUnsavedNotes)
#include "test_unsaved_notes.moc"
