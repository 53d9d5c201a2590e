#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// What decides which display platform the program starts on, as the process finds it.
struct DisplayEnvironment {
    QString kernel;             // the kernel's name, "linux" on Linux
    QByteArray wayland_display; // WAYLAND_DISPLAY: a Wayland session
    QByteArray display;         // DISPLAY: an X server, on Wayland through XWayland
    QByteArray qpa_platform;    // QT_QPA_PLATFORM: the user's own choice

    static DisplayEnvironment current();
};

// The value QT_QPA_PLATFORM should take for `environment`, or an empty array to leave the
// choice to the user and Qt. A Wayland session lets no program place its own windows, so
// stored positions, the cascade and dragging a note by its header would all do nothing there;
// when an X server is reachable too, the program runs on it instead.
QByteArray chosen_display_platform(const DisplayEnvironment& environment);

// Puts the choice for this process into effect; runs before the QApplication is built.
void choose_display_platform();

// Whether `message`, a line the toolkit logs, is its last word on a connection to the display
// server that broke: the X server or the Wayland compositor has gone, and the toolkit ends the
// process right after the line, without returning to the program.
bool is_display_lost_message(const QString& message);

// Runs `action` once, on the GUI thread, when the toolkit reports a broken display connection,
// before it ends the process; nothing of the program has been torn down yet. An empty action
// stops the watch. The toolkit's own message handling goes on as before.
void on_display_lost(std::function<void()> action);
