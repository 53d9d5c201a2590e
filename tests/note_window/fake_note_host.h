#pragma once

#include <QIcon>
#include <QPixmap>
#include <QWidget>

#include <memory>

#include "note_window/note_host.h"
#include "note_window/note_window.h"
#include "storage/json.h"

// Stands in for the controller: a note count and a main window that a test places where it likes.
class FakeNoteHost : public NoteHost {
public:
    FakeNoteHost() : main(std::make_unique<QWidget>()) {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::magenta);
        icon = QIcon(pixmap);
        main->move(40, 50);
        main->resize(200, 300);
    }

    QIcon note_icon() const override { return icon; }
    int note_count() const override { return count; }
    QWidget* main_window() const override { return main.get(); }
    // No other notes stand anywhere.
    QSet<QPoint> note_places() const override { return {}; }

    QIcon icon;
    int count = 0;
    std::unique_ptr<QWidget> main;
};

// A note with counting callbacks installed, the way the controller installs its own.
struct CountedNote {
    explicit CountedNote(FakeNoteHost& host, const Json* record = nullptr,
                         const QString& colour = QStringLiteral("#3d2e6e"), double opacity = 0.92)
        : note(std::make_unique<NoteWindow>(&host, colour, QStringLiteral("#f0f0ff"), opacity, record)) {
        note->on_change = [this] { ++changes; };
        note->on_hide = [this](NoteWindow* hidden) {
            ++hides;
            last_hidden = hidden;
        };
    }

    std::unique_ptr<NoteWindow> note;
    int changes = 0;
    int hides = 0;
    NoteWindow* last_hidden = nullptr;
};

inline Json record_from(const char* text) {
    return Json::parse(text);
}
