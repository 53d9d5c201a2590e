// One save sequence: collecting the records, serialising, the atomic writes with fsync, and
// the settings stamp; and the parts of a save with nothing changed on their own.
#include "app/record_cache.h"
#include "bench_support.h"
#include "note_window/note_window.h"
#include "platform/platform.h"
#include "storage/atomic_write.h"

#include <QLineEdit>
#include <QtTest>

class BenchSaving : public QObject {
    Q_OBJECT

private slots:
    void save_after_an_edit_data() { counts(); }
    // The save the debounce runs after typing: one note differs from the file, so the notes
    // file is written and synced.
    void save_after_an_edit() {
        QFETCH(int, notes);
        BenchApp bench(notes);
        QVERIFY(bench.isValid());
        saves_after_an_edit(bench, notes);
    }

    void save_after_an_edit_with_a_shared_folder_data() { counts(); }
    // The same save with a sync folder that another computer shares: its file, holding every
    // note, is read and merged, then this computer's file and wispen.json are written. Its
    // baseline is save_after_an_edit of the same run.
    void save_after_an_edit_with_a_shared_folder() {
        QFETCH(int, notes);
        BenchApp bench(notes);
        QVERIFY(bench.isValid());
        share_a_folder(bench);
        saves_after_an_edit(bench, notes);
        QCOMPARE(bench.app->notes.size(), notes);
    }

    // The disk's floor for what a shared folder adds to that save: this computer's file and
    // wispen.json, as the save leaves them, written atomically on their own.
    void write_sync_files_alone_data() { counts(); }
    void write_sync_files_alone() {
        QFETCH(int, notes);
        BenchApp bench(notes);
        QVERIFY(bench.isValid());
        const QString folder = share_a_folder(bench);
        bench.app->_do_save();
        const QDir computers(folder + QStringLiteral("/wispen-sync"));
        QStringList own = computers.entryList({QStringLiteral("*.json")}, QDir::Files);
        own.removeAll(QStringLiteral("laptop-00000000.json"));
        QCOMPARE(own.size(), 1);
        const QString paths[] = {computers.filePath(own.first()), folder + QStringLiteral("/wispen.json")};
        QByteArray files[2];
        for (int i = 0; i < 2; ++i) {
            QFile file(paths[i]);
            QVERIFY(file.open(QIODevice::ReadOnly));
            files[i] = file.readAll();
        }
        int round = 0;
        QBENCHMARK {
            ++round;
            for (int i = 0; i < 2; ++i) {
                files[i][files[i].size() / 2] = static_cast<char>('a' + round % 26);
                QVERIFY(write_file_atomically(paths[i], files[i]).isEmpty());
            }
        }
    }

    void save_unchanged_data() { counts(); }
    // The save the autosave timer runs when nothing changed: the notes file is compared and
    // left alone; only the settings stamp is written.
    void save_unchanged() {
        QFETCH(int, notes);
        BenchApp bench(notes);
        QVERIFY(bench.isValid());
        bench.app->_do_save();
        // Autosave ticks come many seconds apart: by the next one the file's stamp has settled,
        // and that tick finds the file as written and trusts its stamp from then on.
        QTest::qWait(platform::SETTLED_AFTER_MS + 50);
        bench.app->_do_save();
        QBENCHMARK {
            bench.app->_do_save();
        }
    }

    // Where an unchanged save's time goes, part by part. First, the notes file's bytes made
    // from records that were all laid out before.
    void records_unchanged_data() { counts(); }
    void records_unchanged() {
        QFETCH(int, notes);
        BenchApp bench(notes);
        QVERIFY(bench.isValid());
        RecordCache cache;
        const QByteArray first = cache.notes_file(bench.app->notes);
        QByteArray again;
        QBENCHMARK {
            again = cache.notes_file(bench.app->notes);
        }
        QCOMPARE(again, first);
    }

    // Then the settings stamp, which changes at every save and so is always written and synced;
    // it does not depend on the number of notes.
    void settings_stamp() {
        BenchApp bench(1);
        QVERIFY(bench.isValid());
        QBENCHMARK {
            Json settings = bench.app->storage.get_settings();
            settings["last_saved"] = iso_text(local_now()).toStdString();
            bench.app->storage.save_settings(settings);
        }
    }

    // The disk's floor for a save after an edit: the notes file's bytes written atomically on
    // their own (temporary file, fsync, rename, the folder synced), with no record collected.
    void write_notes_file_alone_data() { counts(); }
    void write_notes_file_alone() {
        QFETCH(int, notes);
        BenchApp bench(notes);
        QVERIFY(bench.isValid());
        RecordCache cache;
        QByteArray bytes = cache.notes_file(bench.app->notes);
        const QString path = bench.data_file(QStringLiteral("floor.json"));
        int round = 0;
        QBENCHMARK {
            // A different byte each round, as an edit makes, so no layer can skip the write.
            bytes[bytes.size() / 2] = static_cast<char>('a' + ++round % 26);
            QVERIFY(write_file_atomically(path, bytes).isEmpty());
        }
    }

private:
    // A sync folder that another computer shares, set in the settings: its file holds every
    // note. Returns the folder.
    static QString share_a_folder(BenchApp& bench) {
        const QString folder = bench._root.filePath(QStringLiteral("cloud"));
        if (!QDir().mkpath(folder + QStringLiteral("/wispen-sync")))
            qFatal("The sync folder cannot be made");
        Json others = Json::array();
        for (const NoteWindow* each : bench.app->notes)
            others.push_back(each->to_dict());
        QFile other(folder + QStringLiteral("/wispen-sync/laptop-00000000.json"));
        if (!other.open(QIODevice::WriteOnly))
            qFatal("The other computer's file cannot be written");
        other.write(QByteArray::fromStdString(
            Json{{"computer", "laptop-00000000"}, {"name", "laptop"}, {"notes", others}}.dump(2)));
        other.close();
        // It arrived a while before this computer's edit, as the other computer's saves do: by
        // the time of the edit its stamp has settled. Meanwhile the windows come up and one of
        // the notes takes the caret, as on a desktop.
        QTest::qWait(platform::SETTLED_AFTER_MS + 50);
        Json settings = bench.app->storage.get_settings();
        settings["sync_path"] = folder.toStdString();
        bench.app->storage.save_settings(settings);
        return folder;
    }

    static void saves_after_an_edit(BenchApp& bench, int notes) {
        NoteWindow* note = bench.app->notes.at(notes / 2);
        // The program's first save lays out every note; each later one only the notes that
        // changed since, which is the save a running program makes after an edit.
        bench.app->_do_save();
        int round = 0;
        QBENCHMARK {
            // Changed without reporting, so that only the save is measured.
            const QSignalBlocker quiet(note->_title);
            note->_title->setText(QStringLiteral("edit %1").arg(++round));
            bench.app->_do_save();
        }
        QVERIFY(read_notes_file(bench).contains(QStringLiteral("edit %1").arg(round).toUtf8()));
    }

    static void counts() {
        QTest::addColumn<int>("notes");
        for (int count : {100, 1000})
            QTest::newRow(qPrintable(QString::number(count))) << count;
    }

    static QByteArray read_notes_file(const BenchApp& bench) {
        QFile file(bench.data_file(QStringLiteral("notes.json")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

QTEST_MAIN(BenchSaving)
#include "bench_saving.moc"
