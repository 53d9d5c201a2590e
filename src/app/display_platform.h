#pragma once

#include <QByteArray>
#include <QString>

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
