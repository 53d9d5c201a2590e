#pragma once

#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

// A private world for one test: the data folder, the autostart folder and the state folder
// live in a fresh temporary folder, so no test ever touches the real user's files.
class Sandbox {
public:
    Sandbox() {
        qputenv("APPDATA", app_data().toUtf8());
        qputenv("XDG_CONFIG_HOME", config().toUtf8());
        // The state folder as each system names it; each reads only its own.
        qputenv("XDG_STATE_HOME", state().toUtf8());
        qputenv("LOCALAPPDATA", state().toUtf8());
    }

    bool is_valid() const { return _dir.isValid(); }
    QString path(const QString& name) const { return _dir.filePath(name); }
    QString app_data() const { return _dir.filePath(QStringLiteral("AppData")); }
    QString data_folder() const { return _dir.filePath(QStringLiteral("AppData/Wispen")); }
    QString data_file(const QString& name) const { return QDir(data_folder()).filePath(name); }
    QString config() const { return _dir.filePath(QStringLiteral("config")); }
    QString state() const { return _dir.filePath(QStringLiteral("state")); }
    QString autostart_entry() const {
        return _dir.filePath(QStringLiteral("config/autostart/wispen.desktop"));
    }
    QString capture_file() const { return _dir.filePath(QStringLiteral("stdout.txt")); }

private:
    QTemporaryDir _dir;
};
