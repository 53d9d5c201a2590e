#pragma once

#include <QDateTime>
#include <QString>

// A local wall-clock moment with the microseconds that QDateTime cannot hold.
struct LocalMoment {
    QDateTime date_time; // local time, whole seconds
    int microsecond = 0; // 0 to 999999
};

// Now, in local time, to the microsecond.
LocalMoment local_now();

// "YYYY-MM-DDTHH:MM:SS.ffffff", without a zone; the point and the six digits are left out
// when the microseconds are zero. This is the form of `created` and `last_saved`.
QString iso_text(const LocalMoment& moment);
