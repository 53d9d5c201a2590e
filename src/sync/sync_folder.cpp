#include "sync/sync_folder.h"

#include "storage/atomic_write.h"
#include "storage/file_calls.h"
#include "storage/json_reading.h"
#include "storage/record_check.h"
#include "sync/computer_file.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>
#include <QUuid>

#include <algorithm>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace {

std::optional<platform::FileStamp> stamp_of(const QString& path) {
    platform::FileStamp stamp;
    if (!platform::file_stamp(path.toUtf8().toStdString(), stamp))
        return std::nullopt;
    return stamp;
}

bool same_stamp(const std::optional<platform::FileStamp>& a, const std::optional<platform::FileStamp>& b) {
    return a.has_value() == b.has_value() && (!a || *a == *b);
}

QString canonical(const QString& folder) {
    return QFileInfo(folder).canonicalFilePath();
}

// The key under which the bytes of a file in the folder at `place` (a canonical path) are
// remembered.
QString taken_key(const QString& place, const QString& key) {
    return place + QLatin1Char('\n') + key;
}

QByteArray digest(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// A file name made of the host name and a random part: two data folders on one computer, or
// two computers of one name, still write files of their own.
std::string new_computer_id() {
    QString host = QSysInfo::machineHostName().toLower();
    host.replace(QRegularExpression(QStringLiteral("[^a-z0-9-]")), QStringLiteral("-"));
    if (host.isEmpty())
        host = QStringLiteral("computer");
    const QString random = QUuid::createUuid().toString(QUuid::Id128).left(8);
    return (host.left(40) + QLatin1Char('-') + random).toStdString();
}

Json base_to_json(const note_merge::Base& base) {
    Json object = Json::object();
    for (const auto& [id, record] : base)
        object[id] = record ? *record : Json(nullptr);
    return object;
}

note_merge::Base base_from_json(const Json& object) {
    note_merge::Base base;
    if (!object.is_object())
        return base;
    for (auto it = object.begin(); it != object.end(); ++it)
        base.emplace(it.key(), it.value().is_null() ? std::nullopt : std::optional<Json>(it.value()));
    return base;
}

std::optional<Json> read_document(const QString& path) {
    const JsonRead read = read_json_file(path, LoneSurrogates::replaced);
    if (read.outcome != JsonRead::Outcome::Parsed)
        return std::nullopt;
    return read.value;
}

// The files of `folder` whose names start with `prefix` and end in ".json", either in any case,
// sorted by name. Listed without a name filter, which the folder listing would make into a
// pattern anew at every save.
QStringList json_files_in(const QDir& folder, const QString& prefix = QString()) {
    QStringList names;
    for (const QString& name : folder.entryList(QDir::Files, QDir::Name))
        if (name.startsWith(prefix, Qt::CaseInsensitive) && name.endsWith(QLatin1String(".json"), Qt::CaseInsensitive))
            names << name;
    return names;
}

// A cloud client's copy of wispen.json made when two computers wrote it at once: Dropbox's
// "wispen (… conflicted copy …).json", Syncthing's "wispen.sync-conflict-….json", OneDrive's
// "wispen-<computer>.json", Nextcloud's "wispen (conflicted copy …).json".
bool is_copy_of_shared_file(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("^wispen[ .(_-].*\\.json$"));
    return name != SyncFolder::SHARED_FILE && pattern.match(name).hasMatch();
}

// The "removed" member of a computer's file: each removed note's id with the digest of its
// record as it was removed.
std::map<std::string, std::string> removals_in(const Json& removed) {
    std::map<std::string, std::string> removals;
    if (!removed.is_object())
        return removals;
    for (auto it = removed.begin(); it != removed.end(); ++it)
        removals.emplace(it.key(), it.value().is_string() ? it.value().get<std::string>() : std::string());
    return removals;
}

