#pragma once

#include <QList>
#include <QRgb>
#include <QString>

#include <optional>
#include <utility>

#include "storage/json.h"

// Everything a note's record is made from, read cheaply from the window: two states that
// compare equal give the same record. The free text stands in by a revision number, because
// reading it out costs as much as laying it out; every other field is held by value. The fields
// a note carries as its record held them are held as JSON values and compared as written.
struct RecordState {
    Json id;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    QRgb colour = 0;
    Json opacity;
    QString title;
    quint64 text_revision = 0;
    Json mode;
    QList<std::pair<QString, bool>> checklist;
    Json created;
    bool visible = false;
    std::optional<QString> reminder;
    bool reminder_fired = false;

    bool operator==(const RecordState& other) const {
        return text_revision == other.text_revision && x == other.x && y == other.y && width == other.width &&
               height == other.height && visible == other.visible && title == other.title &&
               checklist == other.checklist && colour == other.colour &&
               written_alike(opacity, other.opacity) && written_alike(mode, other.mode) &&
               reminder == other.reminder && reminder_fired == other.reminder_fired &&
               written_alike(id, other.id) && written_alike(created, other.created);
    }
    bool operator!=(const RecordState& other) const { return !(*this == other); }
};
