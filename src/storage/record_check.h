#pragma once

#include "storage/json.h"

#include <QString>

// What a note cannot carry from a record of the notes file back into it: the next save writes
// each note as the note holds it, so a part that loading has to leave out (a field the program
// does not know, a title that is no text, a checklist row that is no object, …) is gone from
// the file after that save. Says, for a diagnostic line, what the first such part of `record`
// is; empty when the note carries all of it. A record that is no object at all is not looked
// at here: loading skips it whole.
QString part_left_out(const Json& record);
