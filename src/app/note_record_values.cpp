/*
 * Reads single fields of a stored record without changing it, with the caller's fallback for
 * missing ones.
 */
#include "app/note_record_values.h"

#include "note_window/note_colours.h"

QString record_color(const Json& record, const QString& fallback) {
    const auto found = record.find("color");
    // get_ref() throws on a value of another type, such as 7.
    if (found == record.end() || !found->is_string())
        return fallback;
    const QString color = stored_text(found->get_ref<const std::string&>());
    return is_rrggbb(color) ? color : fallback;
}

Json record_opacity(const Json& record, const Json& fallback) {
    const auto found = record.find("opacity");
    return found == record.end() ? fallback : *found;
}
