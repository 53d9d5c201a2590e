// One copy of the notes file per day in the backups folder, so that text deleted by mistake and
// saved a moment later can still be found the next day.
#include "storage/atomic_write.h"
#include "storage/diagnostic.h"
#include "storage/storage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

void log_backup(const QString& message) {
    write_diagnostic(QStringLiteral("Storage"), message);
}

QString backup_name(const QDate& day) {
    return QStringLiteral("notes-%1.json").arg(day.toString(Qt::ISODate));
}

// The daily copies, oldest first, as their names sort by date. Files of any other name in the
// folder are the user's and stay.
QStringList daily_copies(const QDir& folder) {
    static const QRegularExpression pattern(QStringLiteral("^notes-\\d{4}-\\d{2}-\\d{2}\\.json$"));
    return folder.entryList({QStringLiteral("notes-*.json")}, QDir::Files, QDir::Name).filter(pattern);
}

void drop_oldest_copies(const QDir& folder, int kept) {
    const QStringList names = daily_copies(folder);
    for (int index = 0; index + kept < names.size(); ++index) {
        QFile file(folder.filePath(names.at(index)));
        if (!file.remove())
            log_backup(QStringLiteral("Could not remove the old backup %1: %2")
                           .arg(QDir::toNativeSeparators(file.fileName()), file.errorString()));
    }
}

} // namespace

// Asked only by a save that is about to replace the notes file with something different. The
// day's copy, once there, is never replaced, so it holds the notes as the day began.
std::optional<Storage::DayStart> Storage::_day_start_to_keep(const QString& notes_path) const {
    const QString backup = QDir(_path(BACKUP_FOLDER)).filePath(backup_name(today()));
    if (QFileInfo::exists(backup) || !QFileInfo(notes_path).isFile())
        return std::nullopt;
    QFile current(notes_path);
    if (current.open(QIODevice::ReadOnly)) {
        QByteArray bytes = current.readAll();
        if (current.error() == QFileDevice::NoError)
            return DayStart{backup, std::move(bytes)};
    }
    // The save itself goes on: the backup is a second copy, never a condition for the first.
    log_backup(QStringLiteral("Could not keep the day's backup of %1: %2")
                   .arg(QDir::toNativeSeparators(notes_path), current.errorString()));
    return std::nullopt;
}

void Storage::_keep_day_start(const DayStart& day_start) const {
    const QDir folder = QFileInfo(day_start.backup_path).dir();
    if (!QDir().mkpath(folder.path())) {
        log_backup(QStringLiteral("Could not make the backup folder %1")
                       .arg(QDir::toNativeSeparators(folder.path())));
        return;
    }
    const QString error = write_file_atomically(day_start.backup_path, day_start.bytes);
    if (!error.isEmpty()) {
        log_backup(QStringLiteral("Could not keep the day's backup: %1").arg(error));
        return;
    }
    drop_oldest_copies(folder, BACKUP_DAYS_KEPT);
}
