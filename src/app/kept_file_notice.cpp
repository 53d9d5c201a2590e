#include "app/kept_file_notice.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace {

QString name_of(const QString& path) {
    return QFileInfo(path).fileName();
}

QString paragraph(const KeptFile& file) {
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
    QStringList paragraphs;
    for (const KeptFile& file : kept)
        paragraphs << paragraph(file);
    paragraphs << QStringLiteral("The files are in %1.")
                      .arg(QDir::toNativeSeparators(QFileInfo(kept.first().path).absolutePath()));
    return paragraphs.join(QLatin1Char('\n'));
}
