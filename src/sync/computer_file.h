#pragma once

#include "storage/json.h"

#include <QByteArray>

#include <string>
#include <vector>

// A computer's own file in the sync folder, laid out byte for byte as Json::dump(2) lays out its
// object, but joined from parts that are each laid out once: a save after one edit lays out one
// note again, not every note.
namespace computer_file {

// `value` laid out as it stands `depth` levels deep in that file: its own dump(2), each line
// after the first indented by `depth` more steps. Every line break of a dump belongs to the
// layout (texts hold theirs escaped), so indenting after each one is the whole difference.
QByteArray nested_layout(const Json& value, int depth);

// The depth of a note's record in the file: inside the top object's "notes" array.
constexpr int NOTE_DEPTH = 2;
// The depth of a member's value in the top object.
constexpr int MEMBER_DEPTH = 1;

struct Parts {
    std::string computer;
    std::string name;
    // Each note's record as nested_layout(record, NOTE_DEPTH) gives it, in their order.
    std::vector<const QByteArray*> notes;
    // The "removed" and "comebacks" members as nested_layout(value, MEMBER_DEPTH) gives them.
    QByteArray removed;
    QByteArray comebacks;
};

// The bytes of {"computer", "name", "notes", "removed", "comebacks"} laid out with dump(2).
QByteArray layout(const Parts& parts);

} // namespace computer_file
