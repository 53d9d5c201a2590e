// Every copy of the notes meets the open ones through one merge by id: the files an earlier run
// could not save, the notes file changed by someone else, and the sync folder shared by two
// computers. No copy is chosen by a time, a name or the order of saves, and no note that one
// copy holds is dropped unseen.
#include "app/wispen_app.h"
#include "app_test_support.h"
#include "balloons.h"
#include "main_window/main_window.h"
#include "note_window/note_window.h"
#include "support/typing.h"
#include "sync/sync_folder.h"

#include <QDirIterator>
#include <QLineEdit>
#include <QTextEdit>

#include <filesystem>

namespace {

Json note(const char* id, const char* title, const char* content = "") {
    return Json{{"id", id}, {"title", title}, {"content", content}};
}

QStringList titles_of(const Json& records) {
    QStringList titles;
    for (const Json& record : records)
        titles << QString::fromStdString(record.value("title", std::string()));
    titles.sort();
    return titles;
}

QStringList titles_of(const WispenApp& app) {
    Json records = Json::array();
    for (const NoteWindow* window : app.notes)
        records.push_back(window->to_dict());
    return titles_of(records);
}

NoteWindow* note_titled(const WispenApp& app, const QString& title) {
    for (NoteWindow* window : app.notes)
        if (window->title_text() == title)
            return window;
    return nullptr;
}

// One computer: a data folder of its own, and its program, started on demand.
class Computer {
public:
    explicit Computer(const QString& sync_folder = QString()) {
        if (!sync_folder.isEmpty())
            write_json(_data.settings_file(), Json{{"sync_path", sync_folder.toStdString()}});
    }
    void start() {
        use();
        app = std::make_unique<WispenApp>();
        collect_balloons(*app, balloons);
    }
    void stop() { app.reset(); }
    // The program reads APPDATA when it is made; each computer's calls run with its own.
    void use() const { qputenv("APPDATA", _data.root().toUtf8()); }
    void save() {
        use();
        app->_do_save();
    }
    const AppDataDir& data() const { return _data; }

    std::unique_ptr<WispenApp> app;
    QList<Balloon> balloons;

private:
    AppDataDir _data;
};

// The file of notes a run kept when notes.json could not take them, and what that run had
// last read or written there.
void keep_unsaved(const AppDataDir& data, const QString& name, const Json& notes,
                  const std::optional<Json>& base) {
    const QString path = QDir(data.data_dir()).filePath(name);
    QVERIFY(write_json(path, notes));
    if (base)
        QVERIFY(write_json(path + QStringLiteral(".base"), *base));
}

QStringList unsaved_files(const AppDataDir& data) {
    return QDir(data.data_dir()).entryList({QStringLiteral("notes.json.unsaved-*")}, QDir::Files);
}

} // namespace

class TestMergedCopies : public QObject {
    Q_OBJECT

private slots:
    void kept_files_are_merged_whatever_their_names_data();
    void kept_files_are_merged_whatever_their_names();
    void a_notes_file_changed_while_running_is_merged_not_overwritten();
    void a_sync_folder_made_anew_at_the_same_path_is_merged();
    void fields_the_program_does_not_know_are_kept_from_the_sync_copy();
    void two_computers_share_one_sync_folder();
    void the_same_note_typed_on_both_keeps_both_texts();
    void an_idle_save_writes_nothing_to_the_sync_folder_data();
    void an_idle_save_writes_nothing_to_the_sync_folder();
    void another_computers_file_is_merged_whenever_it_changes();
    void a_sync_copy_replaced_during_a_save_is_not_written_over();
    void notes_with_one_id_are_told_apart_and_undo_brings_them_back();
};

