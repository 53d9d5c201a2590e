#include "sync/note_merge.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace note_merge {
namespace {

// The fields whose two different versions cannot both stay in one note: the user's own words.
// Two versions of any other field (a place, a colour, a reminder) have one winner, picked the
// same way on every computer.
const std::set<std::string> TEXT_FIELDS{"title", "content", "checklist"};

// A field as a record holds it: nothing when the record lacks it.
const Json* field(const Json& record, const std::string& key) {
    const auto found = record.find(key);
    return found == record.end() ? nullptr : &*found;
}

bool alike(const Json* a, const Json* b) {
    if (!a || !b)
        return a == b;
    return written_alike(*a, *b);
}

// Whether `record` holds every field as `base` agreed on it. A field the base lacks was never
// agreed on, so it cannot tell a change.
bool unchanged_since(const Json& record, const Json& base) {
    for (auto it = base.begin(); it != base.end(); ++it)
        if (!alike(field(record, it.key()), &it.value()))
            return false;
    return true;
}

// Orders two versions the same way on every computer, whichever of them is its own.
std::string order_key(const Json* value) {
    return value ? value->dump() : std::string();
}

Json part_of(const Json& record, const std::set<std::string>& keys) {
    Json part = Json::object();
    for (const std::string& key : keys)
        if (const Json* value = field(record, key))
            part[key] = *value;
    return part;
}

// The same conflict gives the same copy id everywhere, so every computer makes one copy, once.
std::string copy_id(const std::string& note_id, const Json& losing_text) {
    static const QUuid space = QUuid::fromString(QStringLiteral("6f1f3a52-8a0e-4c55-9a7c-2b5d2f0e9e41"));
    const QByteArray name = QByteArray::fromStdString(note_id + '\n' + losing_text.dump());
    return QUuid::createUuidV5(space, name).toString(QUuid::WithoutBraces).toStdString();
}

constexpr long long DEFAULT_LEFT = 120;
constexpr long long DEFAULT_TOP = 120;
constexpr long long DEFAULT_WIDTH = 270;
constexpr long long COPY_GAP = 16;
// A hand-edited place or width far outside any screen is not added up into an overflow.
constexpr double SANE_LIMIT = 1e9;

long long sane_integer(const Json* value, long long fallback) {
    if (value && value->is_number_integer() && std::abs(value->get<double>()) < SANE_LIMIT)
        return value->get<long long>();
    return fallback;
}

// The left edge right of a note at `x` that is `width` wide. A left edge that cannot be read
// stays as the note had it.
Json beside(const Json* x, const Json* width) {
    if (x && !(x->is_number_integer() && std::abs(x->get<double>()) < SANE_LIMIT))
        return *x;
    return sane_integer(x, DEFAULT_LEFT) + std::max(0LL, sane_integer(width, DEFAULT_WIDTH)) + COPY_GAP;
}

Json conflict_copy(const Json& loser, const std::string& note_id, const std::set<std::string>& text_keys,
                   const std::string& from) {
    Json copy = loser;
    copy["id"] = copy_id(note_id, part_of(loser, text_keys));
    const Json* title = field(loser, "title");
    copy["title"] =
        conflict_title(title && title->is_string() ? title->get<std::string>() : std::string(), from);
    // Beside its note, to its right with a gap, so that both can be read side by side; a place
    // this puts off the screens is brought within reach when the copy is shown.
    copy["x"] = beside(field(loser, "x"), field(loser, "w"));
    copy["y"] = field(loser, "y") ? *field(loser, "y") : Json(DEFAULT_TOP);
    copy["visible"] = true;
    return copy;
}

int comebacks(const Copy& copy, const std::string& id) {
    const auto found = copy.comebacks.find(id);
    return found == copy.comebacks.end() ? 0 : found->second;
}

using Index = std::unordered_map<std::string, const Json*>;

Index index_of(const Json& records) {
    Index index;
    for (const Json& record : records) {
        const std::string id = id_of(record);
        if (!id.empty())
            index.emplace(id, &record);
    }
    return index;
}

const Json* find(const Index& index, const std::string& id) {
    const auto found = index.find(id);
    return found == index.end() ? nullptr : found->second;
}

// A note both copies hold, field by field against the base.
struct NoteMerge {
    Json merged;
    std::optional<Json> copy;
    bool conflict = false;
};

NoteMerge merge_note(const std::string& id, const Json* base, const Json& ours, const Json& theirs,
                     const std::string& ours_name, const std::string& theirs_name) {
    NoteMerge result{ours, std::nullopt, false};
    std::vector<std::string> keys;
    for (auto it = ours.begin(); it != ours.end(); ++it)
        keys.push_back(it.key());
    for (auto it = theirs.begin(); it != theirs.end(); ++it)
        if (!ours.contains(it.key()))
            keys.push_back(it.key());

    std::set<std::string> text_conflicts;
    for (const std::string& key : keys) {
        const Json* o = field(ours, key);
        const Json* t = field(theirs, key);
        if (alike(o, t))
            continue;
        const Json* b = base ? field(*base, key) : nullptr;
        const bool base_known = base != nullptr;
        const bool ours_changed = !base_known || !alike(o, b);
        const bool theirs_changed = !base_known || !alike(t, b);
        bool take_theirs = theirs_changed && !ours_changed;
        if (ours_changed && theirs_changed) {
            if (TEXT_FIELDS.count(key)) {
                text_conflicts.insert(key);
                continue;
            }
            take_theirs = order_key(t) > order_key(o);
        }
        if (!take_theirs)
            continue;
        if (t)
            result.merged[key] = *t;
        else
            result.merged.erase(key);
    }
    if (text_conflicts.empty())
        return result;

    // One version of the words stays in the note, the other goes into a copy beside it. Which
    // one follows from the words alone, so that both computers make the same choice.
    const bool keep_ours = part_of(ours, text_conflicts).dump() >= part_of(theirs, text_conflicts).dump();
    for (const std::string& key : text_conflicts) {
        const Json* winner = keep_ours ? field(ours, key) : field(theirs, key);
        if (winner)
            result.merged[key] = *winner;
        else
            result.merged.erase(key);
    }
    result.copy = keep_ours ? conflict_copy(theirs, id, text_conflicts, theirs_name)
                            : conflict_copy(ours, id, text_conflicts, ours_name);
    result.conflict = true;
    return result;
}

// What the two copies agree on for one note after the merge: every field where the merged
// note and theirs hold the same, and the old agreement for the others.
std::optional<Json> agreement(const Json& merged, const Json& theirs, const std::optional<Json>* old) {
    if (alike(&merged, &theirs))
        return theirs;
    Json agreed = (old && old->has_value()) ? **old : Json::object();
    for (auto it = theirs.begin(); it != theirs.end(); ++it)
        if (alike(field(merged, it.key()), &it.value()))
            agreed[it.key()] = it.value();
    return agreed;
}

} // namespace

