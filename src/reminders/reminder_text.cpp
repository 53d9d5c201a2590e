#include "reminders/reminder_text.h"

#include <QDate>
#include <QTime>
#include <QTimeZone>

#include <array>
#include <initializer_list>

namespace {

constexpr int READ_LENGTH = 19;

enum class Field { year, month, day, hour, minute, second, dash, colon, letter_t, white_space };

using Layout = std::initializer_list<Field>;

// In the order they are tried: date T time, date white space time, date T time without seconds.
const std::array<Layout, 3> LAYOUTS = {
    Layout{Field::year, Field::dash, Field::month, Field::dash, Field::day, Field::letter_t, Field::hour,
           Field::colon, Field::minute, Field::colon, Field::second},
    Layout{Field::year, Field::dash, Field::month, Field::dash, Field::day, Field::white_space, Field::hour,
           Field::colon, Field::minute, Field::colon, Field::second},
    Layout{Field::year, Field::dash, Field::month, Field::dash, Field::day, Field::letter_t, Field::hour,
           Field::colon, Field::minute},
};

struct Reading {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

int& slot_of(Reading& reading, Field field) {
    switch (field) {
    case Field::year:
        return reading.year;
    case Field::month:
        return reading.month;
    case Field::day:
        return reading.day;
    case Field::hour:
        return reading.hour;
    case Field::minute:
        return reading.minute;
    default:
        return reading.second;
    }
}

struct Range {
    int low;
    int high;
};

Range range_of(Field field) {
    switch (field) {
    case Field::month:
        return {1, 12};
    case Field::day:
        return {1, 31};
    case Field::hour:
        return {0, 23};
    default:
        return {0, 59};
    }
}

// Only ASCII digits: a reminder written with other scripts' digits is not one of our layouts.
int digit_at(const QString& text, qsizetype pos) {
    if (pos >= text.size())
        return -1;
    const char16_t c = text.at(pos).unicode();
    return c >= u'0' && c <= u'9' ? c - u'0' : -1;
}

// The ways a number field can start at `pos`: {value, length}, longest first.
struct Candidate {
    int value;
    qsizetype length;
};

int candidates_at(const QString& text, qsizetype pos, Field field, std::array<Candidate, 3>& found) {
    int count = 0;
    if (field == Field::year) {
        int value = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = digit_at(text, pos + i);
            if (digit < 0)
                return 0;
            value = value * 10 + digit;
        }
        found[count++] = {value, 4};
        return count;
    }
    const Range range = range_of(field);
    const int first = digit_at(text, pos);
    const int second = digit_at(text, pos + 1);
    if (first >= 0 && second >= 0 && first * 10 + second >= range.low && first * 10 + second <= range.high)
        found[count++] = {first * 10 + second, 2};
    if (first >= range.low && first <= range.high)
        found[count++] = {first, 1};
    // A day padded with a space, the way the C library's asctime writes it.
    if (field == Field::day && pos < text.size() && text.at(pos) == u' ' && second >= 1)
        found[count++] = {second, 2};
    return count;
}

qsizetype white_space_run(const QString& text, qsizetype pos) {
    qsizetype end = pos;
    while (end < text.size() && is_text_white_space(text.at(end).unicode()))
        ++end;
    return end - pos;
}

// Whether the fields from `field` on read `text` from `pos` to its very end. Every number field
// is followed by a fixed separator or by the end, so at most one way through can succeed.
bool read_fields(const QString& text, qsizetype pos, Layout::iterator field, Layout::iterator end,
                 Reading& reading) {
    if (field == end)
        return pos == text.size();
    const auto next = field + 1;
    switch (*field) {
    case Field::dash:
        return pos < text.size() && text.at(pos) == u'-' && read_fields(text, pos + 1, next, end, reading);
    case Field::colon:
        return pos < text.size() && text.at(pos) == u':' && read_fields(text, pos + 1, next, end, reading);
    case Field::letter_t:
        return pos < text.size() && (text.at(pos) == u'T' || text.at(pos) == u't') &&
               read_fields(text, pos + 1, next, end, reading);
    case Field::white_space: {
        for (qsizetype run = white_space_run(text, pos); run > 0; --run) {
            if (read_fields(text, pos + run, next, end, reading))
                return true;
        }
        return false;
    }
    default: {
        std::array<Candidate, 3> found{};
        const int count = candidates_at(text, pos, *field, found);
        for (int i = 0; i < count; ++i) {
            slot_of(reading, *field) = found[i].value;
            if (read_fields(text, pos + found[i].length, next, end, reading))
                return true;
        }
        return false;
    }
    }
}

std::optional<QDateTime> read_layout(const QString& text, const Layout& layout) {
    Reading reading;
    if (!read_fields(text, 0, layout.begin(), layout.end(), reading))
        return std::nullopt;
    const QDate date(reading.year, reading.month, reading.day);
    if (!date.isValid())
        return std::nullopt;
    // UTC only carries the date and time as written: as local time, a moment inside a
    // daylight-saving gap is invalid on some Qt versions and moved by an hour on others.
    return QDateTime(date, QTime(reading.hour, reading.minute, reading.second), QTimeZone::utc());
}

QString two_digits(int value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

std::optional<QDateTime> parse_reminder_text(const QString& text) {
    const QString cut = text.left(READ_LENGTH);
    for (const Layout& layout : LAYOUTS) {
        if (auto moment = read_layout(cut, layout))
            return moment;
    }
    return std::nullopt;
}

bool is_due(const QDateTime& due, const QDateTime& now) {
    if (due.date() != now.date())
        return due.date() < now.date();
    return due.time() <= now.time();
}

QString format_due(const QDateTime& moment) {
    const QDate date = moment.date();
    const QTime time = moment.time();
    return QStringLiteral("%1-%2-%3 %4:%5:%6")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(two_digits(date.month()), two_digits(date.day()), two_digits(time.hour()),
             two_digits(time.minute()), two_digits(time.second()));
}

QString format_now(const QDateTime& whole_seconds, int microsecond) {
    const QString seconds = format_due(whole_seconds);
    if (microsecond == 0)
        return seconds;
    return seconds + QStringLiteral(".%1").arg(microsecond, 6, 10, QLatin1Char('0'));
}

bool is_text_white_space(char32_t c) {
    return (c >= 0x1c && c <= 0x1f) || QChar::isSpace(c);
}

QString trimmed_text(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && is_text_white_space(text.at(begin).unicode()))
        ++begin;
    while (end > begin && is_text_white_space(text.at(end - 1).unicode()))
        --end;
    return text.mid(begin, end - begin);
}
