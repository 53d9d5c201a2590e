#include "app/record_cache.h"

#include "note_window/note_window.h"
#include "storage/json_layout.h"

#include <QSet>

QByteArray RecordCache::notes_file(const QList<NoteWindow*>& notes) {
    QList<QByteArray> texts;
    texts.reserve(notes.size());
    for (const NoteWindow* note : notes)
        texts.append(record_text(note));
    forget_removed_notes(notes);
    return json_array_layout(texts);
}

const QByteArray& RecordCache::record_text(const NoteWindow* note) {
    RecordState state = note->record_state();
    Entry& entry = _entries[note];
    if (entry.text.isEmpty() || entry.state != state) {
        entry.text = json_element_layout(note->to_dict(), TextForm::Utf8);
        entry.state = std::move(state);
    }
    return entry.text;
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
