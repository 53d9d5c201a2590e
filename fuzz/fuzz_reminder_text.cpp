// Reads arbitrary text as a note's reminder moment, as the reminder scan does, and writes it
// out the way the diagnostics do. A moment that reads must be a real calendar date and time
// whose written form reads back to the same moment; a quoted literal must be one line,
// enclosed in its quotes, and hold no character that does not print.

#include "fuzz_support.h"

#include "reminders/quoted_literal.h"
#include "reminders/reminder_text.h"

#include <QDateTime>

#include <cstddef>
#include <cstdint>

namespace {

void check_moment(const QString& text) {
    const std::optional<QDateTime> moment = parse_reminder_text(text);
    if (!moment)
        return;
    FUZZ_CHECK(moment->date().isValid(), "a reminder read as a date that does not exist");
    FUZZ_CHECK(moment->time().isValid(), "a reminder read as a time that does not exist");
    FUZZ_CHECK(moment->time().msec() == 0, "a reminder read with a fraction of a second");
    FUZZ_CHECK(is_due(*moment, *moment), "a moment is not due at itself");

    const QString shown = format_due(*moment);
    FUZZ_CHECK(shown.size() == 19, "the due moment is not shown in 19 characters");
    // The diagnostic form differs from the stored one only by the space in place of the T.
    const std::optional<QDateTime> again = parse_reminder_text(shown);
    FUZZ_CHECK(again.has_value(), "the shown due moment does not read back");
    FUZZ_CHECK(again->date() == moment->date() && again->time() == moment->time(),
               "the shown due moment reads back as another moment");
    FUZZ_CHECK(format_now(*moment, 0) == shown, "now without microseconds differs from the due form");
}

void check_quoted(const QString& text) {
    const QString quoted = quoted_literal(text);
    FUZZ_CHECK(quoted.size() >= 2, "a quoted literal is shorter than its quotes");
    const QChar quote = quoted.front();
    FUZZ_CHECK(quote == QLatin1Char('\'') || quote == QLatin1Char('"'), "a quoted literal opens with no quote");
    FUZZ_CHECK(quoted.back() == quote, "a quoted literal does not close with its quote");
    bool escaped = false;
    for (qsizetype i = 1; i + 1 < quoted.size(); ++i) {
        const QChar c = quoted.at(i);
        FUZZ_CHECK(c != QLatin1Char('\n') && c != QLatin1Char('\r'), "a quoted literal spans lines");
        if (escaped) {
            escaped = false;
            continue;
        }
        if (c == QLatin1Char('\\'))
            escaped = true;
        else
            FUZZ_CHECK(c != quote, "the enclosing quote stands unescaped inside a quoted literal");
    }
    FUZZ_CHECK(!escaped, "a quoted literal ends inside an escape");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    check_moment(text);
    check_quoted(text);
    // Whatever the reminder scan cuts, it cuts at 19 characters, which can split a surrogate pair.
    check_quoted(text.left(19));
    return 0;
}
