#pragma once

#include <QList>
#include <QRgb>
#include <QString>

#include <cstring>
#include <optional>
#include <utility>

// Everything a note's record is made from, read cheaply from the window: two states that
// compare equal give the same record. The free text stands in by a revision number, because
// reading it out costs as much as laying it out; every other field is held by value.
struct RecordState {
    QString id;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    QRgb colour = 0;
    double opacity = 0;
    QString title;
    quint64 text_revision = 0;
    QString mode;
    QList<std::pair<QString, bool>> checklist;
    QString created;
    bool visible = false;
    std::optional<QString> reminder;
    bool reminder_fired = false;

    bool operator==(const RecordState& other) const {
        return text_revision == other.text_revision && x == other.x && y == other.y && width == other.width &&
               height == other.height && visible == other.visible && title == other.title &&
               checklist == other.checklist && colour == other.colour &&
               // Bit for bit: 0.0 and -0.0 are equal numbers but are written differently.
               std::memcmp(&opacity, &other.opacity, sizeof opacity) == 0 && mode == other.mode &&
               reminder == other.reminder && reminder_fired == other.reminder_fired && id == other.id &&
               created == other.created;
    }
    bool operator!=(const RecordState& other) const { return !(*this == other); }
};