// Takes out of `records` what is not a note, and says what of them the notes cannot carry.
QString only_notes(Json& records, std::vector<int>* skipped = nullptr) {
    Json notes = Json::array();
    int position = 0;
    for (Json& record : records) {
        ++position;
        if (record.is_object())
            notes.push_back(std::move(record));
        else if (skipped)
            skipped->push_back(position);
    }
    const bool had_others = notes.size() != records.size();
    records = std::move(notes);
    if (had_others)
        return QStringLiteral("holds elements that are not notes, which the next save leaves out");
    for (const Json& record : records)
        if (!part_left_out(record).isEmpty())
            return QStringLiteral("holds parts of notes that the next save leaves out");
    return QString();
}

std::map<std::string, int> comebacks_in(const Json& object) {
    std::map<std::string, int> comebacks;
    if (!object.is_object())
        return comebacks;
    for (auto it = object.begin(); it != object.end(); ++it)
        if (it.value().is_number_integer() && it.value().get<long long>() > 0)
            comebacks.emplace(it.key(), int(std::min<long long>(it.value().get<long long>(), 1 << 30)));
    return comebacks;
}

// The digest of the bytes of the file at `path` when it holds the notes `records` in another
// order, as a computer that lists them otherwise writes them; nothing when it holds others.
} // namespace

SyncFolder::SyncFolder(const QString& data_folder) : _data_folder(data_folder) {
    if (std::optional<Json> state = read_document(_state_path()); state && state->is_object())
        _state = std::move(*state);
    const auto computer = _state.find("computer");
    if (computer != _state.end() && computer->is_string() && !computer->get_ref<const std::string&>().empty())
        _computer = computer->get<std::string>();
    else
        _state["computer"] = _computer = new_computer_id();
}

std::string SyncFolder::name() const {
    const QString host = QSysInfo::machineHostName();
    return host.isEmpty() ? _computer : host.toStdString();
}

QString SyncFolder::_state_path() const {
    return QDir(_data_folder).filePath(STATE_FILE);
}

QString SyncFolder::_own_path(const QString& folder) const {
    return QDir(folder).filePath(COMPUTERS_FOLDER + QLatin1Char('/') + QString::fromStdString(_computer) +
                                 QStringLiteral(".json"));
}

Json& SyncFolder::_object_in(Json& parent, const std::string& key) {
    Json& member = parent[key];
    if (!member.is_object()) {
        member = Json::object();
        _state_changed = true;
    }
    return member;
}

Json& SyncFolder::_folder_state(const QString& folder) {
    return _folder_state_at(canonical(folder));
}

Json& SyncFolder::_folder_state_at(const QString& place) {
    return _object_in(_object_in(_state, "folders"), place.toStdString());
}

QList<FolderCopy> SyncFolder::read_others(const QString& folder) {
    QList<FolderCopy> found;
    const QDir computers(QDir(folder).filePath(COMPUTERS_FOLDER));
    const QString own = QFileInfo(_own_path(folder)).fileName();
    const QString place = canonical(folder);
    for (const QString& name : json_files_in(computers)) {
        if (name == own)
            continue;
        const QString key = QStringLiteral("computer:") + name;
        const QString bytes_key = taken_key(place, key);
        // A file merged as it is now has nothing new: the save after an edit here does not read
        // a thousand notes of another computer's again while nothing has written the file since
        // (its stamp, taken before the bytes were read, says so), nor hash them when it did.
        platform::FileStamp stamp;
        const bool stamped = platform::file_stamp(computers.filePath(name).toUtf8().toStdString(), stamp);
        if (const auto held = _taken_stamps.constFind(bytes_key);
            stamped && held != _taken_stamps.constEnd() && held->settled && *held == stamp)
            continue;
        QFile source(computers.filePath(name));
        if (!open_for_reading(source).isEmpty())
            continue;
        const QByteArray bytes = source.readAll();
        const auto known = _taken_bytes.constFind(bytes_key);
        const QByteArray bytes_digest =
            known != _taken_bytes.constEnd() && known->bytes == bytes ? known->digest : digest(bytes);
        if (taken(folder, key) == bytes_digest) {
            _remember_taken(bytes_key, bytes, bytes_digest, stamped ? &stamp : nullptr);
            continue;
        }
        JsonRead read = parse_json_document(bytes, LoneSurrogates::replaced);
        const std::optional<Json> file =
            read.outcome == JsonRead::Outcome::Parsed ? std::optional(std::move(read.value)) : std::nullopt;
        if (!file || !file->is_object() || !file->contains("notes") || !(*file)["notes"].is_array())
            continue;
        const Json& writer = file->value("name", Json());
        const std::string computer = file->value("computer", std::string());
        FolderCopy copy{computers.filePath(name), key.toStdString(), note_merge::Copy{}, false};
        copy.digest = bytes_digest;
        copy.bytes = bytes;
        if (stamped)
            copy.stamp = stamp;
        copy.copy.records = (*file)["notes"];
        copy.copy.name = writer.is_string() ? writer.get<std::string>() : computer;
        copy.copy.removed = removals_in(file->value("removed", Json()));
        copy.copy.comebacks = comebacks_in(file->value("comebacks", Json()));
        copy.left_out = only_notes(copy.copy.records);
        // A cloud client's conflict copy of this computer's own file.
        copy.tidy_after = computer == _computer;
        found.append(std::move(copy));
    }
    const QDir shared(folder);
    for (const QString& name : json_files_in(shared, QStringLiteral("wispen"))) {
        if (!is_copy_of_shared_file(name))
            continue;
        const std::optional<Json> file = read_document(shared.filePath(name));
        if (!file || !file->is_array())
            continue;
        FolderCopy copy{shared.filePath(name), ("copy:" + name).toStdString(), note_merge::Copy{}, true};
        copy.copy.records = *file;
        copy.copy.name = name.toStdString();
        copy.left_out = only_notes(copy.copy.records);
        found.append(std::move(copy));
    }
    return found;
}

