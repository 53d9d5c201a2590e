#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// A note's reminder moment is local wall-clock text, written as "yyyy-MM-ddTHH:mm:ss". Files
// edited by hand may hold looser forms; these functions read them and write the moments back
// out for the diagnostics.

// Reads the first 19 characters of `text` as "date T time-with-seconds", "date whitespace
// time-with-seconds" or "date T time-without-seconds", the first layout that reads them
// completely. Fields may have one or two digits (the year exactly four), the day may also be
// a space and one digit, the T may be lower case, and the date must exist in the calendar.
// Nothing when no layout fits.
//
// The result is the local wall-clock reading as written, without any conversion, carried as
// UTC so that no time zone rule can move or void it: a moment inside a daylight-saving gap
// keeps the date and time it was written with. Only its date() and time() mean anything;
// compare moments with is_due.
std::optional<QDateTime> parse_reminder_text(const QString& text);

// Whether the wall-clock reading `due` has come at the wall-clock reading `now` (equal counts).
// Compares date and time as written, so moments in a daylight-saving gap or overlap compare
// the way the user reads them.
bool is_due(const QDateTime& due, const QDateTime& now);

// "YYYY-MM-DD HH:MM:SS", from the date and time as written.
QString format_due(const QDateTime& moment);

// As format_due for `whole_seconds` (its milliseconds are not looked at), followed by "." and
// six digits of `microsecond`; the fraction is left out when `microsecond` is 0.
QString format_now(const QDateTime& whole_seconds, int microsecond);

// White space as the reminder layouts and the titles understand it: Unicode white space and
// the four information separators U+001C to U+001F.
bool is_text_white_space(char32_t c);

// `text` without the white space (is_text_white_space) at either end.
QString trimmed_text(const QString& text);
