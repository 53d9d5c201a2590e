#include "app/startup.h"

#include "app/data_folder_lock.h"
#include "app/setting_checks.h"
#include "platform/platform.h"
#include "single_instance/single_instance.h"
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

std::function<void()> raise_callback_for(QWidget* window) {
    // The entry point releases the lock, which stops the listener for good, before the window
    // goes; and a queued call whose window is gone by the time it runs is dropped by Qt.
    return [widget = window] {
        QMetaObject::invokeMethod(widget, &QWidget::show, Qt::QueuedConnection);
        QMetaObject::invokeMethod(widget, &QWidget::raise, Qt::QueuedConnection);
        QMetaObject::invokeMethod(
            widget, [widget] { widget->activateWindow(); }, Qt::QueuedConnection);
    };
}