void TestMergedCopies::kept_files_are_merged_whatever_their_names_data() {
    QTest::addColumn<Json>("notes_file");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<Json>>("kept");
    QTest::addColumn<QList<Json>>("bases");
    QTest::addColumn<QStringList>("titles");

    const Json monday = note("m", "monday");
    const Json tuesday = note("t", "tuesday");
    const Json wednesday = note("w", "wednesday");
    const Json none;
    // A start that could not open notes.json saved its empty list beside it, having read nothing.
    QTest::newRow("an empty list from a run that read nothing removes nothing")
        << Json::array({monday, tuesday}) << QStringList{"notes.json.unsaved-20261218-100000"}
        << QList<Json>{Json::array()} << QList<Json>{none} << QStringList{"monday", "tuesday"};
    // Two failed endings of one run, the second in the file of the first, and an older run's.
    QTest::newRow("every file, whatever its time")
        << Json::array({monday})
        << QStringList{"notes.json.unsaved-20261218-100000", "notes.json.unsaved-19991231-235959-2"}
        << QList<Json>{Json::array({monday, tuesday}), Json::array({monday, wednesday})}
        << QList<Json>{Json::array({monday}), Json::array({monday})}
        << QStringList{"monday", "tuesday", "wednesday"};
    // The hour repeated when daylight saving ended: names say nothing about the order.
    QTest::newRow("a name from the repeated hour")
        << Json::array({monday}) << QStringList{"notes.json.unsaved-20261025-023000"}
        << QList<Json>{Json::array({monday, tuesday})} << QList<Json>{Json::array({monday})}
        << QStringList{"monday", "tuesday"};
    QTest::newRow("a note that run removed is removed")
        << Json::array({monday, tuesday}) << QStringList{"notes.json.unsaved-20261218-100000"}
        << QList<Json>{Json::array({tuesday})} << QList<Json>{Json::array({monday, tuesday})}
        << QStringList{"tuesday"};
}

void TestMergedCopies::kept_files_are_merged_whatever_their_names() {
    QFETCH(Json, notes_file);
    QFETCH(QStringList, names);
    QFETCH(QList<Json>, kept);
    QFETCH(QList<Json>, bases);
    QFETCH(QStringList, titles);
    Computer computer;
    QVERIFY(write_json(computer.data().notes_file(), notes_file));
    for (int i = 0; i < names.size(); ++i)
        keep_unsaved(computer.data(), names[i], kept[i],
                     bases[i].is_null() ? std::nullopt : std::optional(bases[i]));

    StdoutCapture capture(computer.data().root() + QStringLiteral("/out.txt"));
    computer.start();
    capture.lines();

    QCOMPARE(titles_of(*computer.app), titles);
    QCOMPARE(titles_of(read_json(computer.data().notes_file())), titles);
    // Merged and saved: the kept files are gone, their bases with them.
    QCOMPARE(unsaved_files(computer.data()), QStringList());
}

void TestMergedCopies::a_notes_file_changed_while_running_is_merged_not_overwritten() {
    Computer computer;
    QVERIFY(write_json(computer.data().notes_file(),
                       Json::array({note("a", "shopping", "milk"), note("b", "work")})));
    computer.start();
    type_text(note_titled(*computer.app, "work")->_text, QStringLiteral("call Anna"));

    // A tool that syncs the data folder, or the user in an editor, changes the file meanwhile.
    Json edited = read_json(computer.data().notes_file());
    edited[0]["content"] = "milk, eggs";
    edited.push_back(note("c", "from the other side"));
    QVERIFY(write_json(computer.data().notes_file(), edited));
    computer.save();

    QCOMPARE(titles_of(*computer.app), (QStringList{"from the other side", "shopping", "work"}));
    QCOMPARE(note_titled(*computer.app, "shopping")->_content(), QStringLiteral("milk, eggs"));
    QCOMPARE(note_titled(*computer.app, "work")->_content(), QStringLiteral("call Anna"));
    QCOMPARE(titles_of(read_json(computer.data().notes_file())), titles_of(*computer.app));
}

void TestMergedCopies::a_sync_folder_made_anew_at_the_same_path_is_merged() {
    QTemporaryDir cloud;
    const QString folder = cloud.filePath(QStringLiteral("Wispen"));
    QVERIFY(QDir().mkpath(folder));
    Computer computer(folder);
    QVERIFY(write_json(computer.data().notes_file(), Json::array({note("a", "mine")})));
    computer.start();
    computer.save();

    // The share is mounted again, or the cloud folder made anew, with another computer's notes.
    QVERIFY(QDir(folder).removeRecursively());
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(
        write_json(QDir(folder).filePath(QStringLiteral("wispen.json")), Json::array({note("b", "theirs")})));
    computer.save();

    QCOMPARE(titles_of(*computer.app), (QStringList{"mine", "theirs"}));
    QCOMPARE(titles_of(read_json(QDir(folder).filePath(QStringLiteral("wispen.json")))),
             (QStringList{"mine", "theirs"}));
}

