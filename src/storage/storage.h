#pragma once

#include "storage/json.h"

#include <QByteArray>
#include <QString>

// The per-user data folder with the settings file and the notes file in it.
class Storage {
public:
    static inline const QString SETTINGS_FILE = QStringLiteral("settings.json");
    static inline const QString NOTES_FILE = QStringLiteral("notes.json");

    Storage();

    QString _path(const QString& name) const;

    // The seven settings keys with their defaults, in the order they are written.
    static Json _default_settings();
    // The settings record merged over the defaults; read afresh at every call.
    Json get_settings() const;
    void save_settings(const Json& settings) const;
    static void _apply_startup(const Json& enabled);

    // The records of the notes file as a JSON array; empty when there is nothing readable.
    Json load_notes() const;
    // Writes `records` (a JSON array) to `path`, or to the notes file when `path` is empty.
    void save_notes(const Json& records, const QString& path = QString()) const;
    // The same write for records already laid out as the file holds them (json_layout).
    void save_notes_text(const QByteArray& bytes, const QString& path = QString()) const;

    QString _dir;
};