SharedRead SyncFolder::read_shared(const QString& folder) {
    const QString path = QDir(folder).filePath(SHARED_FILE);
    _shared_seen.insert(path, stamp_of(path));
    const QFileInfo info(path);
    if (!info.exists())
        return SharedRead{};
    if (info.isDir())
        return SharedRead{SharedRead::Outcome::unreadable, std::nullopt, QStringLiteral("it is a folder")};
    QFile file(path);
    if (const QString refusal = open_for_reading(file); !refusal.isEmpty())
        return SharedRead{SharedRead::Outcome::unopenable, std::nullopt,
                          QStringLiteral("it cannot be opened: %1").arg(refusal)};
    const QByteArray bytes = file.readAll();
    if (file.error() == QFileDevice::NoError)
        _known_bytes.insert(path, bytes);
    else
        _known_bytes.remove(path);
    if (const auto held = _shared_bytes.constFind(canonical(folder));
        held != _shared_bytes.constEnd() && *held == bytes)
        return SharedRead{};
    const JsonRead read = parse_json_document(bytes, LoneSurrogates::replaced);
    if (read.outcome != JsonRead::Outcome::Parsed)
        return SharedRead{SharedRead::Outcome::unreadable, std::nullopt, read.problem};
    if (!read.value.is_array()) {
        SharedRead other{SharedRead::Outcome::unreadable, std::nullopt,
                         QStringLiteral("it does not hold a JSON array")};
        other.is_json = true;
        return other;
    }

    FolderCopy copy{path, SHARED_FILE.toStdString(), note_merge::Copy{}, false};
    copy.copy.records = read.value;
    copy.copy.name = SHARED_FILE.toStdString();
    copy.left_out = only_notes(copy.copy.records, &copy.skipped);
    SharedRead shared{SharedRead::Outcome::read, std::move(copy), QString()};
    shared.bytes = bytes;
    return shared;
}

std::map<std::string, int> SyncFolder::comebacks() const {
    return comebacks_in(_state.value("comebacks", Json::object()));
}

void SyncFolder::learn_comebacks(const std::map<std::string, int>& comebacks) {
    Json& known = _object_in(_state, "comebacks");
    _comebacks_known = false;
    for (const auto& [id, count] : comebacks)
        if (count > known.value(id, 0)) {
            known[id] = count;
            _state_changed = true;
        }
}

void SyncFolder::came_back(const std::string& id) {
    Json& known = _object_in(_state, "comebacks");
    known[id] = known.value(id, 0) + 1;
    _state_changed = true;
    _comebacks_known = false;
}

