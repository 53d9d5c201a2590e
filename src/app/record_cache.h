#pragma once

#include "note_window/record_state.h"
#include "sync/saved_record.h"

#include <QByteArray>
#include <QHash>
#include <QList>

#include <vector>

class NoteWindow;

// The notes file as the save sequence writes it, built from each note's record as laid out in
// that file. A note's record is laid out again only when its RecordState changed since it was
// laid out, and the file is joined again only when a record or the order of the notes changed,
// so a save after one edit lays out one record, and a save with nothing changed lays out none.
class RecordCache {
public:
    // The bytes of the notes file for `notes`, in their order: exactly what json_layout gives
    // for the array of their to_dict records.
    QByteArray notes_file(const QList<NoteWindow*>& notes);

    // `note`'s record as the notes file holds it, laid out as an element of its array.
    const QByteArray& record_text(const NoteWindow* note);

    // Each note's record, in their order, with a version number that is new whenever the record
    // was made again: what the sync folder lays out of a record it lays out once per version.
    std::vector<SavedRecord> records(const QList<NoteWindow*>& notes);
    // The records `file` was joined from, when it is the file notes_file last gave for `notes`;
    // otherwise their records now. The save that just wrote the notes file then looks at no
    // note a second time.
    std::vector<SavedRecord> records_of(const QByteArray& file, const QList<NoteWindow*>& notes);

private:
    struct Entry {
        RecordState state;
        QByteArray text;
        std::shared_ptr<const Json> record;
        quint64 version = 0;
    };

    // Lays `note`'s record out again when it changed; returns whether it did.
    bool refresh(const NoteWindow* note, Entry& entry);
    void forget_removed_notes(const QList<NoteWindow*>& notes);

    QHash<const NoteWindow*, Entry> _entries;
    // The notes the last file was joined from, in their order, that file, and their records.
    QList<NoteWindow*> _joined_notes;
    QByteArray _joined_file;
    std::vector<SavedRecord> _joined_records;
};
