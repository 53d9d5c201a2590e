#include "sync/sync_folder.h"

#include "storage/atomic_write.h"
#include "storage/file_calls.h"
#include "storage/json_reading.h"
#include "storage/record_check.h"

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
std::optional<QByteArray> same_notes_in(const QString& path, const Json& records) {
    QFile file(path);
    if (!open_for_reading(file).isEmpty())
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    const JsonRead read = parse_json_document(bytes, LoneSurrogates::replaced);
    if (read.outcome != JsonRead::Outcome::Parsed || !read.value.is_array() ||
        read.value.size() != records.size())
        return std::nullopt;
    std::multiset<std::string> held, ours;
    for (const Json& record : read.value)
        held.insert(note_merge::record_digest(record));
    for (const Json& record : records)
        ours.insert(note_merge::record_digest(record));
    if (held != ours)
        return std::nullopt;
    return digest(bytes);
}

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

Json& SyncFolder::_folder_state(const QString& folder) {
    Json& folders = _state["folders"];
    if (!folders.is_object())
        folders = Json::object();
    Json& state = folders[QFileInfo(folder).canonicalFilePath().toStdString()];
    if (!state.is_object())
        state = Json::object();
    return state;
}

QList<FolderCopy> SyncFolder::read_others(const QString& folder) const {
    QList<FolderCopy> found;
    const QDir computers(QDir(folder).filePath(COMPUTERS_FOLDER));
    const QString own = QFileInfo(_own_path(folder)).fileName();
    for (const QString& name : computers.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        if (name == own)
            continue;
        const QString key = QStringLiteral("computer:") + name;
        QFile source(computers.filePath(name));
        if (!open_for_reading(source).isEmpty())
            continue;
        const QByteArray bytes = source.readAll();
        // A file merged as it is now has nothing new: the save after an edit here does not read
        // a thousand notes of another computer's again.
        const QByteArray bytes_digest = digest(bytes);
        if (taken(folder, key) == bytes_digest)
            continue;
        JsonRead read = parse_json_document(bytes, LoneSurrogates::replaced);
        const std::optional<Json> file =
            read.outcome == JsonRead::Outcome::Parsed ? std::optional(std::move(read.value)) : std::nullopt;
        if (!file || !file->is_object() || !file->contains("notes") || !(*file)["notes"].is_array())
            continue;
        const Json& writer = file->value("name", Json());
        const std::string computer = file->value("computer", std::string());
        FolderCopy copy{computers.filePath(name), key.toStdString(), note_merge::Copy{}, false};
        copy.digest = bytes_digest;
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
    for (const QString& name : shared.entryList({QStringLiteral("wispen*.json")}, QDir::Files, QDir::Name)) {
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

SharedRead SyncFolder::read_shared(const QString& folder) const {
    const QString path = QDir(folder).filePath(SHARED_FILE);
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
    if (_shared_digest.value(QFileInfo(folder).canonicalFilePath()) == digest(bytes))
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
    shared.digest = digest(bytes);
    return shared;
}

std::map<std::string, int> SyncFolder::comebacks() const {
    return comebacks_in(_state.value("comebacks", Json::object()));
}

void SyncFolder::learn_comebacks(const std::map<std::string, int>& comebacks) {
    Json& known = _state["comebacks"];
    if (!known.is_object())
        known = Json::object();
    for (const auto& [id, count] : comebacks)
        if (count > known.value(id, 0))
            known[id] = count;
}

void SyncFolder::came_back(const std::string& id) {
    Json& known = _state["comebacks"];
    if (!known.is_object())
        known = Json::object();
    known[id] = known.value(id, 0) + 1;
}

void SyncFolder::took_shared(const QString& folder, const QByteArray& bytes_digest) {
    _shared_digest.insert(QFileInfo(folder).canonicalFilePath(), bytes_digest);
}

void SyncFolder::took(const QString& folder, const FolderCopy& copy) {
    if (copy.digest.isEmpty())
        return;
    Json& taken = _folder_state(folder)["taken"];
    if (!taken.is_object())
        taken = Json::object();
    taken[copy.key] = copy.digest.toStdString();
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
    const auto shared = _shared_base.constFind(QFileInfo(folder).canonicalFilePath());
    const bool is_shared = key == SHARED_FILE.toStdString();
    const bool known = is_shared ? shared != _shared_base.constEnd()
                                 : bases != state->end() && bases->is_object() && bases->contains(key);
    note_merge::Base base = !known ? note_merge::Base{} : is_shared ? *shared : base_from_json((*bases)[key]);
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
        _shared_base.insert(QFileInfo(folder).canonicalFilePath(), agreed);
        return;
    }
    Json& bases = _folder_state(folder)["bases"];
    if (!bases.is_object())
        bases = Json::object();
    bases[key] = base_to_json(agreed);
}

Json SyncFolder::_removed_since(const QString& folder, const Json& records) {
    Json& state = _folder_state(folder);
    // Looked up once per note and per earlier id: a hash, not the ordered JSON object, whose
    // lookups walk it from the start.
    std::unordered_map<std::string, std::string> now;
    Json written = Json::object();
    for (const Json& record : records)
        if (const std::string id = note_merge::id_of(record); !id.empty() && !now.count(id)) {
            const std::string& digest = now.emplace(id, note_merge::record_digest(record)).first->second;
            written.push_back({id, digest});
        }
    // What was removed before stays removed; what this computer wrote last time and no longer
    // holds was removed since. A note brought back with Ctrl+Z is listed again, and its removal
    // no longer holds.
    Json removed = Json::object();
    std::unordered_set<std::string> listed;
    for (const Json& earlier : {state.value("removed", Json::object()), _written_to(folder)}) {
        if (!earlier.is_object())
            continue;
        for (auto it = earlier.begin(); it != earlier.end(); ++it)
            if (!now.count(it.key()) && listed.insert(it.key()).second)
                removed.push_back({it.key(), it.value()});
    }
    while (removed.size() > size_t(REMOVALS_KEPT))
        removed.erase(removed.begin());
    state["removed"] = removed;
    _written[folder] = std::move(written);
    return removed;
}

Json SyncFolder::_written_to(const QString& folder) const {
    // This computer's own file says what it wrote last, also after a restart; kept in memory
    // rather than in the state file, which then changes only when an agreement does.
    if (const auto known = _written.constFind(folder); known != _written.constEnd())
        return *known;
    Json digests = Json::object();
    const std::optional<Json> own = read_document(_own_path(folder));
    if (own && own->is_object() && own->contains("notes") && (*own)["notes"].is_array())
        for (const Json& record : (*own)["notes"])
            if (const std::string id = note_merge::id_of(record); !id.empty())
                digests[id] = note_merge::record_digest(record);
    return digests;
}

QString SyncFolder::write(const QString& folder, const Json& records, const QByteArray& notes_text,
                          const QList<FolderCopy>& merged, bool write_shared) {
    Json own = Json::object();
    own["computer"] = _computer;
    own["name"] = name();
    own["notes"] = records;
    own["removed"] = _removed_since(folder, records);
    own["comebacks"] = _state.value("comebacks", Json::object());
    const QByteArray own_bytes =
        QByteArray::fromStdString(own.dump(2, ' ', false, Json::error_handler_t::replace));
    const QString own_path = _own_path(folder);
    QStringList failures;
    if (!file_holds(own_path, own_bytes)) {
        QString error = make_private_folder(QFileInfo(own_path).absolutePath());
        if (error.isEmpty())
            error = write_file_atomically(own_path, own_bytes);
        if (!error.isEmpty())
            failures << error;
    }
    const QString shared_path = QDir(folder).filePath(SHARED_FILE);
    QByteArray shared_digest = digest(notes_text);
    if (write_shared && !file_holds(shared_path, notes_text)) {
        // Another computer that lists the same notes in another order wrote them: writing this
        // order over it would swap the two back and forth at every save of each.
        if (const std::optional<QByteArray> same = same_notes_in(shared_path, records))
            shared_digest = *same;
        else if (const QString error = write_file_atomically(shared_path, notes_text); !error.isEmpty())
            failures << error;
    }
    if (failures.isEmpty())
        _offer(folder, records);
    if (failures.isEmpty() && write_shared) {
        took_shared(folder, shared_digest);
        // wispen.json holds these notes now. A note removed here keeps its last version in the
        // base: until every computer has removed it too, wispen.json may show it again, and
        // then it must not come back as new.
        note_merge::Base agreed = note_merge::base_of(records);
        const auto earlier = _shared_base.constFind(QFileInfo(folder).canonicalFilePath());
        if (earlier != _shared_base.constEnd())
            for (auto it = own["removed"].begin(); it != own["removed"].end(); ++it)
                if (const auto last = earlier->find(it.key()); last != earlier->end() && last->second)
                    agreed.emplace(it.key(), last->second);
        agree(folder, SHARED_FILE.toStdString(), agreed);
        // Their notes are in both files now.
        for (const FolderCopy& copy : merged)
            if (copy.tidy_after)
                QFile::remove(copy.path);
    }
    return failures.join(QStringLiteral("; "));
}

void SyncFolder::_offer(const QString& folder, const Json& records) {
    Json& offered = _folder_state(folder)["offered"];
    if (!offered.is_object())
        offered = Json::object();
    std::unordered_set<std::string> known;
    for (auto it = offered.begin(); it != offered.end(); ++it)
        known.insert(it.key());
    for (const Json& record : records) {
        const std::string id = note_merge::id_of(record);
        if (!id.empty() && known.insert(id).second)
            offered.push_back({id, record});
    }
}

QString SyncFolder::save_state() {
    const QByteArray bytes =
        QByteArray::fromStdString(_state.dump(1, ' ', false, Json::error_handler_t::replace));
    if (bytes == _state_written)
        return QString();
    const QString error = write_file_atomically(_state_path(), bytes);
    if (error.isEmpty())
        _state_written = bytes;
    return error;
}