void TestMergedCopies::fields_the_program_does_not_know_are_kept_from_the_sync_copy() {
    QTemporaryDir cloud;
    Computer computer(cloud.path());
    Json from_phone = note("a", "from the phone");
    from_phone["pinned"] = true;
    const QString shared = QDir(cloud.path()).filePath(QStringLiteral("wispen.json"));
    QVERIFY(write_json(shared, Json::array({from_phone})));
    const QByteArray original = read_bytes(shared);

    StdoutCapture capture(computer.data().root() + QStringLiteral("/out.txt"));
    computer.start();
    capture.lines();

    QCOMPARE(titles_of(*computer.app), QStringList{"from the phone"});
    const QStringList kept = named(cloud.path(), QStringLiteral("wispen.json"), QStringLiteral("unreadable"));
    QCOMPARE(kept.size(), 1);
    QCOMPARE(read_bytes(QDir(cloud.path()).filePath(kept.first())), original);
}

void TestMergedCopies::two_computers_share_one_sync_folder() {
    QTemporaryDir cloud;
    Computer desk(cloud.path());
    Computer laptop(cloud.path());
    QVERIFY(write_json(desk.data().notes_file(), Json::array({note("d", "desk")})));
    QVERIFY(write_json(laptop.data().notes_file(), Json::array({note("l", "laptop")})));
    desk.start();
    laptop.start();
    // Each one's autosave.
    desk.save();
    laptop.save();
    desk.save();

    // Notes made on each reach the other.
    QCOMPARE(titles_of(*desk.app), (QStringList{"desk", "laptop"}));
    QCOMPARE(titles_of(*laptop.app), (QStringList{"desk", "laptop"}));
    // One that arrives asks the window system not to hand it the keyboard, which stays with the
    // window the user types in; the desk's own note was shown as ever.
    QVERIFY(note_titled(*desk.app, "laptop")->testAttribute(Qt::WA_ShowWithoutActivating));
    QVERIFY(!note_titled(*desk.app, "desk")->testAttribute(Qt::WA_ShowWithoutActivating));
    // Each computer writes a file of its own, which the other reads.
    QCOMPARE(QDir(cloud.filePath(SyncFolder::COMPUTERS_FOLDER)).entryList(QDir::Files).size(), 2);

    // An edit typed on the desk reaches the laptop's open window.
    type_text(note_titled(*desk.app, "laptop")->_text, QStringLiteral("edited on the desk"));
    desk.save();
    laptop.save();
    QCOMPARE(note_titled(*laptop.app, "laptop")->_content(), QStringLiteral("edited on the desk"));

    // A removal with "–" on the laptop reaches the desk, where Ctrl+Z brings it back to stay.
    laptop.app->_remove_note(note_titled(*laptop.app, "desk"));
    laptop.save();
    desk.save();
    QCOMPARE(titles_of(*desk.app), QStringList{"laptop"});
    desk.use();
    desk.app->_restore_removed_note();
    QCOMPARE(titles_of(*desk.app), (QStringList{"desk", "laptop"}));
    laptop.save();
    desk.save();
    laptop.save();
    QCOMPARE(titles_of(*desk.app), (QStringList{"desk", "laptop"}));
    QCOMPARE(titles_of(*laptop.app), (QStringList{"desk", "laptop"}));

    // A third computer whose disk was new restores both computers' notes.
    laptop.stop();
    Computer third(cloud.path());
    third.start();
    QCOMPARE(titles_of(*third.app), (QStringList{"desk", "laptop"}));
    QCOMPARE(named(cloud.path(), QStringLiteral("wispen.json"), QStringLiteral("before")), QStringList());
}

