#pragma once

#include <QList>
#include <QRgb>
#include <QString>

#include <optional>
#include <utility>

#include "storage/json.h"

// Everything a note's record is made from, read cheaply from the window: two states that hold
// the same values give the same record. The free text stands in by a revision number, because
// reading it out costs as much as laying it out; every other field is held by value. The fields
// a note carries as its record held them are held as JSON values and compared as written.
//
// The saving keeps one per note and brings it up to date at every save
// (NoteWindow::update_record_state), so a note that did not change costs a comparison of each
// field and no copy of any.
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
    Json reminder_fired;
};
