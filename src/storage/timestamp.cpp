/*
 * Splits one reading of the system clock into whole local seconds and leftover microseconds, which
 * the text form joins again.
 */
#include "storage/timestamp.h"

#include <chrono>

LocalMoment local_now() {
    using namespace std::chrono;
    const auto since_epoch = duration_cast<microseconds>(system_clock::now().time_since_epoch());
    // Floor towards the past so that moments before 1970 keep a microsecond in 0..999999.
    const auto seconds = floor<std::chrono::seconds>(since_epoch);
    LocalMoment moment;
    moment.date_time = QDateTime::fromSecsSinceEpoch(seconds.count(), Qt::LocalTime);
    // For -250000 µs the floor is -1 s, leaving 750000.
    moment.microsecond = static_cast<int>((since_epoch - seconds).count());
    return moment;
}

QString iso_text(const LocalMoment& moment) {
    const QString whole = moment.date_time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    if (moment.microsecond == 0)
        return whole;
    // Zero padding keeps the value: 42 becomes ".000042", not ".42".
    return whole + QStringLiteral(".%1").arg(moment.microsecond, 6, 10, QLatin1Char('0'));
}
