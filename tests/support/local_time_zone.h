#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

// Runs local time in `zone` (a TZ value: a zone name such as "Europe/Berlin", or a POSIX rule)
// until it goes out of scope, then puts back the zone the test started with.
class LocalTimeZone {
public:
    explicit LocalTimeZone(const QByteArray& zone)
        : _was_set(qEnvironmentVariableIsSet("TZ")), _saved(qgetenv("TZ")) {
        qputenv("TZ", zone);
        tzset();
    }
    ~LocalTimeZone() {
        if (_was_set)
            qputenv("TZ", _saved);
        else
            qunsetenv("TZ");
        tzset();
    }
    LocalTimeZone(const LocalTimeZone&) = delete;
    LocalTimeZone& operator=(const LocalTimeZone&) = delete;

private:
    bool _was_set;
    QByteArray _saved;
};
