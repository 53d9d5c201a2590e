#include "dialogs/bring_forward.h"

#include <QWidget>

void restore_from_minimized(QWidget* window) {
    const Qt::WindowStates state = window->windowState();
    // Only the minimized flag goes, so a maximized window comes back maximized.
    if (state & Qt::WindowMinimized)
        window->setWindowState(state & ~Qt::WindowMinimized);
}

void bring_forward(QWidget* window) {
    // A window closed to the tray while minimized keeps that state too; it must show restored.
    restore_from_minimized(window);
    window->show();
    window->raise();
    window->activateWindow();
}