const QByteArray& SyncFolder::_comebacks_layout() {
    if (!_comebacks_known) {
        _comebacks_text = computer_file::nested_layout(_state.value("comebacks", Json::object()),
                                                       computer_file::MEMBER_DEPTH);
        _comebacks_known = true;
    }
    return _comebacks_text;
}

void SyncFolder::took_shared(const QString& folder, const QByteArray& bytes) {
    _shared_bytes.insert(canonical(folder), bytes);
}

void SyncFolder::took(const QString& folder, const FolderCopy& copy) {
    if (copy.digest.isEmpty())
        return;
    _object_in(_folder_state(folder), "taken")[copy.key] = copy.digest.toStdString();
    _state_changed = true;
    _remember_taken(taken_key(canonical(folder), QString::fromStdString(copy.key)), copy.bytes, copy.digest,
                    copy.stamp ? &*copy.stamp : nullptr);
}

void SyncFolder::_remember_taken(const QString& key, const QByteArray& bytes, const QByteArray& bytes_digest,
                                 const platform::FileStamp* stamp) {
    _taken_bytes.insert(key, TakenBytes{bytes, bytes_digest});
    if (stamp)
        _taken_stamps.insert(key, *stamp);
    else
        _taken_stamps.remove(key);
}

QByteArray SyncFolder::taken(const QString& folder, const QString& key) const {
    const auto folders = _state.find("folders");
    if (folders == _state.end() || !folders->is_object())
        return QByteArray();
    const auto state = folders->find(QFileInfo(folder).canonicalFilePath().toStdString());
    if (state == folders->end() || !state->is_object() || !state->contains("taken"))
        return QByteArray();
    return QByteArray::fromStdString((*state)["taken"].value(key.toStdString(), std::string()));
}

std::optional<note_merge::Base> SyncFolder::base(const QString& folder, const std::string& key) const {
    const auto folders = _state.find("folders");
    if (folders == _state.end() || !folders->is_object())
        return std::nullopt;
    const auto state = folders->find(QFileInfo(folder).canonicalFilePath().toStdString());
    if (state == folders->end() || !state->is_object())
        return std::nullopt;
    const auto bases = state->find("bases");
    const auto shared = _shared_base.constFind(canonical(folder));
    const bool is_shared = key == SHARED_FILE.toStdString();
    const bool known = is_shared ? shared != _shared_base.constEnd()
                                 : bases != state->end() && bases->is_object() && bases->contains(key);
    note_merge::Base base = !known      ? note_merge::Base{}
                            : is_shared ? shared->base()
                                        : base_from_json((*bases)[key]);
    const auto offered = state->find("offered");
    if (offered == state->end() || !offered->is_object())
        return known ? std::optional(base) : std::nullopt;
    for (auto it = offered->begin(); it != offered->end(); ++it)
        base.emplace(it.key(), it.value());
    return base;
}

void SyncFolder::agree(const QString& folder, const std::string& key, const note_merge::Base& agreed) {
    // wispen.json changes at every save that changes a note: its agreement stays in memory, and
    // a new run falls back on the first versions this computer wrote, which every version
    // there comes from.
    if (key == SHARED_FILE.toStdString()) {
        _shared_base.insert(canonical(folder),
                            SharedAgreement{{}, std::make_shared<const note_merge::Base>(agreed)});
        return;
    }
    _object_in(_folder_state(folder), "bases")[key] = base_to_json(agreed);
    _state_changed = true;
}

note_merge::Base SyncFolder::SharedAgreement::base() const {
    note_merge::Base base;
    for (const std::shared_ptr<const Json>& record : written)
        if (const std::string id = note_merge::id_of(*record); !id.empty())
            base.emplace(id, *record);
    if (gone)
        for (const auto& [id, record] : *gone)
            base.emplace(id, record);
    return base;
}

