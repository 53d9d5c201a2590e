/*
 * Turns the kept files into one text for the user. Files are grouped by the folder of their
 * `path`, and each group ends with a line naming that folder, so the sentences before it can use
 * bare file names. Which sentence a file gets depends on which of its fields are set.
 */
#include "app/kept_file_notice.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace {

QString name_of(const QString& path) {
    return QFileInfo(path).fileName();
}

// A file beside `beside` by its name, one elsewhere by its whole path.
QString name_near(const QString& path, const QString& beside) {
    const QFileInfo info(path);
    if (info.absolutePath() == QFileInfo(beside).absolutePath())
        return info.fileName();
    // The group's closing line names only the folder of `beside`, so a file elsewhere must carry
    // its own.
    return QDir::toNativeSeparators(info.absoluteFilePath());
}

QString started_from_paragraph(const KeptFile& file) {
    // Both names go in through one arg call, so a file name that itself contains %2 is not filled
    // in again.
    return QStringLiteral("Wispen merged %1, the notes an earlier run could not save to %2, into its notes.")
        .arg(name_near(file.started_from, file.path), name_of(file.path));
}

QString folder_of(const KeptFile& file) {
    return QFileInfo(file.path).absolutePath();
}

// The first match decides: with both `replaced` and `partly_used` set, only the `replaced`
// sentence appears.
QString paragraph(const KeptFile& file) {
    if (!file.started_from.isEmpty())
        return started_from_paragraph(file);
    if (file.replaced)
        return QStringLiteral("%1 held other notes than the ones open in Wispen. They were kept as %2 "
                              "before these took their place.")
            .arg(name_of(file.path), name_of(file.kept_as));
    if (file.partly_used)
        return QStringLiteral("%1 holds %2, which Wispen skips. The whole file was kept as %3.")
            .arg(name_of(file.path),
                 file.left_out.isEmpty() ? QStringLiteral("entries that are not notes") : file.left_out,
                 name_of(file.kept_as));
    if (!file.writes_to.isEmpty())
        return QStringLiteral(
                   "%1 could not be read. It was kept as it is, under its own name; this run saves "
                   "to %2 instead.")
            .arg(name_of(file.path), name_of(file.writes_to));
    return QStringLiteral("%1 could not be read. It was kept as %2.")
        .arg(name_of(file.path), name_of(file.kept_as));
}

} // namespace

QString kept_files_notice(const QList<KeptFile>& kept) {
    if (kept.isEmpty())
        return QString();
    // The data folder and the sync folder can both have kept something: each folder is named
    // after the files that are in it.
    QStringList folders;
    // Folders keep the order they first appear in: files from A, B, A give A's two paragraphs and
    // folder line, then B's.
    for (const KeptFile& file : kept)
        if (!folders.contains(folder_of(file)))
            folders << folder_of(file);
    QStringList paragraphs;
    for (const QString& folder : folders) {
        for (const KeptFile& file : kept)
            if (folder_of(file) == folder)
                paragraphs << paragraph(file);
        paragraphs << QStringLiteral("The files are in %1.").arg(QDir::toNativeSeparators(folder));
    }
    return paragraphs.join(QLatin1Char('\n'));
}
