/*
 * Joins a computer's sync file from parts already laid out, adding just the keys, commas and outer
 * indents between them.
 */
#include "sync/computer_file.h"

namespace computer_file {

QByteArray nested_layout(const Json& value, int depth) {
    // Invalid UTF-8 becomes the replacement character; the default handler would throw.
    QByteArray text = QByteArray::fromStdString(value.dump(2, ' ', false, Json::error_handler_t::replace));
    if (depth > 0)
        text.replace('\n', QByteArray("\n") + QByteArray(2 * depth, ' '));
    return text;
}

QByteArray layout(const Parts& parts) {
    static const QByteArray NOTE_INDENT(2 * NOTE_DEPTH, ' ');
    // Only an estimate for the reserve: too low costs a reallocation, not a wrong byte.
    qsizetype size = parts.removed.size() + parts.comebacks.size() + 128;
    for (const QByteArray* note : parts.notes)
        size += note->size() + NOTE_INDENT.size() + 2;
    QByteArray file;
    file.reserve(size + qsizetype(parts.computer.size() + parts.name.size()) * 2);
    file += "{\n  \"computer\": ";
    file += nested_layout(Json(parts.computer), MEMBER_DEPTH);
    file += ",\n  \"name\": ";
    file += nested_layout(Json(parts.name), MEMBER_DEPTH);
    file += ",\n  \"notes\": ";
    // A dump writes an empty array as [] with no line break, so this case must too.
    if (parts.notes.empty()) {
        file += "[]";
    } else {
        file += "[\n";
        for (size_t i = 0; i < parts.notes.size(); ++i) {
            if (i > 0)
                file += ",\n";
            // nested_layout leaves a note's first line unindented, so its 2 * 2 = 4 spaces come
            // from here.
            file += NOTE_INDENT;
            file += *parts.notes[i];
        }
        file += "\n  ]";
    }
    file += ",\n  \"removed\": ";
    file += parts.removed;
    file += ",\n  \"comebacks\": ";
    file += parts.comebacks;
    file += "\n}";
    return file;
}

} // namespace computer_file
