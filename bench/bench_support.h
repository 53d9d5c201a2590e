#pragma once

// What the in-process benchmarks share: a private data folder holding a notes file of a given
// size, and the program's controller built on it exactly as the program builds it.

#include "main_window/main_window.h"
#include "app/wispen_app.h"
#include "note_window/note_window.h"
#include "storage/json.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// Notes that look like a user's: a title, a few lines, some of them checklists, spread over
// the screen, all shown unless `visible` is false.
inline Json bench_note_records(int count, bool visible = true) {
    static const char* const colours[] = {"#3d2e6e", "#1a3d6e", "#6e2e3d", "#2e6e4a", "#6e5a2e"};
    Json records = Json::array();
    for (int i = 0; i < count; ++i) {
        Json record = {
            {"id",
             QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0')).toStdString()},
            {"x", 40 + (i * 37) % 900},
            {"y", 40 + (i * 23) % 500},
            {"w", 270},
            {"h", 260},
            {"color", colours[i % 5]},
            {"opacity", 0.92},
            {"title", QStringLiteral("Note %1 about the weekly plan").arg(i).toStdString()},
            {"content", "Buy milk\nCall the plumber about the kitchen tap\nRead chapter 4"},
            {"mode", i % 4 == 3 ? "checklist" : "text"},
            {"checklist",
             Json::array({{{"text", "first"}, {"checked", true}}, {{"text", "second"}, {"checked", false}}})},
            {"created", "2024-05-01T09:30:00.123456"},
            {"visible", visible},
            {"reminder", nullptr},
            {"reminder_fired", false}};
        records.push_back(record);
    }
    return records;
}

// A private data folder and the controller started on it, then `count` notes attached to the
// controller the way its _create_note attaches one (same window, same callbacks, same order),
// and the list built once.
//
// The notes are not loaded from a file: loading rebuilds the whole list once per note, and the
// rows it throws away are only deleted once the event loop runs, so 1000 notes would leave half
// a million rows alive (tens of GiB) before the first benchmark round. The loading row of
// bench/run.sh measures that path on its own.
class BenchApp {
public:
    explicit BenchApp(int count) {
        qputenv("APPDATA", _root.path().toUtf8());
        QDir(_root.path()).mkpath(QStringLiteral("Wispen"));
        // No sync folder and the default interval: no timer fires during a benchmark round.
        write(QStringLiteral("settings.json"), Json{{"instance_port", 47999}});
        app = std::make_unique<WispenApp>();
        for (const Json& record : bench_note_records(count))
            attach_note(record);
        app->main_win->refresh_note_list(app->notes);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ~BenchApp() {
        app.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    bool isValid() const { return _root.isValid() && app && !app->notes.isEmpty(); }
    QString data_file(const QString& name) const {
        return QDir(_root.filePath(QStringLiteral("Wispen"))).filePath(name);
    }

    QTemporaryDir _root;
    std::unique_ptr<WispenApp> app;

private:
    void attach_note(const Json& record) {
        const QString colour = QString::fromStdString(record.at("color").get<std::string>());
        auto* note = new NoteWindow(app.get(), colour, WispenApp::_text_for(colour),
                                    record.at("opacity").get<double>(), &record);
        app->_listen_to(note);
        app->notes.append(note);
        note->show();
    }

    void write(const QString& name, const Json& value) {
        QFile file(data_file(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray::fromStdString(value.dump(2)));
    }
};

// Runs what the event loop would run before the next keystroke: showing the new rows, layout,
// painting, and deleting the rows that were thrown away.
inline void run_pending_work() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