std::vector<const SyncFolder::NoteLayout*> SyncFolder::_laid_out(const std::vector<SavedRecord>& records) {
    // The layouts of versions no save holds any more go now and then, not at every save.
    if (_layouts.size() > 2 * records.size() + 64) {
        std::unordered_set<quint64> current;
        for (const SavedRecord& saved : records)
            current.insert(saved.version);
        for (auto it = _layouts.begin(); it != _layouts.end();)
            it = current.count(it->first) ? std::next(it) : _layouts.erase(it);
    }
    std::vector<const NoteLayout*> notes;
    notes.reserve(records.size());
    for (const SavedRecord& saved : records) {
        const auto [entry, fresh] = _layouts.try_emplace(saved.version);
        if (fresh)
            entry->second =
                NoteLayout{note_merge::id_of(*saved.record), note_merge::record_digest(*saved.record),
                           computer_file::nested_layout(*saved.record, computer_file::NOTE_DEPTH)};
        notes.push_back(&entry->second);
    }
    return notes;
}

bool SyncFolder::_removed_since(const QString& folder, const QString& place,
                                const std::vector<const NoteLayout*>& notes) {
    // The same notes as last time, each changed or not: nothing was removed since, and the list
    // of removals stands as it is.
    if (const auto last = _written.find(place); last != _written.end()) {
        size_t position = 0;
        bool same = true;
        for (const NoteLayout* note : notes) {
            if (note->id.empty())
                continue;
            if (position == last->size() || (*last)[position].first != note->id) {
                same = false;
                break;
            }
            ++position;
        }
        if (same && position == last->size()) {
            position = 0;
            for (const NoteLayout* note : notes)
                if (!note->id.empty())
                    (*last)[position++].second = note->digest;
            return true;
        }
    }

    Json& state = _folder_state_at(place);
    // Looked up once per note and per earlier id: a hash, not the ordered JSON object, whose
    // lookups walk it from the start.
    std::unordered_set<std::string> now;
    Written written;
    for (const NoteLayout* note : notes)
        if (!note->id.empty() && now.insert(note->id).second)
            written.emplace_back(note->id, note->digest);
    // What was removed before stays removed; what this computer wrote last time and no longer
    // holds was removed since. A note brought back with Ctrl+Z is listed again, and its removal
    // no longer holds.
    Json removed = Json::object();
    std::unordered_set<std::string> listed;
    const Json earlier_removed = state.value("removed", Json::object());
    if (earlier_removed.is_object())
        for (auto it = earlier_removed.begin(); it != earlier_removed.end(); ++it)
            if (!now.count(it.key()) && listed.insert(it.key()).second)
                removed.push_back({it.key(), it.value()});
    for (const auto& [id, digest] : _written_to(folder, place))
        if (!now.count(id) && listed.insert(id).second)
            removed.push_back({id, digest});
    while (removed.size() > size_t(REMOVALS_KEPT))
        removed.erase(removed.begin());
    const auto held = state.find("removed");
    if (held == state.end() || *held != removed) {
        state["removed"] = removed;
        _state_changed = true;
    }
    _removed_text.insert(place, computer_file::nested_layout(removed, computer_file::MEMBER_DEPTH));
    _written[place] = std::move(written);
    return false;
}

SyncFolder::Written SyncFolder::_written_to(const QString& folder, const QString& place) const {
    // This computer's own file says what it wrote last, also after a restart; kept in memory
    // rather than in the state file, which then changes only when an agreement does.
    if (const auto known = _written.constFind(place); known != _written.constEnd())
        return *known;
    Written digests;
    std::unordered_map<std::string, size_t> positions;
    const std::optional<Json> own = read_document(_own_path(folder));
    if (own && own->is_object() && own->contains("notes") && (*own)["notes"].is_array())
        for (const Json& record : (*own)["notes"])
            if (const std::string id = note_merge::id_of(record); !id.empty()) {
                // A later record of the same id took the earlier one's place in the object this
                // was read into before.
                const auto [position, fresh] = positions.emplace(id, digests.size());
                if (fresh)
                    digests.emplace_back(id, note_merge::record_digest(record));
                else
                    digests[position->second].second = note_merge::record_digest(record);
            }
    return digests;
}

