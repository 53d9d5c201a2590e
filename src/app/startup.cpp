#include "app/startup.h"

#include "app/data_folder_lock.h"
#include "app/setting_checks.h"
#include "dialogs/bring_forward.h"
#include "platform/platform.h"
#include "single_instance/single_instance.h"
#include "storage/diagnostic.h"
#include "storage/storage.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QWidget>

QString resource_path(const QString& relative) {
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(relative);
}

void prepare_application(QApplication& application) {
    platform::ignore_broken_pipe();
    application.setApplicationName(QStringLiteral("Wispen"));
    application.setQuitOnLastWindowClosed(false);
    const QString icon_file = resource_path(QStringLiteral("assets/icon.png"));
    if (QFileInfo::exists(icon_file))
        application.setWindowIcon(QIcon(icon_file));
}

int startup_instance_port(const Storage& storage) {
    // A hand-edited port outside 1024-65535, or not a whole number, falls back to the default
    // rather than handing the lock a port it cannot or should not bind. Only peeked at: this
    // start may yet turn out to be a second copy, and the file belongs to the running one.
    const Json settings = storage.peek_settings();
    return checked_instance_port(settings.value("instance_port", Json(DEFAULT_INSTANCE_PORT)));
}

bool claim_data_folder(DataFolderLock& folder_lock, int port) {
    // A folder that cannot be locked is no reason to refuse the user the program.
    if (folder_lock.acquire(port) != DataFolderLock::Outcome::held)
        return true;
    const int holder = folder_lock.holder_port();
    if (holder != 0 && holder != port)
        SingleInstance::send_raise(holder);
    return false;
}

namespace {

void log_line(const QString& message) {
    write_diagnostic(QStringLiteral("App"), message);
}

// Said only once this start is sure to run, so that a second start on a folder whose copy
// listens elsewhere ends as quietly as any other.
void report_listening_port(const SingleInstance& lock) {
    if (!lock.holds_lock()) {
        log_line(QStringLiteral("Could not listen on 127.0.0.1 for the raise signal; a second start on "
                                "this data folder cannot bring this copy forward"));
        return;
    }
    const QString instead = QStringLiteral("; listening on 127.0.0.1:%1 instead").arg(lock.listening_port());
    switch (lock.port_problem()) {
    case SingleInstance::PortProblem::none:
        break;
    case SingleInstance::PortProblem::in_use:
        log_line(QStringLiteral("Port %1 is in use by another program").arg(lock.port()) + instead);
        break;
    case SingleInstance::PortProblem::unusable:
        log_line(QStringLiteral("Port %1 could not be used").arg(lock.port()) + instead);
        break;
    }
}

} // namespace

bool claim_instance(SingleInstance& lock, DataFolderLock& folder_lock) {
    lock.acquire();
    if (!claim_data_folder(folder_lock, lock.listening_port())) {
        lock.release();
        return false;
    }
    report_listening_port(lock);
    return true;
}

std::function<void()> raise_callback_for(QWidget* window) {
    // The entry point releases the lock, which stops the listener for good, before the window
    // goes; and a queued call whose window is gone by the time it runs is dropped by Qt.
    return [widget = window] {
        QMetaObject::invokeMethod(
            widget, [widget] { bring_forward(widget); }, Qt::QueuedConnection);
    };
}
