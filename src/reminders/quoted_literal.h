#pragma once

#include <QString>

// `text` as a quoted literal for a diagnostic line, so that stray quotes, line ends and invisible
// characters show up as what they are: in single quotes, or in double quotes when the text holds
// a single quote and no double quote. Inside, a backslash and the enclosing quote are escaped
// with a backslash; tab, line feed and carriage return become \t, \n and \r; other characters
// that do not print become \x and 2, \u and 4, or \U and 8 lower-case hexadecimal digits;
// everything else stays as it is.
QString quoted_literal(const QString& text);