QString SyncFolder::write(const QString& folder, const std::vector<SavedRecord>& records,
                          const QByteArray& notes_text, const QList<FolderCopy>& merged, bool write_shared) {
    ++_write_round;
    const QString place = canonical(folder);
    const std::vector<const NoteLayout*> notes = _laid_out(records);
    const bool same_notes = _removed_since(folder, place, notes);
    computer_file::Parts parts{_computer, name(), {}, _removed_text.value(place), _comebacks_layout()};
    parts.notes.reserve(notes.size());
    for (const NoteLayout* note : notes)
        parts.notes.push_back(&note->text);
    const QByteArray own_bytes = computer_file::layout(parts);
    const QString own_path = _own_path(folder);
    QStringList failures;
    if (_must_write(own_path, own_bytes)) {
        QString error = make_private_folder(QFileInfo(own_path).absolutePath());
        if (error.isEmpty())
            error = write_file_atomically(own_path, own_bytes);
        _wrote(own_path, own_bytes, error);
        if (!error.isEmpty())
            failures << error;
    }
    const QString shared_path = QDir(folder).filePath(SHARED_FILE);
    QByteArray shared_bytes = notes_text;
    if (write_shared && _must_write(shared_path, notes_text)) {
        // Another computer that lists the same notes in another order wrote them: writing this
        // order over it would swap the two back and forth at every save of each.
        std::optional<QByteArray> same;
        if (_written_elsewhere(shared_path))
            same = _same_notes_in(shared_path, notes_text, records);
        if (same) {
            shared_bytes = std::move(*same);
        } else if (_replaced_since_read(shared_path)) {
            // Another computer wrote it after this save read it: written over unread, its notes
            // would come back to that computer as this one's older versions of them, and count
            // there as edits. The next save merges it, then writes.
            write_shared = false;
        } else {
            const QString error = write_file_atomically(shared_path, notes_text);
            _wrote(shared_path, notes_text, error);
            if (!error.isEmpty())
                failures << error;
        }
    }
    if (failures.isEmpty())
        _offer(place, records, notes, same_notes);
    else
        _offered_all.remove(place);
    if (failures.isEmpty() && write_shared) {
        _shared_bytes.insert(place, shared_bytes);
        _agree_on_written(place, records, same_notes);
        // Their notes are in both files now.
        for (const FolderCopy& copy : merged)
            if (copy.tidy_after)
                QFile::remove(copy.path);
    }
    return failures.join(QStringLiteral("; "));
}

bool SyncFolder::_replaced_since_read(const QString& path) {
    const auto seen = _shared_seen.constFind(path);
    if (seen == _shared_seen.constEnd())
        return false;
    const std::optional<platform::FileStamp> then = *seen;
    _shared_seen.erase(seen);
    return !same_stamp(stamp_of(path), then);
}

bool SyncFolder::_must_write(const QString& path, const QByteArray& bytes) {
    // Bytes other than those this run last wrote or found there are not there (short of someone
    // writing these very bytes in the moment since): the file is read only to look for the same.
    const auto known = _known_bytes.constFind(path);
    if (known != _known_bytes.constEnd() && known->constData() != bytes.constData() && *known != bytes)
        return true;
    if (!file_holds(path, bytes))
        return true;
    _known_bytes.insert(path, bytes);
    return false;
}

std::optional<QByteArray> SyncFolder::_same_notes_in(const QString& path, const QByteArray& notes_text,
                                                     const std::vector<SavedRecord>& records) {
    QFile file(path);
    if (!open_for_reading(file).isEmpty())
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    // The other order found at the last save, with these very notes: nothing to compare again.
    if (const auto seen = _same_notes_seen.constFind(path);
        seen != _same_notes_seen.constEnd() && seen->first == bytes && seen->second == notes_text)
        return bytes;
    _same_notes_seen.remove(path);
    const JsonRead read = parse_json_document(bytes, LoneSurrogates::replaced);
    if (read.outcome != JsonRead::Outcome::Parsed || !read.value.is_array() ||
        read.value.size() != records.size())
        return std::nullopt;
    std::multiset<std::string> held, ours;
    for (const Json& record : read.value)
        held.insert(note_merge::record_digest(record));
    for (const SavedRecord& saved : records)
        ours.insert(note_merge::record_digest(*saved.record));
    if (held != ours)
        return std::nullopt;
    _same_notes_seen.insert(path, {bytes, notes_text});
    _known_bytes.insert(path, bytes);
    return bytes;
}

