#pragma once

// Input on a note window as the user gives it: typed text beyond ASCII, events at desktop
// positions, a drag by the header and a resize by the grip.

#include "note_window/note_window.h"
#include "support/typing.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QSizeGrip>
#include <QtTest>

// A mouse event at a desktop position, given to `target` in its own coordinates as they are now,
// so a window that moved under the pointer sees the pointer where it really is.
inline void send_mouse_at(QWidget* target, QEvent::Type type, QPoint global, Qt::MouseButton button,
                          Qt::MouseButtons buttons) {
    const QPointF local(global - target->mapToGlobal(QPoint(0, 0)));
    QMouseEvent event(type, local, local, QPointF(global), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

inline void send_mouse(QWidget* target, QEvent::Type type, QPointF local, Qt::MouseButton button,
                       Qt::MouseButtons buttons) {
    const QPointF global = QPointF(target->mapToGlobal(QPoint(0, 0))) + local;
    QMouseEvent event(type, local, local, global, button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

// Drags the note by its header: a press, `steps` pointer moves of 3 pixels right and 2 down, a
// release.
inline void drag_header(NoteWindow* note, int steps) {
    QPoint pointer = note->mapToGlobal(QPoint(60, 20));
    send_mouse_at(note, QEvent::MouseButtonPress, pointer, Qt::LeftButton, Qt::LeftButton);
    for (int i = 0; i < steps; ++i) {
        pointer += QPoint(3, 2);
        send_mouse_at(note, QEvent::MouseMove, pointer, Qt::NoButton, Qt::LeftButton);
    }
    send_mouse_at(note, QEvent::MouseButtonRelease, pointer, Qt::LeftButton, Qt::NoButton);
}

// Pulls the grip of a shown note by `by`; the window follows once the window system has
// resized it, which the caller waits for.
inline void pull_grip(NoteWindow* note, QPoint by) {
    const QPointF at(10, 10);
    send_mouse(note->_grip, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    send_mouse(note->_grip, QEvent::MouseMove, at + QPointF(by), Qt::NoButton, Qt::LeftButton);
    send_mouse(note->_grip, QEvent::MouseButtonRelease, at + QPointF(by), Qt::LeftButton, Qt::NoButton);
}
