#include "app/record_cache.h"

#include "note_window/note_window.h"
#include "storage/json_layout.h"

#include <QSet>

namespace {

// Numbers the records made, across every cache, so that no two versions of any record share one.
quint64 next_version() {
    static quint64 made = 0;
    return ++made;
}

} // namespace

QByteArray RecordCache::notes_file(const QList<NoteWindow*>& notes) {
    bool changed = _joined_file.isNull() || notes != _joined_notes;
    for (const NoteWindow* note : notes)
        changed |= refresh(note, _entries[note]);
    if (!changed)
        return _joined_file;

    QList<QByteArray> texts;
    texts.reserve(notes.size());
    _joined_records.clear();
    _joined_records.reserve(notes.size());
    for (const NoteWindow* note : notes) {
        const Entry& entry = *_entries.constFind(note);
        texts.append(entry.text);
        _joined_records.push_back(SavedRecord{entry.record, entry.version});
    }
    forget_removed_notes(notes);
    _joined_notes = notes;
    _joined_file = json_array_layout(texts);
    return _joined_file;
}

std::vector<SavedRecord> RecordCache::records_of(const QByteArray& file, const QList<NoteWindow*>& notes) {
    // Only the very bytes notes_file gave are known to be made of those records.
    if (!_joined_file.isNull() && file.constData() == _joined_file.constData() && notes == _joined_notes)
        return _joined_records;
    return records(notes);
}

const QByteArray& RecordCache::record_text(const NoteWindow* note) {
    Entry& entry = _entries[note];
    refresh(note, entry);
    return entry.text;
}

std::vector<SavedRecord> RecordCache::records(const QList<NoteWindow*>& notes) {
    std::vector<SavedRecord> records;
    records.reserve(notes.size());
    for (const NoteWindow* note : notes) {
        Entry& entry = _entries[note];
        refresh(note, entry);
        records.push_back(SavedRecord{entry.record, entry.version});
    }
    return records;
}

bool RecordCache::refresh(const NoteWindow* note, Entry& entry) {
    // A new entry's state may already match the window by chance (all of it zero or empty):
    // only the text tells whether this record was ever laid out.
    if (!note->update_record_state(entry.state) && !entry.text.isEmpty())
        return false;
    entry.record = std::make_shared<const Json>(note->to_dict());
    entry.text = json_element_layout(*entry.record, TextForm::Utf8);
    entry.version = next_version();
    return true;
}

// A removed note's window is deleted, and a new one may later sit at the same address; its
// entry must not outlive it. The revision in each state already tells two windows apart, so
// this only keeps the memory bounded.
void RecordCache::forget_removed_notes(const QList<NoteWindow*>& notes) {
    if (_entries.size() <= notes.size())
        return;
    const QSet<const NoteWindow*> present(notes.cbegin(), notes.cend());
    for (auto it = _entries.begin(); it != _entries.end();) {
        if (present.contains(it.key()))
            ++it;
        else
            it = _entries.erase(it);
    }
}