void SyncFolder::_wrote(const QString& path, const QByteArray& bytes, const QString& error) {
    if (error.isEmpty()) {
        _known_bytes.insert(path, bytes);
        _written_bytes.insert(path, bytes);
    } else {
        _known_bytes.remove(path);
        _written_bytes.remove(path);
    }
}

bool SyncFolder::_written_elsewhere(const QString& path) const {
    // What the file was found to hold at this save's read, against what this run wrote there
    // last; without either, anyone may have written it.
    const auto found = _known_bytes.constFind(path);
    const auto mine = _written_bytes.constFind(path);
    return found == _known_bytes.constEnd() || mine == _written_bytes.constEnd() || *found != *mine;
}

void SyncFolder::_agree_on_written(const QString& place, const std::vector<SavedRecord>& records,
                                   bool same_notes) {
    SharedAgreement agreed;
    agreed.written.reserve(records.size());
    for (const SavedRecord& saved : records)
        agreed.written.push_back(saved.record);
    agreed.round = _write_round;
    // wispen.json holds these notes now. A note removed here keeps its last version in the
    // base: until every computer has removed it too, wispen.json may show it again, and then it
    // must not come back as new.
    const auto earlier = _shared_base.constFind(place);
    if (earlier != _shared_base.constEnd() && same_notes && earlier->round != 0 &&
        earlier->round + 1 == _write_round) {
        // The same notes as the write just before: none removed since, and none of the removed
        // ones among the notes that write agreed on.
        agreed.gone = earlier->gone;
    } else {
        auto gone = std::make_shared<note_merge::Base>();
        const Json removed = _folder_state_at(place).value("removed", Json::object());
        if (earlier != _shared_base.constEnd() && removed.is_object() && !removed.empty()) {
            std::unordered_map<std::string, const Json*> written_before;
            for (const std::shared_ptr<const Json>& record : earlier->written)
                if (const std::string id = note_merge::id_of(*record); !id.empty())
                    written_before.emplace(id, record.get());
            for (auto it = removed.begin(); it != removed.end(); ++it) {
                if (const auto last = written_before.find(it.key()); last != written_before.end()) {
                    gone->emplace(it.key(), *last->second);
                } else if (earlier->gone) {
                    if (const auto last = earlier->gone->find(it.key());
                        last != earlier->gone->end() && last->second)
                        gone->emplace(it.key(), last->second);
                }
            }
        }
        agreed.gone = std::move(gone);
    }
    _shared_base[place] = std::move(agreed);
}

void SyncFolder::_offer(const QString& place, const std::vector<SavedRecord>& records,
                        const std::vector<const NoteLayout*>& notes, bool same_notes) {
    // The notes the last write offered, all of them already.
    if (same_notes && _offered_all.contains(place))
        return;
    Json& offered = _object_in(_folder_state_at(place), "offered");
    auto known = _offered_ids.find(place);
    if (known == _offered_ids.end()) {
        known = _offered_ids.insert(place, {});
        for (auto it = offered.begin(); it != offered.end(); ++it)
            known->insert(it.key());
    }
    for (size_t i = 0; i < notes.size(); ++i)
        if (!notes[i]->id.empty() && known->insert(notes[i]->id).second) {
            offered.push_back({notes[i]->id, *records[i].record});
            _state_changed = true;
        }
    _offered_all.insert(place);
}

QString SyncFolder::save_state() {
    if (!_state_changed)
        return QString();
    const QByteArray bytes =
        QByteArray::fromStdString(_state.dump(1, ' ', false, Json::error_handler_t::replace));
    if (bytes == _state_written) {
        _state_changed = false;
        return QString();
    }
    const QString error = write_file_atomically(_state_path(), bytes);
    if (error.isEmpty()) {
        _state_written = bytes;
        _state_changed = false;
    }
    return error;
}
