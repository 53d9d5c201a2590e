#include "storage/json_reading.h"

#include "storage/file_calls.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QThread>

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

JsonRead parse_json_document(const QByteArray& bytes) {
    // The JSON library quietly skips a byte-order mark; a file that starts with one is not
    // what this program writes, so it is not taken as a document.
    if (starts_with_byte_order_mark(bytes))
        return unreadable(QStringLiteral("it begins with a UTF-8 byte-order mark"));
    if (!is_valid_utf8(bytes))
        return unreadable(QStringLiteral("it is not valid UTF-8"));
    if (!nesting_within(bytes, MAX_NESTING))
        return unreadable(QStringLiteral("it is nested more than %1 levels deep").arg(MAX_NESTING));
    JsonRead read;
    try {
        read.value = Json::parse(bytes.constBegin(), bytes.constEnd());
    } catch (const Json::exception& error) {
        return unreadable(
            QStringLiteral("it is not valid JSON: %1").arg(without_exception_tag(error.what())));
    }
    read.outcome = JsonRead::Outcome::Parsed;
    return read;
}

JsonRead read_json_file(const QString& path) {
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
    return parse_json_document(bytes);
}
