#include "reminders/quoted_literal.h"

#include <QChar>

namespace {

// Controls, format characters, surrogates, private use, unassigned code points and every
// separator but the plain space: all of them would be invisible or ambiguous in a log line.
bool prints(char32_t c) {
    if (c == U' ')
        return true;
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Separator_Space:
        return false;
    default:
        return true;
    }
}

QString hex_escape(char32_t c) {
    if (c <= 0xff)
        return QStringLiteral("\\x%1").arg(static_cast<uint>(c), 2, 16, QLatin1Char('0'));
    if (c <= 0xffff)
        return QStringLiteral("\\u%1").arg(static_cast<uint>(c), 4, 16, QLatin1Char('0'));
    return QStringLiteral("\\U%1").arg(static_cast<uint>(c), 8, 16, QLatin1Char('0'));
}

// The next code point from `pos` on: a surrogate pair counts as one, a lone surrogate as itself.
char32_t code_point_at(const QString& text, qsizetype& pos) {
    const QChar first = text.at(pos++);
    if (first.isHighSurrogate() && pos < text.size() && text.at(pos).isLowSurrogate())
        return QChar::surrogateToUcs4(first, text.at(pos++));
    return first.unicode();
}

void append_code_point(QString& out, char32_t c) {
    if (QChar::requiresSurrogates(c)) {
        out += QChar(QChar::highSurrogate(c));
        out += QChar(QChar::lowSurrogate(c));
    } else {
        out += QChar(static_cast<char16_t>(c));
    }
}

} // namespace

QString quoted_literal(const QString& text) {
    const bool double_quoted = text.contains(u'\'') && !text.contains(u'"');
    const char32_t quote = double_quoted ? U'"' : U'\'';

    QString out;
    out.reserve(text.size() + 2);
    append_code_point(out, quote);
    for (qsizetype pos = 0; pos < text.size();) {
        const char32_t c = code_point_at(text, pos);
        if (c == quote || c == U'\\') {
            out += u'\\';
            append_code_point(out, c);
        } else if (c == U'\t') {
            out += QStringLiteral("\\t");
        } else if (c == U'\n') {
            out += QStringLiteral("\\n");
        } else if (c == U'\r') {
            out += QStringLiteral("\\r");
        } else if (!prints(c)) {
            out += hex_escape(c);
        } else {
            append_code_point(out, c);
        }
    }
    append_code_point(out, quote);
    return out;
}
