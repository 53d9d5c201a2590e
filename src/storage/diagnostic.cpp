#include "storage/diagnostic.h"

#include <cstdio>

void write_diagnostic(const QString& area, const QString& message) {
    const QByteArray line =
        (QLatin1Char('[') + area + QStringLiteral("] ") + message + QLatin1Char('\n')).toUtf8();
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    std::fflush(stdout);
}