std::string record_digest(const Json& record) {
    return QCryptographicHash::hash(QByteArray::fromStdString(record.dump()), QCryptographicHash::Sha1)
        .toHex()
        .toStdString();
}

std::string id_of(const Json& record) {
    if (!record.is_object())
        return std::string();
    const auto id = record.find("id");
    if (id == record.end() || !id->is_string())
        return std::string();
    return id->get<std::string>();
}

std::string conflict_title(const std::string& title, const std::string& from) {
    const std::string origin = "Conflict copy from " + from;
    return title.empty() ? origin : title + " (" + origin + ")";
}

Base base_of(const Json& records) {
    Base base;
    for (const Json& record : records) {
        const std::string id = id_of(record);
        if (!id.empty())
            base.emplace(id, record);
    }
    return base;
}

Result merge(const std::optional<Base>& base, const Copy& ours, const Copy& theirs,
             const std::set<std::string>& busy) {
    Result result;
    const Index our_index = index_of(ours.records);
    const Index their_index = index_of(theirs.records);
    const auto base_entry = [&](const std::string& id) -> const std::optional<Json>* {
        if (!base)
            return nullptr;
        const auto found = base->find(id);
        return found == base->end() ? nullptr : &found->second;
    };
    const auto theirs_removed = [&](const std::string& id) {
        return theirs.complete || theirs.removed.count(id) > 0;
    };
    std::set<std::string> listed;

    for (const Json& record : ours.records) {
        const std::string id = id_of(record);
        if (id.empty()) {
            result.records.push_back(record);
            continue;
        }
        // A second record with the id of an earlier one is not this note: it stays as it is.
        if (!listed.insert(id).second) {
            result.records.push_back(record);
            continue;
        }
        const std::optional<Json>* b = base_entry(id);
        const Json* t = find(their_index, id);
        if (!t) {
            // A removal counts when it removed this very version, or one the two agreed on that
            // ours has not changed since; without either nothing tells, and the note stays.
            const auto removal = theirs.removed.find(id);
            const bool removed_this_version =
                removal != theirs.removed.end() && removal->second == record_digest(record);
            const bool agreed_on_it = b && b->has_value();
            // Ours brought it back after theirs removed it: that removal is over.
            const bool back_since = comebacks(ours, id) > comebacks(theirs, id);
            if (theirs_removed(id) && !back_since && (agreed_on_it || removed_this_version)) {
                const bool unchanged = removed_this_version || unchanged_since(record, **b);
                if (unchanged && !busy.count(id)) {
                    result.removed_records.push_back(record);
                    result.outcomes.push_back({id, Fate::removed});
                    continue;
                }
                if (unchanged)
                    result.waited = true;
                // The removal of a note the user is typing in waits for a later round, as a
                // change of it does; only a copy that is not read again keeps it for good.
                if (!unchanged || theirs.complete)
                    result.outcomes.push_back({id, Fate::kept});
            } else if (!back_since && removal != theirs.removed.end() && !removal->second.empty()) {
                result.outcomes.push_back({id, Fate::kept});
            }
            result.records.push_back(record);
            continue;
        }
        const Json* b_record = (b && b->has_value()) ? &**b : nullptr;
        if (busy.count(id) && !alike(&record, t)) {
            result.records.push_back(record);
            const NoteMerge later = merge_note(id, b_record, record, *t, ours.name, theirs.name);
            result.waited |= later.copy.has_value() || !alike(&later.merged, &record);
            // Theirs' words would be gone with a file that is not read again: they become a copy.
            const Json their_text = part_of(*t, TEXT_FIELDS);
            const bool theirs_wrote =
                !b_record || !written_alike(their_text, part_of(*b_record, TEXT_FIELDS));
            if (theirs.complete && theirs_wrote && !written_alike(their_text, part_of(record, TEXT_FIELDS))) {
                Json copy = conflict_copy(*t, id, TEXT_FIELDS, theirs.name);
                listed.insert(id_of(copy));
                result.records.push_back(std::move(copy));
                result.outcomes.push_back({id, Fate::conflict});
            }
            continue;
        }
        NoteMerge note = merge_note(id, b_record, record, *t, ours.name, theirs.name);
        if (note.conflict)
            result.outcomes.push_back({id, Fate::conflict});
        else if (!alike(&note.merged, &record))
            result.outcomes.push_back({id, Fate::changed});
        result.records.push_back(std::move(note.merged));
        if (note.copy) {
            const std::string copy_id = id_of(*note.copy);
            if (!our_index.count(copy_id) && !their_index.count(copy_id) && listed.insert(copy_id).second)
                result.records.push_back(std::move(*note.copy));
        }
    }

    for (const Json& record : theirs.records) {
        const std::string id = id_of(record);
        if (id.empty()) {
            const bool known = std::any_of(ours.records.begin(), ours.records.end(),
                                           [&](const Json& our) { return written_alike(our, record); });
            if (!known)
                result.records.push_back(record);
            continue;
        }
        if (our_index.count(id) || !listed.insert(id).second)
            continue;
        const std::optional<Json>* b = base_entry(id);
        // Theirs brought it back after ours removed it, or ours never had it.
        const bool back_since = comebacks(theirs, id) > comebacks(ours, id);
        if (b && b->has_value() && !back_since) {
            // Ours removed it after the two agreed on it: it stays removed unless theirs changed
            // it since, when the change would be lost with it.
            if (unchanged_since(record, **b))
                continue;
            result.outcomes.push_back({id, Fate::came_back});
        } else {
            result.outcomes.push_back({id, Fate::added});
        }
        result.records.push_back(record);
    }

    result.comebacks = ours.comebacks;
    for (const auto& [id, count] : theirs.comebacks)
        result.comebacks[id] = std::max(count, comebacks(ours, id));

    result.agreed = base.value_or(Base{});
    const Index merged_index = index_of(result.records);
    std::set<std::string> ids;
    for (const auto& [id, record] : our_index)
        ids.insert(id);
    for (const auto& [id, record] : their_index)
        ids.insert(id);
    // A note both had agreed on and both have removed since: gone, so that theirs bringing it
    // back later counts as bringing it back.
    for (const auto& [id, record] : result.agreed)
        if (record)
            ids.insert(id);
    for (const std::string& id : ids) {
        const Json* m = find(merged_index, id);
        const Json* t = find(their_index, id);
        if (m && t) {
            const auto old = result.agreed.find(id);
            result.agreed[id] = agreement(*m, *t, old == result.agreed.end() ? nullptr : &old->second);
        } else if (!m && !t && theirs_removed(id))
            result.agreed[id] = std::nullopt;
    }
    return result;
}

std::vector<std::pair<int, std::string>> make_ids_unique(Json& records,
                                                         const std::function<std::string()>& fresh_id) {
    std::vector<std::pair<int, std::string>> renamed;
    std::set<std::string> seen;
    int position = 0;
    for (Json& record : records) {
        ++position;
        const std::string id = id_of(record);
        if (id.empty())
            continue;
        if (seen.insert(id).second)
            continue;
        std::string fresh;
        do
            fresh = fresh_id();
        while (seen.count(fresh));
        seen.insert(fresh);
        record["id"] = fresh;
        renamed.emplace_back(position, id);
    }
    return renamed;
}

} // namespace note_merge
