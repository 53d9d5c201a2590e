#pragma once

#include "platform/platform.h"
#include "storage/json.h"
#include "sync/note_merge.h"
#include "sync/saved_record.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

// A copy of the notes that another computer, or a cloud client, left in the sync folder.
struct FolderCopy {
    QString path;
    // The key its base is kept under: one per file, so that a cloud client's conflict copy of a
    // file is merged on its own.
    std::string key;
    note_merge::Copy copy;
    // A cloud client's conflict copy, which goes once its notes are merged and saved.
    bool tidy_after = false;
    // What of it the notes cannot carry (elements that are not notes, fields the program does
    // not know), which a copy of the file keeps; empty when they carry all of it.
    QString left_out{};
    // The positions (from 1) of the elements that are not notes, which the merge leaves out.
    std::vector<int> skipped{};
    // Of the bytes read.
    QByteArray digest{};
    // The bytes read, which the next save compares with the file rather than hashing it again.
    QByteArray bytes{};
    // The file's stamp right before they were read.
    std::optional<platform::FileStamp> stamp{};
};

// What became of reading wispen.json.
struct SharedRead {
    enum class Outcome {
        unchanged,  // missing, or the notes this computer last wrote or read there
        read,       // `copy` holds its notes
        unreadable, // it holds no array of notes; `problem` says why
        unopenable, // the system refuses to open it for now; it must not be replaced unread
    };
    Outcome outcome = Outcome::unchanged;
    std::optional<FolderCopy> copy{};
    QString problem{};
    // It is JSON, only not a list of notes: nothing to restore, and nothing worth a line.
    bool is_json = false;
    // The bytes read.
    QByteArray bytes{};
};

// The sync folder as several computers share it. Each computer writes a file of its own,
// "wispen-sync/<computer>.json", with its notes and the ids of the notes it removed, and reads
// the others'; one writer per file, so that no cloud client makes a conflicted copy of it and
// no computer's write can lose another's. "wispen.json" holds the merged notes as a plain array
// for a restore on a new computer and for older versions; edits and new notes found in it are
// merged in, but a note missing from it removes nothing.
//
// What this computer last agreed on with each of those files lives in "sync-state.json" in the
// data folder, with this computer's own name.
class SyncFolder {
public:
    static inline const QString SHARED_FILE = QStringLiteral("wispen.json");
    static inline const QString COMPUTERS_FOLDER = QStringLiteral("wispen-sync");
    static inline const QString STATE_FILE = QStringLiteral("sync-state.json");
    static constexpr int REMOVALS_KEPT = 5000;

    explicit SyncFolder(const QString& data_folder);

    // This computer's file name in the folder, stable for this data folder.
    const std::string& computer() const { return _computer; }
    // This computer's name as people know it, which its conflict copies carry.
    std::string name() const;

    // The other computers' files and the cloud clients' conflict copies, each that can be read
    // whole; one that is missing, empty, cut short or still a placeholder is not read this round.
    QList<FolderCopy> read_others(const QString& folder);
    // wispen.json, when it holds notes other than this computer last wrote or read there.
    SharedRead read_shared(const QString& folder);
    // Its notes, as read_shared gave them with `bytes`, are merged: the same bytes are not
    // merged again.
    void took_shared(const QString& folder, const QByteArray& bytes);
    // The same for another computer's file: read_others passes it over while it is unchanged.
    void took(const QString& folder, const FolderCopy& copy);

    std::optional<note_merge::Base> base(const QString& folder, const std::string& key) const;
    // How many times each note came back after a removal, as this computer knows.
    std::map<std::string, int> comebacks() const;
    void learn_comebacks(const std::map<std::string, int>& comebacks);
    // The user brought the note with `id` back after it was removed.
    void came_back(const std::string& id);
    void agree(const QString& folder, const std::string& key, const note_merge::Base& agreed);

    // Writes this computer's file and wispen.json with `records`, each only when its bytes
    // differ from what the folder holds, then takes away the conflict copies in `merged`.
    // Returns why a file could not be written, naming it, or an empty string.
    // `write_shared` false leaves wispen.json as it is this round.
    // Each record's version must be new whenever its record is (RecordCache gives such).
    QString write(const QString& folder, const std::vector<SavedRecord>& records,
                  const QByteArray& notes_text, const QList<FolderCopy>& merged, bool write_shared = true);
    // Writes what this computer agreed on when it changed. Returns why it could not, or "".
    QString save_state();

private:
    // What this computer's file holds of one version of a note.
    struct NoteLayout {
        std::string id;
        std::string digest;
        QByteArray text;
    };
    struct TakenBytes {
        QByteArray bytes;
        QByteArray digest;
    };
    // What this computer last wrote to its own file in a folder: each note's id and digest, in
    // the file's order.
    using Written = std::vector<std::pair<std::string, std::string>>;
    // What this run last agreed on with wispen.json: the records it wrote there, shared with
    // the save that wrote them, and the last versions of notes removed here since, which
    // wispen.json may still show. Laid out as a Base only when wispen.json changed under it.
    struct SharedAgreement {
        std::vector<std::shared_ptr<const Json>> written;
        std::shared_ptr<const note_merge::Base> gone;
        // The write that made it (counted from 1), or 0 for an agreement a merge made.
        quint64 round = 0;
        note_merge::Base base() const;
    };

