#pragma once

#include "storage/json.h"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

// Merging two copies of the notes by each note's `id`, against what the two copies last agreed
// on. Nothing here looks at a clock, a file's time or a file's name: the same three inputs give
// the same result on every computer, whatever its clock says.
namespace note_merge {

// What two copies last agreed on, per note id. A record holds the fields both agreed on (a field
// it lacks was never agreed); no record means both agreed the note was gone. An id missing from
// the map is one the two copies never agreed anything about.
using Base = std::map<std::string, std::optional<Json>>;

// One copy of the notes.
struct Copy {
    Json records = Json::array();
    // Who holds this copy, as a conflict copy names it ("Laptop", "notes.json").
    std::string name;
    // Notes this copy removed on purpose: each id with the digest (record_digest) of the
    // record as it was removed, or "" when that is not known. A note missing from a copy is
    // removed by it only when its id is here, or when `complete` says the copy holds every
    // note its writer kept.
    std::map<std::string, std::string> removed{};
    bool complete = false;
    // How many times each note came back after a removal (Ctrl+Z), as this copy knows; a note
    // not named here never did. A removal that a copy made before the last time the note came
    // back no longer holds for it.
    std::map<std::string, int> comebacks{};
};

enum class Fate {
    added,     // only theirs had it: now ours has it too
    changed,   // ours took changes from theirs
    removed,   // theirs removed it, and ours had not changed it: it leaves ours
    conflict,  // both changed the same text; a conflict copy holds the version that lost
    kept,      // theirs removed it while ours changed it: it stays
    came_back, // ours removed it while theirs changed it: it comes back
};

struct Outcome {
    std::string id;
    Fate fate;
};

struct Result {
    // Ours with theirs merged in: ours' order, then notes new to ours in theirs' order, each
    // conflict copy right after its note.
    Json records = Json::array();
    std::vector<Outcome> outcomes;
    // The records of the notes that left ours, as ours held them.
    std::vector<Json> removed_records;
    // What the two copies agree on now: the base of the next merge of the same two.
    Base agreed;
    // The comebacks both copies know of: the larger count of each note.
    std::map<std::string, int> comebacks;
    // Whether a change or removal of theirs waits because the user is typing in its note: theirs
    // must be merged again in a later round. A note typed in that theirs did not change since the
    // base has nothing waiting.
    bool waited = false;
};

// The base that says a copy agrees with `records` on every field of every note.
Base base_of(const Json& records);

// Merges `theirs` into `ours`. `base` is what they last agreed on; without one nothing can
// count as removed, and the result is the union of the two. `busy` names notes whose window the
// user is typing in: theirs' version of such a note waits for a later round (or, when `theirs`
// is complete and will not be read again, becomes a conflict copy), so the user's text stays.
Result merge(const std::optional<Base>& base, const Copy& ours, const Copy& theirs,
             const std::set<std::string>& busy = {});

// A short text that differs for every two records that a file would hold differently.
std::string record_digest(const Json& record);

// The id of a record, or an empty string for a record that has no text id.
std::string id_of(const Json& record);

// Gives every record whose id an earlier record of `records` has a fresh id from `fresh_id`,
// leaving its content as it was. Returns the positions (from 1) of the records that got one,
// with their old id.
std::vector<std::pair<int, std::string>> make_ids_unique(Json& records,
                                                         const std::function<std::string()>& fresh_id);

// The title a conflict copy of a note titled `title` carries, naming where it came from.
std::string conflict_title(const std::string& title, const std::string& from);

} // namespace note_merge
