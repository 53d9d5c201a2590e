#pragma once

#include <QIcon>
#include <QList>
#include <QString>

class NoteWindow;

// What the main window asks of the controller that owns it: the program's icon, the notes to
// list, and the actions behind its buttons. Tests can host the window without the whole program.
class MainWindowHost {
public:
    virtual ~MainWindowHost() = default;
    virtual QIcon app_icon() const = 0;
    virtual const QList<NoteWindow*>& listed_notes() const = 0;
    virtual void new_note_dialog() = 0;
    virtual void open_settings() = 0;
    virtual void force_sync() = 0;
    virtual void hide_all() = 0;
    virtual void show_all() = 0;
    virtual void _remove_note(NoteWindow* note) = 0;
    // Brings back the note removed last that is not back yet, as it was when it was removed.
    virtual void _restore_removed_note() = 0;
    virtual void _show_tray_message(const QString& title, const QString& text, int duration_ms) = 0;
};
