#include "storage/record_check.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace {

// The kinds of value a note takes from a field and writes back as it read it.
enum class Kind {
    Any,        // carried unchanged, whatever it holds
    Text,       // a string
    Number,     // a number that fits a screen coordinate; its fraction is no loss
    Flag,       // true or false
    TextOrNull, // a string, or null for none
    Colour,     // "#" and six hexadecimal digits in either case; "" and null stand for the default
    Checklist,  // an array of checklist rows
};

struct Field {
    const char* key;
    Kind kind;
};

const Field RECORD_FIELDS[] = {
    {"id", Kind::Any},
    {"x", Kind::Number},
    {"y", Kind::Number},
    {"w", Kind::Number},
    {"h", Kind::Number},
    {"color", Kind::Colour},
    {"opacity", Kind::Any},
    {"title", Kind::Text},
    {"content", Kind::Text},
    {"mode", Kind::Any},
    {"checklist", Kind::Checklist},
    {"created", Kind::Any},
    {"visible", Kind::Flag},
    {"reminder", Kind::TextOrNull},
    {"reminder_fired", Kind::Any},
};

const Field ROW_FIELDS[] = {{"text", Kind::Text}, {"checked", Kind::Flag}};

bool fits_a_coordinate(const Json& value) {
    if (!value.is_number())
        return false;
    const double number = value.get<double>();
    return std::isfinite(number) && number >= std::numeric_limits<int>::min() &&
           number <= std::numeric_limits<int>::max();
}

bool is_colour(const Json& value) {
    if (value.is_null())
        return true;
    if (!value.is_string())
        return false;
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("#[0-9A-Fa-f]{6}")));
    const QString text = stored_text(value.get_ref<const std::string&>());
    return text.isEmpty() || pattern.match(text).hasMatch();
}

QString row_left_out(const Json& row, size_t number);

// Why a field of `kind` cannot keep `value`; empty when it can.
QString value_left_out(Kind kind, const Json& value) {
    const auto unless = [](bool kept, const char* what) {
        return kept ? QString() : QString::fromLatin1(what);
    };
    switch (kind) {
    case Kind::Any:
        return QString();
    case Kind::Text:
        return unless(value.is_string(), "is not text");
    case Kind::Number:
        return unless(fits_a_coordinate(value), "is not a number of pixels");
    case Kind::Flag:
        return unless(value.is_boolean(), "is neither true nor false");
    case Kind::TextOrNull:
        return unless(value.is_string() || value.is_null(), "is neither text nor null");
    case Kind::Colour:
        return unless(is_colour(value), "is not a colour");
    case Kind::Checklist:
        if (!value.is_array())
            return QStringLiteral("is not a list");
        for (size_t index = 0; index < value.size(); ++index) {
            const QString left_out = row_left_out(value[index], index + 1);
            if (!left_out.isEmpty())
                return left_out;
        }
        return QString();
    }
    return QString();
}

template <size_t N>
QString fields_left_out(const Json& object, const Field (&fields)[N], const char* holder) {
    for (const auto& [key, value] : object.items()) {
        const Field* field = nullptr;
        for (const Field& known : fields) {
            if (key == known.key)
                field = &known;
        }
        const QString name = stored_text(key);
        if (!field)
            return QStringLiteral("\"%1\" is no field of %2").arg(name, QLatin1String(holder));
        const QString left_out = value_left_out(field->kind, value);
        if (!left_out.isEmpty())
            return QStringLiteral("\"%1\" %2").arg(name, left_out);
    }
    return QString();
}

QString row_left_out(const Json& row, size_t number) {
    if (!row.is_object())
        return QStringLiteral("has row %1, which is not a checklist row").arg(number);
    const QString left_out = fields_left_out(row, ROW_FIELDS, "a checklist row");
    return left_out.isEmpty() ? QString() : QStringLiteral("row %1: %2").arg(number).arg(left_out);
}

} // namespace

QString part_left_out(const Json& record) {
    if (!record.is_object())
        return QString();
    return fields_left_out(record, RECORD_FIELDS, "a note");
}
