/*
 * Builds a free, time-stamped name beside a given file, then moves the file there, copies it
 * there, or just hands the name back. The tag in the name tells the cases apart. Moving and
 * copying each end in one diagnostic line, and an empty result means that nothing was set aside or
 * copied. No state is kept between calls: the folder itself shows which names are in use.
 */
#include "storage/set_aside.h"

#include "storage/diagnostic.h"
#include "storage/file_calls.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace {

constexpr int MAX_ATTEMPTS = 1000;

// A symbolic link whose target is gone does not count as existing, so links are tested separately;
// otherwise such a name would pass as free.
bool name_taken(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// The first try is the bare name, later ones add their number: with "base" and "base-2" present,
// the result is "base-3". After "base-1000" it gives up with an empty string, which callers must
// check before using the name.
QString free_name(const QString& base) {
    for (int attempt = 1; attempt <= MAX_ATTEMPTS; ++attempt) {
        const QString candidate = attempt == 1 ? base : base + QStringLiteral("-%1").arg(attempt);
        if (!name_taken(candidate))
            return candidate;
    }
    return QString();
}

// "<path>.<tag>-YYYYMMDD-HHMMSS", or that with a number added, whichever is free first.
QString free_sibling(const QString& path, const QString& tag) {
    // Local time in whole seconds can repeat, within one second or when clocks go back; the added
    // number then separates the names.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    return free_name(QFileInfo(path).absoluteFilePath() + QLatin1Char('.') + tag + QLatin1Char('-') + stamp);
}

void log_storage(const QString& message) {
    write_diagnostic(QStringLiteral("Storage"), message);
}

// A copy of `path` as "<path>.<tag>-YYYYMMDD-HHMMSS", logged with `reason`; its path or empty.
QString copy_aside(const QString& path, const QString& tag, const QString& reason) {
    const QString shown = QDir::toNativeSeparators(path);
    const QString target = free_sibling(path, tag);
    // An empty target never reaches copy_file; both kinds of failure share the branch below.
    const QString refusal =
        target.isEmpty() ? QStringLiteral("no free name for the copy") : copy_file(path, target);
    if (!refusal.isEmpty()) {
        log_storage(QStringLiteral("%1 %2, and no copy of it could be kept: %3").arg(shown, reason, refusal));
        return QString();
    }
    log_storage(QStringLiteral("%1 %2; kept a copy of it as %3")
                    .arg(shown, reason, QDir::toNativeSeparators(target)));
    return target;
}

} // namespace

QString set_aside_unreadable(const QString& path, const QString& problem) {
    const QString shown = QDir::toNativeSeparators(path);
    const QString target = free_sibling(path, QStringLiteral("unreadable"));
    if (target.isEmpty()) {
        log_storage(QStringLiteral("Could not read %1 (%2), nor find a free name to set it aside under")
                        .arg(shown, problem));
        return QString();
    }
    // The rename never replaces an existing file, so a set-aside copy is never lost even if
    // its name was taken after the check above.
    const QString refusal = rename_file(path, target);
    if (!refusal.isEmpty()) {
        log_storage(
            QStringLiteral("Could not read %1 (%2), nor set it aside: %3").arg(shown, problem, refusal));
        return QString();
    }
    log_storage(QStringLiteral("Could not read %1 (%2); set it aside as %3")
                    .arg(shown, problem, QDir::toNativeSeparators(target)));
    return target;
}

QString keep_copy(const QString& path, const QString& reason) {
    return copy_aside(path, QStringLiteral("unreadable"), reason);
}

QString keep_before_replacing(const QString& path, const QString& reason) {
    return copy_aside(path, QStringLiteral("before"), reason);
}

// Nothing is created here, so a second call in the same second returns the same name until
// something exists under it.
QString unsaved_name(const QString& path) {
    return free_sibling(path, QStringLiteral("unsaved"));
}
