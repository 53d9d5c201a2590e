#include "storage/set_aside.h"

#include "storage/diagnostic.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr int MAX_ATTEMPTS = 1000;

bool name_taken(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

QString free_name(const QString& base) {
    for (int attempt = 1; attempt <= MAX_ATTEMPTS; ++attempt) {
        const QString candidate = attempt == 1 ? base : base + QStringLiteral("-%1").arg(attempt);
        if (!name_taken(candidate))
            return candidate;
    }
    return QString();
}

} // namespace

QString set_aside_unreadable(const QString& path, const QString& problem) {
    const QString shown = QDir::toNativeSeparators(path);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString target =
        free_name(QFileInfo(path).absoluteFilePath() + QStringLiteral(".unreadable-") + stamp);
    if (target.isEmpty()) {
        write_diagnostic(QStringLiteral("Storage"),
                         QStringLiteral("Could not read %1 (%2), nor find a free name to set it aside under")
                             .arg(shown, problem));
        return QString();
    }
    // QFile::rename never replaces an existing file, so a set-aside copy is never lost even if
    // its name was taken after the check above.
    QFile file(path);
    if (!file.rename(target)) {
        write_diagnostic(QStringLiteral("Storage"),
                         QStringLiteral("Could not read %1 (%2), nor set it aside: %3")
                             .arg(shown, problem, file.errorString()));
        return QString();
    }
    write_diagnostic(QStringLiteral("Storage"), QStringLiteral("Could not read %1 (%2); set it aside as %3")
                                                    .arg(shown, problem, QDir::toNativeSeparators(target)));
    return target;
}