void TestMergedCopies::the_same_note_typed_on_both_keeps_both_texts() {
    QTemporaryDir cloud;
    Computer desk(cloud.path());
    Computer laptop(cloud.path());
    QVERIFY(write_json(desk.data().notes_file(), Json::array({note("n", "plans")})));
    desk.start();
    desk.save();
    laptop.start();
    QCOMPARE(titles_of(*laptop.app), QStringList{"plans"});

    type_text(note_titled(*desk.app, "plans")->_text, QStringLiteral("Berlin"));
    type_text(note_titled(*laptop.app, "plans")->_text, QStringLiteral("東京"));
    desk.app->main_win->setFocus();
    laptop.app->main_win->setFocus();
    desk.save();
    laptop.save();
    desk.save();
    laptop.save();

    for (const Computer* computer : {&desk, &laptop}) {
        QStringList texts;
        for (const NoteWindow* window : computer->app->notes)
            texts << window->_content();
        texts.sort();
        QCOMPARE(texts, (QStringList{"Berlin", "東京"}));
    }
    // Both made the same single copy.
    QCOMPARE(titles_of(*desk.app), titles_of(*laptop.app));
    QVERIFY(titles_of(*desk.app).join(' ').contains(QStringLiteral("Conflict copy from ")));
}

void TestMergedCopies::an_idle_save_writes_nothing_to_the_sync_folder_data() {
    QTest::addColumn<bool>("laptop_has_a_note");
    QTest::newRow("the desk's notes") << false;
    // Each lists its own note first, the other's after it: the same notes in two orders.
    QTest::newRow("a note made on each") << true;
}

void TestMergedCopies::an_idle_save_writes_nothing_to_the_sync_folder() {
    QFETCH(bool, laptop_has_a_note);
    QTemporaryDir cloud;
    Computer desk(cloud.path());
    Computer laptop(cloud.path());
    QVERIFY(write_json(desk.data().notes_file(), Json::array({note("d", "desk")})));
    if (laptop_has_a_note)
        QVERIFY(write_json(laptop.data().notes_file(), Json::array({note("l", "laptop")})));
    desk.start();
    laptop.start();
    for (int round = 0; round < 2; ++round) {
        desk.save();
        laptop.save();
    }
    QCOMPARE(titles_of(*desk.app), titles_of(*laptop.app));

    const auto stamps = [&cloud] {
        QStringList seen;
        QDirIterator files(cloud.path(), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QFileInfo info(files.next());
            seen << info.filePath() + QLatin1Char(' ') + info.lastModified().toString(Qt::ISODateWithMs);
        }
        seen.sort();
        return seen;
    };
    const QStringList before = stamps();
    QTest::qWait(20);
    for (int round = 0; round < 3; ++round) {
        desk.save();
        laptop.save();
    }
    QCOMPARE(stamps(), before);
}

// Two computers save at the same moment: the other one writes wispen.json after this save read
// it and before this save writes it. Written over unread, the other computer would find this
// one's older text there at its next save and take it for an edit.
void TestMergedCopies::a_sync_copy_replaced_during_a_save_is_not_written_over() {
    QTemporaryDir data;
    QTemporaryDir cloud;
    const QString shared = cloud.filePath(SyncFolder::SHARED_FILE);
    const Json before = Json::array({note("n", "Einkauf", "Grüße 東京")});
    QVERIFY(write_json(shared, before));
    SyncFolder desk(data.path());
    QCOMPARE(desk.read_shared(cloud.path()).outcome, SharedRead::Outcome::read);

    // What the other computer wrote meanwhile, as a new file in its place.
    const QByteArray theirs = QByteArray::fromStdString(
        Json::array({note("n", "Einkauf", "Grüße 東京 aus 大阪"), note("c", "Einkauf (Conflict copy)")}).dump(2));
    QVERIFY(QFile::remove(shared));
    QVERIFY(write_bytes(shared, theirs));
    const Json ours = note("n", "Einkauf", "Grüße 東京 aus Köln");
    const std::vector<SavedRecord> records{{std::make_shared<const Json>(ours), 1}};
    const QByteArray our_bytes = QByteArray::fromStdString(Json::array({ours}).dump(2));
    QCOMPARE(desk.write(cloud.path(), records, our_bytes, {}), QString());

    QCOMPARE(read_bytes(shared), theirs);
    // This computer's own file, which no one else writes, is written all the same.
    QCOMPARE(QDir(cloud.filePath(SyncFolder::COMPUTERS_FOLDER)).entryList(QDir::Files).size(), 1);
    // The next save reads what the other computer wrote, and then writes.
    const SharedRead next = desk.read_shared(cloud.path());
    QCOMPARE(next.outcome, SharedRead::Outcome::read);
    QCOMPARE(next.bytes, theirs);
    QCOMPARE(desk.write(cloud.path(), records, our_bytes, {}), QString());
    QCOMPARE(read_bytes(shared), our_bytes);
}

