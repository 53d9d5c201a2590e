#include "app/note_record_values.h"

#include "note_window/note_colours.h"

#include <cmath>

QString record_color(const Json& record, const QString& fallback) {
    const auto found = record.find("color");
    if (found == record.end() || !found->is_string())
        return fallback;
    const QString color = QString::fromStdString(found->get<std::string>());
    return is_rrggbb(color) ? color : fallback;
}

double record_opacity(const Json& record, double fallback) {
    const auto found = record.find("opacity");
    if (found == record.end() || !found->is_number())
        return fallback;
    const double opacity = found->get<double>();
    return std::isfinite(opacity) ? opacity : fallback;
}
