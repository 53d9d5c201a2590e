#pragma once

#include "storage/json.h"
#include "storage/written_files.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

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
    // For a file partly used: what the next write leaves out, in the user's words; empty for
    // elements that are not notes at all.
    QString left_out{};
    QString started_from{}; // notes an earlier run could not save to it, which this run merged
                            // into its notes; empty when none
    bool replaced = false;  // it held other notes than this run's, which this run's write replaces
};

// Notes an earlier run kept in a file of their own because the notes file could not take them.
struct UnsavedNotes {
    QString path;
    Json records;
    // The notes file as that run last read or wrote it: what the two copies last agreed on.
    // Nothing when that run never read it, so that nothing counts as removed.
    std::optional<Json> base;
};

// Where Storage::keep_unsaved_notes kept the notes that the notes file could not take.
struct KeptNotes {
    QString path;         // empty when they could be kept nowhere
    bool lasting = false; // false when a log-out or a restart may empty the folder they are in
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
    // The settings record merged over the defaults; read afresh at every call. When the file
    // cannot be read, or is gone, the settings of the last good read or write in this run.
    // While settings the user chose wait to be written (choose_settings), those.
    Json get_settings() const;
    // The same record, read without touching the file: an unreadable file gives the defaults
    // and stays as it is. For a start that does not own the data folder, which must leave the
    // running copy's files alone.
    Json peek_settings() const;
    // Returns why the file could not be written, naming it, or an empty string.
    QString save_settings(const Json& settings) const;
    // Writes the settings the user chose. They are in force from now on, written or not: until
    // the file has taken them, get_settings gives them, with what later saves set in them,
    // rather than what the file still holds, and every save_settings tries to write them again.
    // Returns why the file could not be written, naming it, or an empty string.
    QString choose_settings(const Json& chosen) const;
    static void _apply_startup(const Json& enabled);
    // Whether the system's start-at-login list starts this program now.
    static bool _in_startup_list();

    // The records of the notes file as a JSON array; empty when there is nothing readable.
    Json load_notes() const;
    // Writes `records` (a JSON array) to `path`, or to the notes file when `path` is empty.
    // Returns why the file could not be written, naming it, or an empty string.
    QString save_notes(const Json& records, const QString& path = QString()) const;
    // The same write for records already laid out as the file holds them (json_layout).
    QString save_notes_text(const QByteArray& bytes, const QString& path = QString()) const;
    // Keeps the notes laid out in `bytes`, which the notes file could not take, in a file of
    // their own that the next start merges into the notes: "notes.json.unsaved-<time>" beside
    // the notes file, or else in a folder of this data folder's own in Wispen's folder of the
    // user's state folder, both of which outlive a log-out and a restart; only when neither
    // takes them, in such a folder in the user's runtime folder, or else in the temporary
    // folder. Beside it, "<that name>.base" holds the notes file as this run last read or wrote
    // it, the base of that merge. A later call of this run writes to the same file while it can
    // and the file lasts; a file of this run that the new one replaces goes. Writes a
    // diagnostic line naming the file, and saying so when a log-out or a restart may empty its
    // folder, or saying that none could be written.
    KeptNotes keep_unsaved_notes(const QByteArray& bytes) const;

    // Appends one note's record, laid out as the notes file holds it (json_element_layout), to
    // the file of removed notes, which keeps the newest REMOVED_KEPT records, newest last.
    // Returns why the file could not be written, naming it, or an empty string.
    QString keep_removed_record(const QByteArray& record_text) const;
    // The newest note record in the file of removed notes; nothing when the file is missing,
    // holds no note record or cannot be read. Reading changes nothing on disk.
    std::optional<Json> newest_removed_record() const;
    // Takes the newest record equal to `record` out of the file of removed notes, leaving the
    // others as they were. A file that cannot be read is left as it is. Returns why the file
    // could not be read or written, naming it, or an empty string.
    QString drop_removed_record(const Json& record) const;

    // The local date that names the day's backup of the notes file; tests set their own clock.
    std::function<QDate()> today = [] { return QDate::currentDate(); };

    // Every file of notes that an earlier run kept because the notes file could not take them,
    // whatever its name and age, that can be read; one that cannot is named in a diagnostic
    // line and left as it is.
    QList<UnsavedNotes> unsaved_notes() const;
    // Removes the files at `paths`, with their bases, once the notes file holds their notes.
    void remove_once_saved(const QStringList& paths) const;
    // The notes file's records when its bytes are not those this run last read or wrote there:
    // someone else changed it. Nothing when it is unchanged, missing, or cannot be read; one
    // that cannot be read is set aside first, so that the next write does not destroy it.
    std::optional<Json> notes_file_change() const;
    // The notes file as this run last read or wrote it; nothing before the first good read or
    // write.
    std::optional<Json> notes_agreed() const;

    // What reading did, since the last call, with files it could not use.
    QList<KeptFile> take_kept_files() const;

    // Where this run reads and writes the data folder's file `name`: the file itself, or the
    // file beside it that takes its writes because it must stay as it is.
    QString _current_path(const QString& name) const;

    QString _dir;

private:
    // Once the notes file holds what the files merged at start held, they go.
    void _remove_merged_files() const;
    void _remember_agreed_notes(const QString& path) const;
    // The notes file at `target` holds `bytes` now, as this run wrote or found them.
    void _saved_notes_file(const QString& target, const QByteArray& bytes) const;
    // Writes the base of the kept notes at `unsaved` beside them.
    void _keep_base_beside(const QString& unsaved) const;
    // The folders that may hold notes an earlier run could not save: the data folder, and the
    // folders of its own in the state, runtime and temporary folders that exist.
    QStringList _unsaved_folders() const;
    // Writes `bytes` and their base to `target` for keep_unsaved_notes; why it failed, or an
    // empty string.
    QString _keep_unsaved_at(const QString& target, const QByteArray& bytes, bool lasting) const;
    void _keep_unread(const QString& name, const QString& path, const JsonRead& read) const;
    // Keeps a copy of the notes file at `path` when the next save cannot write back all that
    // `read` took from it.
    void _keep_before_leaving_out(const QString& path, const JsonRead& read) const;
    void _leave_in_place(const QString& name, const QString& path) const;
    // Keeps the notes file as it stands as the day's backup, unless the day has one already.
    void _keep_day_start(const QString& notes_path) const;
    // Sends this run's writes of the data folder's file `name` to a new file beside `path`,
    // which stays as it is. Returns that file's path.
    QString _write_beside(const QString& name, const QString& path) const;
    QList<QByteArray> _removed_record_texts(const QString& path) const;

    // Reading decides what later writes may replace, so the readers, const to their callers,
    // record it here: the files that must stay as they are, with where their writes go.
    mutable QHash<QString, QString> _written_instead;
    mutable WrittenFiles _written_files;
    mutable QList<KeptFile> _kept_files;
    // The settings as this run last read or wrote them, merged over the defaults; nothing
    // before the first read or write.
    mutable std::optional<Json> _settings_in_force;
    // Files of notes merged at start, until the notes file holds them.
    mutable QStringList _merged_files;
    // The notes file's bytes as this run last read or wrote them.
    mutable std::optional<QByteArray> _notes_agreed;
    // Where keep_unsaved_notes last kept the notes, and whether that folder lasts.
    mutable QString _unsaved_kept_at;
    mutable bool _unsaved_kept_lasting = false;
    // The settings the user chose are in force but not yet in the settings file.
    mutable bool _settings_unwritten = false;
};