    QString _state_path() const;
    QByteArray taken(const QString& folder, const QString& key) const;
    // `place` is the folder's canonical path, which keys everything this run holds of it.
    Written _written_to(const QString& folder, const QString& place) const;
    QString _own_path(const QString& folder) const;
    Json& _folder_state(const QString& folder);
    Json& _folder_state_at(const QString& place);
    // The object `key` of `parent`, made one if it is not.
    Json& _object_in(Json& parent, const std::string& key);
    // Each record's layout, made for the versions not laid out before.
    std::vector<const NoteLayout*> _laid_out(const std::vector<SavedRecord>& records);
    const QByteArray& _comebacks_layout();
    void _remember_taken(const QString& key, const QByteArray& bytes, const QByteArray& bytes_digest,
                         const platform::FileStamp* stamp);
    // Another computer can only have a note of this one's from a version this one wrote: the
    // first version this computer wrote of each note is where every later version of it, here
    // or there, comes from, and so the base of a note on which the two have agreed nothing yet.
    // (A later version would make the other computer's older copy look like its own change.)
    void _offer(const QString& place, const std::vector<SavedRecord>& records,
                const std::vector<const NoteLayout*>& notes, bool same_notes);
    // Lists the ids of the notes this computer removed since it last wrote its file, and lays
    // them out. Returns whether the notes are the very ones (the same ids in the same order)
    // that the last call wrote, when nothing can have been removed since.
    bool _removed_since(const QString& folder, const QString& place,
                        const std::vector<const NoteLayout*>& notes);
    // Whether the file at `path` must be written to hold `bytes`, and what a write of them left.
    bool _must_write(const QString& path, const QByteArray& bytes);
    // Whether the file at `path` is another than read_shared found this round.
    bool _replaced_since_read(const QString& path);
    void _wrote(const QString& path, const QByteArray& bytes, const QString& error);
    // Whether someone other than this run may have written the file at `path` since this run
    // last wrote it.
    bool _written_elsewhere(const QString& path) const;
    // The bytes of the file at `path` when it holds the very notes of `records` in another
    // order, which another computer wrote.
    std::optional<QByteArray> _same_notes_in(const QString& path, const QByteArray& notes_text,
                                             const std::vector<SavedRecord>& records);
    // wispen.json holds `records` now.
    void _agree_on_written(const QString& place, const std::vector<SavedRecord>& records, bool same_notes);

    QString _data_folder;
    std::string _computer;
    Json _state = Json::object();
    QByteArray _state_written;
    // Whether _state may differ from what was written: it is laid out only then.
    bool _state_changed = true;
    // By canonical folder, as everything below.
    QHash<QString, Written> _written;
    // The "removed" member of this computer's file as last laid out.
    QHash<QString, QByteArray> _removed_text;
    QByteArray _comebacks_text;
    bool _comebacks_known = false;
    std::unordered_map<quint64, NoteLayout> _layouts;
    // The ids of the notes offered in each folder, and the folders where every note of the last
    // write there was offered.
    QHash<QString, std::unordered_set<std::string>> _offered_ids;
    QSet<QString> _offered_all;
    quint64 _write_round = 0;
    // The bytes of each file of another computer as this run last merged them (or found them
    // merged), with their digest, and the file's stamp right before they were read, by canonical
    // folder and key: an unchanged stamp spares reading them, equal bytes spare hashing them.
    QHash<QString, TakenBytes> _taken_bytes;
    QHash<QString, platform::FileStamp> _taken_stamps;
    // What this run last agreed on with wispen.json, and its bytes then, by the sync folder's
    // canonical path.
    QHash<QString, SharedAgreement> _shared_base;
    QHash<QString, QByteArray> _shared_bytes;
    // What this run last wrote to, or read in, each file it writes, by path.
    QHash<QString, QByteArray> _known_bytes;
    // By path: a file found to hold this computer's notes in another order, and this computer's
    // bytes of them then.
    QHash<QString, std::pair<QByteArray, QByteArray>> _same_notes_seen;
    // By path: what this run last wrote there.
    QHash<QString, QByteArray> _written_bytes;
    // By path: the stamp of wispen.json when this round read it; none when it was not there.
    QHash<QString, std::optional<platform::FileStamp>> _shared_seen;
};
