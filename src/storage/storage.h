#pragma once

#include "storage/json.h"
#include "storage/written_files.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The per-user data folder: "Wispen" in APPDATA when that is set, else in the user's home
// folder. Only computes the path; nothing is created.
QString data_folder_path();

struct JsonRead;

// A file of the data folder that reading could not use, and what became of what it held.
struct KeptFile {
    QString path;             // the file as the program names it
    QString kept_as;          // where its content is now: a set-aside name, or `path` when it stayed there
    QString writes_to;        // where this run writes instead of `path`; empty when `path` itself
    bool partly_used = false; // it was read, but holds parts the next write leaves out
    bool replaced = false;    // it held other notes than this run's, which this run's write replaces
};

// The per-user data folder with the settings file and the notes file in it.
class Storage {
public:
    static inline const QString SETTINGS_FILE = QStringLiteral("settings.json");
    static inline const QString NOTES_FILE = QStringLiteral("notes.json");
    static inline const QString REMOVED_FILE = QStringLiteral("removed.json");
    static inline const QString BACKUP_FOLDER = QStringLiteral("backups");
    static constexpr int REMOVED_KEPT = 100;
    static constexpr int BACKUP_DAYS_KEPT = 7;

    Storage();

    QString _path(const QString& name) const;

    // The seven settings keys with their defaults, in the order they are written.
    static Json _default_settings();
    // The settings record merged over the defaults; read afresh at every call.
    Json get_settings() const;
    // The same record, read without touching the file: an unreadable file gives the defaults
    // and stays as it is. For a start that does not own the data folder, which must leave the
    // running copy's files alone.
    Json peek_settings() const;
    // Returns why the file could not be written, naming it, or an empty string.
    QString save_settings(const Json& settings) const;
    static void _apply_startup(const Json& enabled);

    // The records of the notes file as a JSON array; empty when there is nothing readable.
    Json load_notes() const;
    // Writes `records` (a JSON array) to `path`, or to the notes file when `path` is empty.
    // Returns why the file could not be written, naming it, or an empty string.
    QString save_notes(const Json& records, const QString& path = QString()) const;
    // The same write for records already laid out as the file holds them (json_layout).
    QString save_notes_text(const QByteArray& bytes, const QString& path = QString()) const;

    // Appends one note's record, laid out as the notes file holds it (json_element_layout), to
    // the file of removed notes, which keeps the newest REMOVED_KEPT records, newest last.
    // Returns why the file could not be written, naming it, or an empty string.
    QString keep_removed_record(const QByteArray& record_text) const;

    // The local date that names the day's backup of the notes file; tests set their own clock.
    std::function<QDate()> today = [] { return QDate::currentDate(); };

    // What reading did, since the last call, with files it could not use.
    QList<KeptFile> take_kept_files() const;

    // Where this run reads and writes the data folder's file `name`: the file itself, or the
    // file beside it that takes its writes because it must stay as it is.
    QString _current_path(const QString& name) const;

    QString _dir;

private:
    void _keep_unread(const QString& name, const QString& path, const JsonRead& read) const;
    void _keep_before_leaving_out(const QString& path, const Json& records) const;
    void _leave_in_place(const QString& name, const QString& path) const;
    // The notes file as it stands, with the name of the day's backup it becomes once a save
    // has replaced it.
    struct DayStart {
        QString backup_path;
        QByteArray bytes;
    };
    std::optional<DayStart> _day_start_to_keep(const QString& notes_path) const;
    void _keep_day_start(const DayStart& day_start) const;
    QList<QByteArray> _removed_record_texts(const QString& path) const;

    // Reading decides what later writes may replace, so the readers, const to their callers,
    // record it here: the files that must stay as they are, with where their writes go.
    mutable QHash<QString, QString> _written_instead;
    mutable WrittenFiles _written_files;
    mutable QList<KeptFile> _kept_files;
};
