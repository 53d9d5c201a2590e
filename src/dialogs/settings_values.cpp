#include "dialogs/settings_values.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

#include <cmath>
#include <optional>
#include <utility>

namespace {
// English names on purpose: the line reads the same whatever the system's language.
const char* const MONTHS[] = {"January", "February", "March",     "April",   "May",      "June",
                              "July",    "August",   "September", "October", "November", "December"};

// Kept as a date and a time of day rather than a QDateTime: a wall-clock moment that falls in
// a daylight-saving gap must still be shown as written, not moved by the time zone.
using LocalMoment = std::pair<QDate, QTime>;

// Date, optionally "T" (or a space) and a time with optional seconds and fraction, optionally
// a zone offset that is read past without converting: what the save cycle writes and what a
// person editing the file is likely to write.
std::optional<LocalMoment> read_local_iso(const QString& text) {
    // Anchored to the whole text: "$" alone would also let a final line break through.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("([0-9]{4})-([0-9]{2})-([0-9]{2})"
                       "(?:[T ]([0-9]{2}):([0-9]{2})(?::([0-9]{2})(?:[.,][0-9]+)?)?"
                       "(?:Z|[+-][0-9]{2}(?::?[0-9]{2}(?::?[0-9]{2}(?:[.,][0-9]+)?)?)?)?)?")));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt());
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return LocalMoment(date, time);
}

QString two_digits(int value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QString english_moment(const LocalMoment& moment) {
    const auto& [date, time] = moment;
    const int hour = time.hour();
    const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
    return QStringLiteral("%1 %2, %3 at %4:%5 %6")
        .arg(QString::fromLatin1(MONTHS[date.month() - 1]), two_digits(date.day()),
             QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0')), two_digits(hour12),
             two_digits(time.minute()), hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}
} // namespace

QString last_saved_text(const Json* last_saved) {
    if (!last_saved || last_saved->is_null() ||
        (last_saved->is_string() && last_saved->get_ref<const std::string&>().empty()))
        return QStringLiteral("Never");
    if (!last_saved->is_string())
        return QStringLiteral("Unknown");
    const std::optional<LocalMoment> moment =
        read_local_iso(stored_text(last_saved->get_ref<const std::string&>()));
    return moment ? english_moment(*moment) : QStringLiteral("Unknown");
}

QString number_field_text(const Json* value, const QString& fallback) {
    if (!value)
        return fallback;
    if (value->is_number_integer())
        return QString::fromStdString(value->dump());
    if (const std::string digits = long_whole_number_digits(*value); !digits.empty())
        return QString::fromStdString(digits);
    if (value->is_number_float()) {
        const double number = value->get<double>();
        if (!std::isfinite(number))
            return fallback;
        return std::trunc(number) == number && std::fabs(number) < 1e15
                   ? QString::number(static_cast<long long>(number))
                   : QString::number(number, 'g', 15);
    }
    if (value->is_string())
        return stored_text(value->get_ref<const std::string&>());
    return fallback;
}

int read_number_in_range(const QString& text, int low, int high, int fallback) {
    static const QRegularExpression whole_number(QStringLiteral("^[+-]?[0-9]+$"));
    const QString trimmed = text.trimmed();
    if (!whole_number.match(trimmed).hasMatch())
        return fallback;
    bool ok = false;
    const qlonglong number = trimmed.toLongLong(&ok);
    if (!ok || number < low || number > high)
        return fallback;
    return int(number);
}
