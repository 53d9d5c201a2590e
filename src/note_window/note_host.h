#pragma once

#include <QIcon>

class QWidget;

// What a note window reads from the controller that owns it: the program's icon, and for the
// placement of a new note, how many notes there are and where the main window stands.
class NoteHost {
public:
    virtual ~NoteHost() = default;
    virtual QIcon note_icon() const = 0;
    virtual int note_count() const = 0;
    virtual QWidget* main_window() const = 0;
};
