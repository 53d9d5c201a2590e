#include "app/display_platform.h"

#include <QSysInfo>
#include <QtGlobal>

DisplayEnvironment DisplayEnvironment::current() {
    return DisplayEnvironment{QSysInfo::kernelType(), qgetenv("WAYLAND_DISPLAY"), qgetenv("DISPLAY"),
                              qgetenv("QT_QPA_PLATFORM")};
}

QByteArray chosen_display_platform(const DisplayEnvironment& environment) {
    if (environment.kernel != QLatin1String("linux"))
        return {};
    // Qt reads an empty QT_QPA_PLATFORM as no choice at all, and so does this.
    if (!environment.qpa_platform.isEmpty())
        return {};
    if (environment.wayland_display.isEmpty() || environment.display.isEmpty())
        return {};
    // Wayland stays as the fallback, for a system that lacks Qt's X11 plugin or whose X
    // server refuses the connection.
    return QByteArrayLiteral("xcb;wayland");
}

void choose_display_platform() {
    const QByteArray platform = chosen_display_platform(DisplayEnvironment::current());
    if (!platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform);
}
