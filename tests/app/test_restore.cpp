#include "app/wispen_app.h"
#include "app_test_support.h"
#include "note_window/note_window.h"

#include <QDirIterator>

namespace {

const QByteArray UNREADABLE_LOCAL = "{ this is not json";
const QString RESTORE_FAILURE = QStringLiteral("[App] Failed to restore from backup: ");

Json sync_record(const char* id) {
    return Json{{"id", id}, {"title", id}, {"color", "#1a3d6e"}, {"opacity", 0.5}};
}

QStringList note_ids(const WispenApp& app) {
    QStringList ids;
    for (const NoteWindow* note : app.notes)
        ids << QString::fromStdString(note->note_id.get<std::string>());
    return ids;
}

// Files in the data folder other than the two the program writes, with what they hold.
QList<QByteArray> set_aside_contents(const AppDataDir& data) {
    QList<QByteArray> contents;
    QDirIterator files(data.data_dir(), QDir::Files);
    while (files.hasNext()) {
        const QString path = files.next();
        if (path != data.notes_file() && path != data.settings_file())
            contents << read_bytes(path);
    }
    return contents;
}

} // namespace

class TestRestore : public QObject {
    Q_OBJECT

private slots:
    void restore_data();
    void restore();
    void local_notes_are_never_replaced_by_the_sync_copy();
    void no_sync_folder_means_no_restore();
    void unreadable_sync_copy_is_reported_data();
    void unreadable_sync_copy_is_reported();
};

void TestRestore::restore_data() {
    QTest::addColumn<QString>("local");
    QTest::addColumn<QByteArray>("sync_copy");
    QTest::addColumn<QStringList>("restored_ids");
    QTest::addColumn<bool>("notes_file_takes_the_copy");
    QTest::addColumn<bool>("reports_failure");

    const QByteArray records =
        QByteArray::fromStdString(Json::array({sync_record("a"), sync_record("b")}).dump(2));
    const QByteArray bad_midway =
        QByteArray::fromStdString(Json::array({sync_record("a"), 5, sync_record("b")}).dump(2));
    for (const char* local : {"none", "empty array", "unreadable"}) {
        const auto row = [local](const char* copy) {
            return QStringLiteral("%1 / %2").arg(local, copy).toUtf8();
        };
        QTest::newRow(row("records")) << local << records << QStringList{"a", "b"} << true << false;
        QTest::newRow(row("[]")) << local << QByteArray("[]") << QStringList{} << false << false;
        QTest::newRow(row("{}")) << local << QByteArray("{}") << QStringList{} << false << false;
        QTest::newRow(row("invalid JSON"))
            << local << QByteArray("[{\"id\": ") << QStringList{} << false << true;
        QTest::newRow(row("bad element midway")) << local << bad_midway << QStringList{"a"} << true << true;
    }
}

void TestRestore::restore() {
    QFETCH(QString, local);
    QFETCH(QByteArray, sync_copy);
    QFETCH(QStringList, restored_ids);
    QFETCH(bool, notes_file_takes_the_copy);
    QFETCH(bool, reports_failure);
    AppDataDir data;
    QVERIFY(write_json(data.settings_file(), Json{{"sync_path", data.sync_dir().toStdString()}}));
    QVERIFY(write_bytes(data.sync_file(), sync_copy));
    QByteArray local_before;
    if (local == "empty array")
        local_before = "[]";
    else if (local == "unreadable")
        local_before = UNREADABLE_LOCAL;
    if (!local_before.isEmpty())
        QVERIFY(write_bytes(data.notes_file(), local_before));

    StdoutCapture capture;
    WispenApp app;
    const QStringList lines = capture.diagnostic_lines();

    QCOMPARE(note_ids(app), restored_ids);
    for (const NoteWindow* note : app.notes) {
        QVERIFY(note->isVisible());
        QCOMPARE(note->bg_color.name(), QStringLiteral("#1a3d6e"));
        QCOMPARE(note->opacity(), 0.5);
    }
    QCOMPARE(lines.filter(RESTORE_FAILURE).size(), reports_failure ? 1 : 0);
    if (notes_file_takes_the_copy)
        QCOMPARE(read_json(data.notes_file()), Json::parse(sync_copy.toStdString()));
    else if (local == "empty array")
        QCOMPARE(read_bytes(data.notes_file()), QByteArray("[]"));
    else
        QVERIFY(!QFile::exists(data.notes_file()));

    // A local file that could not be read is kept aside, whatever the restore wrote.
    if (local == "unreadable")
        QCOMPARE(set_aside_contents(data), QList<QByteArray>{UNREADABLE_LOCAL});
    QCOMPARE(read_bytes(data.sync_file()), sync_copy);
    QVERIFY(!app._save_timer);
}

void TestRestore::local_notes_are_never_replaced_by_the_sync_copy() {
    AppDataDir data;
    QVERIFY(write_json(data.settings_file(), Json{{"sync_path", data.sync_dir().toStdString()}}));
    QVERIFY(write_json(data.sync_file(), Json::array({sync_record("a"), sync_record("b")})));
    QVERIFY(write_json(data.notes_file(), Json::array({Json{{"id", "mine"}}})));
    const QByteArray local_before = read_bytes(data.notes_file());

    WispenApp app;
    QCOMPARE(note_ids(app), QStringList{"mine"});
    QCOMPARE(read_bytes(data.notes_file()), local_before);
}

void TestRestore::no_sync_folder_means_no_restore() {
    AppDataDir data;
    // The copy sits in the folder, but no setting points at it.
    QVERIFY(write_json(data.sync_file(), Json::array({sync_record("a")})));
    StdoutCapture capture;
    WispenApp app;
    QVERIFY(capture.diagnostic_lines().isEmpty());
    QVERIFY(app.notes.isEmpty());
    QVERIFY(!QFile::exists(data.notes_file()));
}

void TestRestore::unreadable_sync_copy_is_reported_data() {
    QTest::addColumn<QByteArray>("sync_copy");
    QTest::addColumn<bool>("as_folder");
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF[{}]") << false;
    QTest::newRow("not UTF-8") << QByteArray("[{\"title\": \"\xFF\"}]") << false;
    QTest::newRow("a folder by that name") << QByteArray() << true;
}

void TestRestore::unreadable_sync_copy_is_reported() {
    QFETCH(QByteArray, sync_copy);
    QFETCH(bool, as_folder);
    AppDataDir data;
    QVERIFY(write_json(data.settings_file(), Json{{"sync_path", data.sync_dir().toStdString()}}));
    if (as_folder)
        QVERIFY(QDir(data.sync_dir()).mkdir(QStringLiteral("wispen.json")));
    else
        QVERIFY(write_bytes(data.sync_file(), sync_copy));

    StdoutCapture capture;
    WispenApp app;
    const QStringList lines = capture.diagnostic_lines();
    QVERIFY(app.notes.isEmpty());
    QCOMPARE(lines.filter(RESTORE_FAILURE).size(), 1);
    QVERIFY(lines.filter(RESTORE_FAILURE).first().size() > RESTORE_FAILURE.size());
    QVERIFY(!QFile::exists(data.notes_file()));
}

QTEST_MAIN(TestRestore)
#include "test_restore.moc"
