#pragma once

#include <QIcon>
#include <QPoint>
#include <QSet>

class QWidget;

// What a note window reads from the controller that owns it: the program's icon, and for the
// placement of a new note, how many notes there are and where the main window stands, and for
// a note brought into view, where the notes stand already.
class NoteHost {
public:
    virtual ~NoteHost() = default;
    virtual QIcon note_icon() const = 0;
    virtual int note_count() const = 0;
    virtual QWidget* main_window() const = 0;
    // The top-left corner of every note.
    virtual QSet<QPoint> note_places() const = 0;
};