// A save after an edit does not read the other computer's unchanged file again; each change of
// it still comes in, however it is written (replaced by the other computer's save, or rewritten
// in place with as many bytes and its old modification time, as a cloud client may), also while
// the user's caret is in another note here.
void TestMergedCopies::another_computers_file_is_merged_whenever_it_changes() {
    QTemporaryDir cloud;
    Computer desk(cloud.path());
    Computer laptop(cloud.path());
    QVERIFY(write_json(desk.data().notes_file(), Json::array({note("a", "groceries"), note("b", "trip")})));
    desk.start();
    desk.save();
    laptop.start();
    laptop.save();
    desk.save();

    type_text(note_titled(*laptop.app, "trip")->_text, QStringLiteral("Rome"));
    laptop.save();
    desk.save();
    QCOMPARE(note_titled(*desk.app, "trip")->_content(), QStringLiteral("Rome"));
    QTest::qWait(platform::SETTLED_AFTER_MS + 50);
    desk.save();

    NoteWindow* groceries = note_titled(*desk.app, "groceries");
    // The note changed from the laptop came forward as it arrived; the user goes back to theirs.
    groceries->activateWindow();
    QTRY_VERIFY(groceries->isActiveWindow());
    QTest::mouseClick(groceries->_text->viewport(), Qt::LeftButton);
    QTest::keyClicks(groceries->_text, QStringLiteral("milk"));
    QCOMPARE(QApplication::focusWidget(), groceries->_text);
    desk.save();

    // Long after, the cloud client puts a newer version in place over the same file.
    const Json laptop_state = read_json(QDir(laptop.data().data_dir()).filePath(SyncFolder::STATE_FILE));
    const QString laptop_file =
        QDir(cloud.filePath(SyncFolder::COMPUTERS_FOLDER))
            .filePath(QString::fromStdString(laptop_state.value("computer", "")) + ".json");
    const std::filesystem::path laptop_path = laptop_file.toStdString();
    const auto modified = std::filesystem::last_write_time(laptop_path);
    QByteArray bytes = read_bytes(laptop_file);
    QVERIFY(bytes.contains("Rome"));
    bytes.replace("Rome", "Oslo");
    QFile in_place(laptop_file);
    QVERIFY(in_place.open(QIODevice::ReadWrite));
    QCOMPARE(in_place.write(bytes), bytes.size());
    in_place.close();
    std::filesystem::last_write_time(laptop_path, modified);
    desk.save();

    QCOMPARE(note_titled(*desk.app, "trip")->_content(), QStringLiteral("Oslo"));
    QCOMPARE(note_titled(*desk.app, "groceries")->_content(), QStringLiteral("milk"));
}

void TestMergedCopies::notes_with_one_id_are_told_apart_and_undo_brings_them_back() {
    Computer computer;
    QVERIFY(write_json(computer.data().notes_file(),
                       Json::array({note("same", "first"), note("same", "brought back by hand")})));
    StdoutCapture capture(computer.data().root() + QStringLiteral("/out.txt"));
    computer.start();
    const QStringList lines = capture.lines();

    QCOMPARE(lines.filter(QStringLiteral("has the id same of an earlier note")).size(), 1);
    NoteWindow* second = note_titled(*computer.app, "brought back by hand");
    QVERIFY(second->note_id != Json("same"));

    computer.app->_remove_note(second);
    computer.app->_restore_removed_note();
    QCOMPARE(titles_of(*computer.app), (QStringList{"brought back by hand", "first"}));
}

QTEST_MAIN(TestMergedCopies)
#include "test_merged_copies.moc"
