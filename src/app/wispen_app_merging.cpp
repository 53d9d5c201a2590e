// Where another copy of the notes meets the open ones: the files of notes an earlier run could
// not save, the notes file changed by someone else while this run had it open, and the copies
// in the sync folder. Each goes through the one merge by id; what it gives is shown in the open
// windows at once.
#include "app/wispen_app.h"

#include "main_window/main_window.h"
#include "note_window/note_window.h"
#include "storage/diagnostic.h"
#include "storage/json_layout.h"

#include <QApplication>
#include <QFileInfo>
#include <QSysInfo>
#include <QUuid>

#include <unordered_map>

namespace {

std::string fresh_id() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

// Undo and the merge tell notes apart by their id: a second note with the id of an earlier one
// gets an id of its own, its content as it was.
void give_unique_ids(Json& records, const QString& source) {
    for (const auto& [position, id] : note_merge::make_ids_unique(records, fresh_id))
        write_diagnostic(QStringLiteral("Storage"),
                         QStringLiteral("%1 note %2 has the id %3 of an earlier note; gave it the id %4")
                             .arg(source)
                             .arg(position)
                             .arg(QString::fromStdString(id),
                                  QString::fromStdString(note_merge::id_of(records[position - 1]))));
}

QString title_in(const Json& records, const std::string& id) {
    for (const Json& record : records)
        if (note_merge::id_of(record) == id) {
            const auto title = record.find("title");
            if (title != record.end() && title->is_string() && !title->get_ref<const std::string&>().empty())
                return QStringLiteral("\u201C%1\u201D")
                    .arg(QString::fromStdString(title->get<std::string>()));
        }
    return QStringLiteral("A note");
}

} // namespace

QString WispenApp::_computer_name() const {
    const QString name = QSysInfo::machineHostName();
    return name.isEmpty() ? QStringLiteral("this computer") : name;
}

void WispenApp::_load_saved_notes() {
    Json records = storage.load_notes();
    QStringList merged;
    for (const UnsavedNotes& unsaved : storage.unsaved_notes()) {
        const std::optional<note_merge::Base> base =
            unsaved.base ? std::optional(note_merge::base_of(*unsaved.base)) : std::nullopt;
        note_merge::Copy theirs{unsaved.records, QFileInfo(unsaved.path).fileName().toStdString()};
        theirs.complete = true;
        const note_merge::Result result =
            note_merge::merge(base, note_merge::Copy{records, _computer_name().toStdString()}, theirs);
        for (const Json& removed : result.removed_records)
            storage.keep_removed_record(json_element_layout(removed, TextForm::Utf8));
        records = result.records;
        merged << unsaved.path;
    }
    give_unique_ids(records, QStringLiteral("Saved"));
    _create_notes_from(records, QStringLiteral("saved"));
    if (merged.isEmpty())
        return;
    // The files go once the notes file holds what they held, not before.
    storage.remove_once_saved(merged);
    _do_save();
}

note_merge::Result WispenApp::_merge_in(const std::optional<note_merge::Base>& agreed,
                                        const note_merge::Copy& theirs) {
    Json ours = Json::array();
    for (const NoteWindow* note : notes)
        ours.push_back(note->to_dict());
    note_merge::Copy our_copy{ours, _computer_name().toStdString()};
    if (_sync)
        our_copy.comebacks = _sync->comebacks();
    note_merge::Result result = note_merge::merge(agreed, our_copy, theirs, _busy_notes());
    if (_sync)
        _sync->learn_comebacks(result.comebacks);
    give_unique_ids(result.records, QStringLiteral("Merged"));
    if (!written_alike(result.records, ours)) {
        _show_merged_notes(result.records, result.removed_records);
        _notes_merged = true;
    }
    _tell_of_merge(result, QString::fromStdString(theirs.name));
    return result;
}

std::set<std::string> WispenApp::_busy_notes() const {
    std::set<std::string> busy;
    const QWidget* focus = QApplication::focusWidget();
    for (const NoteWindow* note : notes)
        if (focus && note->isAncestorOf(focus) && note->note_id.is_string())
            busy.insert(note->note_id.get<std::string>());
    return busy;
}

void WispenApp::_show_merged_notes(const Json& records, const std::vector<Json>& removed) {
    std::unordered_map<std::string, NoteWindow*> by_id;
    for (NoteWindow* note : notes)
        if (note->note_id.is_string())
            by_id.emplace(note->note_id.get<std::string>(), note);
    QList<NoteWindow*> unused = notes;
    QList<NoteWindow*> shown;
    for (const Json& record : records) {
        const std::string id = note_merge::id_of(record);
        NoteWindow* same = nullptr;
        if (!id.empty()) {
            const auto found = by_id.find(id);
            if (found != by_id.end() && unused.contains(found->second))
                same = found->second;
        } else {
            for (NoteWindow* note : unused)
                if (written_alike(note->to_dict(), record))
                    same = note;
        }
        if (same && written_alike(same->to_dict(), record)) {
            unused.removeOne(same);
            shown << same;
            continue;
        }
        NoteWindow* note = _make_note_from_record(record);
        // A note from another computer may stand where no screen of this one is.
        if (note->isVisible())
            note->_move_within_reach();
        shown << note;
    }
    for (const Json& record : removed)
        storage.keep_removed_record(json_element_layout(record, TextForm::Utf8));
    notes = shown;
    for (NoteWindow* note : unused)
        _retire(note);
    main_win->refresh_note_list(notes);
}

void WispenApp::_tell_of_merge(const note_merge::Result& result, const QString& from) {
    QStringList news;
    for (const note_merge::Outcome& outcome : result.outcomes) {
        if (outcome.fate == note_merge::Fate::kept)
            news << QStringLiteral("%1 was removed in %2 while it was changed here, so it stays.")
                        .arg(title_in(result.records, outcome.id), from);
        else if (outcome.fate == note_merge::Fate::came_back)
            news << QStringLiteral("%1 was removed here while it was changed in %2, so it is back.")
                        .arg(title_in(result.records, outcome.id), from);
    }
    if (!news.isEmpty())
        _show_tray_message(QStringLiteral("Wispen"), news.join(QLatin1Char('\n')), KEPT_FILE_MESSAGE_MS);
}
