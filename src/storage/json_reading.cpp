#include "storage/json_reading.h"

#include "storage/file_calls.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QThread>

#include <optional>

namespace {

// Deeper documents than this are refused: writing one back, and every reader that walks it,
// would recurse once per level.
constexpr int MAX_NESTING = 512;

constexpr int OPEN_ATTEMPTS = 5;
constexpr unsigned long OPEN_RETRY_PAUSE_MS = 120;

JsonRead failed_read(JsonRead::Outcome outcome, const QString& problem) {
    JsonRead read;
    read.outcome = outcome;
    read.problem = problem;
    return read;
}

JsonRead unreadable(const QString& problem) {
    return failed_read(JsonRead::Outcome::Unreadable, problem);
}

// Opens `file`, trying again after a short pause while the system refuses. Returns why the
// last try failed, or an empty string.
QString open_with_retries(QFile& file) {
    QString refusal;
    for (int attempt = 1; attempt <= OPEN_ATTEMPTS; ++attempt) {
        if (attempt > 1)
            QThread::msleep(OPEN_RETRY_PAUSE_MS);
        refusal = open_for_reading(file);
        if (refusal.isEmpty())
            return refusal;
    }
    return refusal;
}

bool starts_with_byte_order_mark(const QByteArray& bytes) {
    return bytes.startsWith("\xEF\xBB\xBF");
}

bool is_valid_utf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(bytes);
    return !decoder.hasError();
}

bool nesting_within(const QByteArray& bytes, int limit) {
    int depth = 0;
    bool in_string = false;
    bool escaped = false;
    for (const char c : bytes) {
        if (in_string) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit)
                return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The code unit of the "\uXXXX" escape at `pos`, or -1 when there is none.
int escaped_unit(const QByteArray& bytes, qsizetype pos) {
    if (pos + 6 > bytes.size() || bytes[pos] != '\\' || bytes[pos + 1] != 'u')
        return -1;
    int unit = 0;
    for (qsizetype i = pos + 2; i < pos + 6; ++i) {
        const int digit = hex_value(bytes[i]);
        if (digit < 0)
            return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

bool is_high_half(int unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool is_low_half(int unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// `bytes` with every escape of a lone surrogate half inside a string turned into "\ufffd";
// nothing when there is none, which is by far the usual case and costs no copy.
std::optional<QByteArray> with_lone_halves_replaced(const QByteArray& bytes) {
    std::optional<QByteArray> out;
    qsizetype copied = 0;
    bool in_string = false;
    for (qsizetype pos = 0; pos < bytes.size(); ++pos) {
        const char c = bytes[pos];
        if (!in_string) {
            in_string = c == '"';
            continue;
        }
        if (c == '"') {
            in_string = false;
            continue;
        }
        if (c != '\\')
            continue;
        const int unit = escaped_unit(bytes, pos);
        if (unit < 0) {
            ++pos; // the escaped character, which may be a quote or a backslash
            continue;
        }
        const bool paired = is_high_half(unit) && is_low_half(escaped_unit(bytes, pos + 6));
        if (paired) {
            pos += 11;
            continue;
        }
        if (is_high_half(unit) || is_low_half(unit)) {
            if (!out)
                out.emplace().reserve(bytes.size());
            out->append(bytes.constData() + copied, pos - copied).append("\\ufffd");
            copied = pos + 6;
        }
        pos += 5;
    }
    if (out)
        out->append(bytes.constData() + copied, bytes.size() - copied);
    return out;
}

// Builds the document as the library does, except that a whole number too long for 64 bits,
// which the library reads as a real, is kept as the digits the file holds.
class DocumentBuilder : public nlohmann::detail::json_sax_dom_parser<Json> {
public:
    using json_sax_dom_parser::json_sax_dom_parser;

    bool number_float(Json::number_float_t value, const Json::string_t& text) {
        if (text.find_first_of(".eE") != Json::string_t::npos)
            return json_sax_dom_parser::number_float(value, text);
        Json digits = long_whole_number(text);
        return binary(digits.get_binary());
    }
};

Json parsed_document(const QByteArray& bytes) {
    Json document;
    DocumentBuilder builder(document);
    Json::sax_parse(bytes.constBegin(), bytes.constEnd(), &builder);
    return document;
}

// "[json.exception.parse_error.101] parse error at line 1, …" names the library's exception
// class first; the user needs only the part after it.
QString without_exception_tag(const char* what) {
    QString text = QString::fromUtf8(what);
    if (text.startsWith(QLatin1Char('['))) {
        const qsizetype end = text.indexOf(QStringLiteral("] "));
        if (end >= 0)
            text.remove(0, end + 2);
    }
    return text;
}

} // namespace

JsonRead parse_json_document(const QByteArray& bytes, LoneSurrogates lone) {
    // The JSON library quietly skips a byte-order mark; a file that starts with one is not
    // what this program writes, so it is not taken as a document.
    if (starts_with_byte_order_mark(bytes))
        return unreadable(QStringLiteral("it begins with a UTF-8 byte-order mark"));
    if (!is_valid_utf8(bytes))
        return unreadable(QStringLiteral("it is not valid UTF-8"));
    if (!nesting_within(bytes, MAX_NESTING))
        return unreadable(QStringLiteral("it is nested more than %1 levels deep").arg(MAX_NESTING));
    JsonRead read;
    std::optional<QByteArray> replaced;
    if (lone == LoneSurrogates::replaced)
        replaced = with_lone_halves_replaced(bytes);
    read.halves_replaced = replaced.has_value();
    try {
        read.value = parsed_document(replaced ? *replaced : bytes);
    } catch (const Json::exception& error) {
        return unreadable(
            QStringLiteral("it is not valid JSON: %1").arg(without_exception_tag(error.what())));
    }
    read.outcome = JsonRead::Outcome::Parsed;
    return read;
}

JsonRead read_json_file(const QString& path, LoneSurrogates lone) {
    const QFileInfo info(path);
    if (!info.exists())
        return JsonRead{};
    if (info.isDir())
        return unreadable(QStringLiteral("it is a folder"));

    QFile file(path);
    const QString refusal = open_with_retries(file);
    if (!refusal.isEmpty()) {
        // Gone while we waited: then there is nothing to protect.
        if (!QFileInfo::exists(path))
            return JsonRead{};
        return failed_read(JsonRead::Outcome::Unopenable,
                           QStringLiteral("it cannot be opened: %1").arg(refusal));
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return unreadable(QStringLiteral("it cannot be read: %1").arg(file.errorString()));
    return parse_json_document(bytes, lone);
}
