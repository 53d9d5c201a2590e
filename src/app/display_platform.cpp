#include "app/display_platform.h"

#include <QCoreApplication>
#include <QSysInfo>
#include <QThread>
#include <QtGlobal>

#include <utility>

namespace {

// Never destroyed: the toolkit may still log while the process's static objects are torn down.
std::function<void()>& display_lost_action() {
    static auto* action = new std::function<void()>();
    return *action;
}

QtMessageHandler toolkit_handler = nullptr;
bool watching = false;

bool on_gui_thread() {
    const QCoreApplication* application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

void watch_for_display_loss(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (toolkit_handler)
        toolkit_handler(type, context, message);
    // The action reads the program's windows, which only their own thread may touch.
    if (type == QtDebugMsg || type == QtInfoMsg || !on_gui_thread() || !is_display_lost_message(message))
        return;
    // Taken out first: whatever the action logs must not run it again.
    const std::function<void()> action = std::exchange(display_lost_action(), {});
    if (action)
        action();
}

} // namespace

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

bool is_display_lost_message(const QString& message) {
    // The words of Qt's X11 and Wayland plugins, the only sign they give before ending the
    // process: exit(1) from the X11 plugin, _exit or an abort from the Wayland one.
    static const QLatin1String FAREWELLS[] = {
        QLatin1String("The X11 connection broke"),
        QLatin1String("The Wayland connection broke"),
        QLatin1String("The Wayland connection experienced a fatal error"),
    };
    for (const QLatin1String& farewell : FAREWELLS)
        if (message.startsWith(farewell))
            return true;
    return false;
}

void on_display_lost(std::function<void()> action) {
    display_lost_action() = std::move(action);
    if (watching)
        return;
    watching = true;
    toolkit_handler = qInstallMessageHandler(watch_for_display_loss);
}
