// Saves a fixed set of notes over and over, as fast as the storage allows, until it is killed:
// the notes file, the settings file with a fresh last_saved, and the sync copy. Each round
// changes every note's content, so every round really replaces each file. The crash test
// kills this process at random moments and checks that every file is still whole.
//
//   wispen_save_loop <notes> <sync folder>
// Prints "ready" once the first round is on disk.

#include "storage/storage.h"
#include "storage/timestamp.h"

#include <QCoreApplication>
#include <QDir>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

Json records_for_round(int notes, long round) {
    Json records = Json::array();
    for (int i = 0; i < notes; ++i) {
        Json record = Json::object();
        record["id"] = "note-" + std::to_string(i);
        record["x"] = 100 + i;
        record["y"] = 100;
        record["w"] = 270;
        record["h"] = 260;
        record["color"] = "#3d2e6e";
        record["opacity"] = 0.92;
        record["title"] = "Note " + std::to_string(i);
        // A few hundred bytes per note keep each write long enough for kills to land inside it.
        record["content"] = "round " + std::to_string(round) + "\n" + std::string(200 + (i % 7) * 50, 'x');
        record["mode"] = "text";
        record["checklist"] = Json::array();
        record["created"] = "2024-01-01T00:00:00";
        record["visible"] = true;
        record["reminder"] = nullptr;
        record["reminder_fired"] = false;
        records.push_back(std::move(record));
    }
    return records;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: wispen_save_loop <notes> <sync folder>\n");
        return 2;
    }
    const int notes = std::atoi(argv[1]);
    const QString sync_file = QDir(QString::fromLocal8Bit(argv[2])).filePath(QStringLiteral("wispen.json"));
    const Storage storage;
    for (long round = 0;; ++round) {
        const Json records = records_for_round(notes, round);
        storage.save_notes(records);
        Json settings = storage.get_settings();
        settings["last_saved"] = iso_text(local_now()).toStdString();
        storage.save_settings(settings);
        storage.save_notes(records, sync_file);
        if (round == 0) {
            std::printf("ready\n");
            std::fflush(stdout);
        }
    }
}
