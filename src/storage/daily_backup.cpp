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

// The date a daily copy's name carries; an invalid date for any other name. Files of any other
// name in the folder are the user's and stay.
QDate date_of_copy(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("^notes-(\\d{4}-\\d{2}-\\d{2})\\.json$"));
    const QRegularExpressionMatch match = pattern.match(name);
    return match.hasMatch() ? QDate::fromString(match.captured(1), Qt::ISODate) : QDate();
}

// The daily copies up to `today`, oldest first. A copy named after a later day (a clock once
// set ahead, a file copied from elsewhere) is no copy of the days this rotation counts: were it
// counted, it would take the place of the day's own copy, which would then be the one dropped.
QStringList copies_up_to(const QDir& folder, const QDate& today) {
    QStringList copies;
    for (const QString& name : folder.entryList({QStringLiteral("notes-*.json")}, QDir::Files, QDir::Name)) {
        const QDate day = date_of_copy(name);
        if (day.isValid() && day <= today)
            copies << name;
    }
    return copies;
}

void drop_oldest_copies(const QDir& folder, const QDate& today, int kept) {
    const QStringList names = copies_up_to(folder, today);
    for (int index = 0; index + kept < names.size(); ++index) {
        QFile file(folder.filePath(names.at(index)));
        if (!file.remove())
            log_backup(QStringLiteral("Could not remove the old backup %1: %2")
                           .arg(QDir::toNativeSeparators(file.fileName()), file.errorString()));
    }
}

} // namespace

// Asked only by a save that is about to replace the notes file with something different, and
// before it does: the day's copy is in place before the file it keeps is gone, so a save cut
// off half-way (a kill, a crash, a full disk) still leaves the day's start behind. Once there,
// the day's copy is never replaced, so it holds the notes as the day began. The save itself goes
// on whatever happens here: the backup is a second copy, never a condition for the first.
void Storage::_keep_day_start(const QString& notes_path) const {
    const QDate day = today();
    const QDir folder(_path(BACKUP_FOLDER));
    const QString backup = folder.filePath(backup_name(day));
    if (QFileInfo::exists(backup) || !QFileInfo(notes_path).isFile())
        return;
    QFile current(notes_path);
    const QByteArray bytes = current.open(QIODevice::ReadOnly) ? current.readAll() : QByteArray();
    if (!current.isOpen() || current.error() != QFileDevice::NoError) {
        log_backup(QStringLiteral("Could not keep the day's backup of %1: %2")
                       .arg(QDir::toNativeSeparators(notes_path), current.errorString()));
        return;
    }
    const QString refusal = make_private_folder(folder.path());
    if (!refusal.isEmpty()) {
        log_backup(QStringLiteral("Could not make the backup folder %1").arg(refusal));
        return;
    }
    const QString error = write_file_atomically(backup, bytes);
    if (!error.isEmpty()) {
        log_backup(QStringLiteral("Could not keep the day's backup: %1").arg(error));
        // On a full disk the save that follows fails as well; it leaves nothing behind, and
        // neither does the backup: a folder made for it alone goes again.
        QDir().rmdir(folder.path());
        return;
    }
    drop_oldest_copies(folder, day, BACKUP_DAYS_KEPT);
}
