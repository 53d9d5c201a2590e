#pragma once

#include <QString>
#include <QTest>
#include <QWidget>

// Puts a window into the state a test starts from, as the user leaves it: "closed" (to the
// tray, or by a note's own ×), "behind" another window, "minimized" by its title bar's button
// or the task bar, "minimized maximized" (maximized first), or "closed minimized" (minimized,
// then closed to the tray). Returns false when the window system did not follow.
inline bool leave_window(QWidget* window, const QString& state) {
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        return false;
    if (state.contains(QLatin1String("maximized")))
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
    if (state.contains(QLatin1String("minimized"))) {
        window->setWindowState(window->windowState() | Qt::WindowMinimized);
        if (!QTest::qWaitFor(
                [window] { return window->windowHandle()->windowState() & Qt::WindowMinimized; }))
            return false;
    }
    if (state.startsWith(QLatin1String("closed")))
        window->close();
    return true;
}
