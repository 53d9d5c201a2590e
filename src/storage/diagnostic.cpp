#include "storage/diagnostic.h"

#include <cstdio>

void write_diagnostic(const QString& area, const QString& message) {
    const QByteArray line =
        (QLatin1Char('[') + area + QStringLiteral("] ") + message + QLatin1Char('\n')).toUtf8();
    const size_t size = static_cast<size_t>(line.size());
    // A reader that has gone (a closed pipe, a log collector that restarted) costs the line and
    // nothing else. The error mark is cleared so that it does not outlive the failure.
    if (std::fwrite(line.constData(), 1, size, stdout) != size || std::fflush(stdout) != 0)
        std::clearerr(stdout);
}
