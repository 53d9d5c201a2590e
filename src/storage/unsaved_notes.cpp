// Notes that a run could not save to the notes file: where it keeps them instead, and how the
// next start finds and takes them up again.
#include "platform/platform.h"
#include "storage/atomic_write.h"
#include "storage/diagnostic.h"
#include "storage/json_reading.h"
#include "storage/set_aside.h"
#include "storage/storage.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <tuple>
#include <utility>

namespace {

void log_storage(const QString& message) {
    write_diagnostic(QStringLiteral("Storage"), message);
}

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// The runtime and temporary folders serve every data folder of the user, and the temporary
// folder every user: this data folder's notes go into a folder of its own there, named after
// the data folder's path, so that a start finds only what a run on the same folder kept.
QString own_folder_in(const QString& base, const QString& data_folder, bool make) {
    if (base.isEmpty())
        return QString();
    const QByteArray key =
        QCryptographicHash::hash(QFileInfo(data_folder).absoluteFilePath().toUtf8(), QCryptographicHash::Sha1)
            .toHex()
            .left(12);
    const QString name = QStringLiteral("Wispen-") + QString::fromLatin1(key);
    const QString folder = QDir(base).filePath(name);
    if (make && QDir(base).mkdir(name))
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QFileInfo info(folder);
    if (!info.isDir() || info.isSymLink() || !platform::belongs_to_this_user(folder.toUtf8().toStdString()))
        return QString();
    return folder;
}

// The runtime folder the session gives the user. Where it gives none, Qt would make one in
// the temporary folder, with a warning at every look, and the temporary folder serves as well.
QString runtime_folder() {
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return QString();
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

struct Unsaved {
    QString path;
    QDateTime modified;
    QDateTime named;
};

// The files "notes.json.unsaved-YYYYMMDD-HHMMSS" (with "-2", "-3", … when the name was taken)
// in `folders` that are newer than the notes file by the time in their name and by their
// modification time; all of them when there is no notes file. Newest first.
QList<Unsaved> newer_unsaved_files(const QString& notes_path, const QStringList& folders) {
    const QString file_name = QFileInfo(notes_path).fileName();
    const QRegularExpression pattern(
        QStringLiteral("^%1\\.unsaved-(\\d{8}-\\d{6})(-\\d+)?$").arg(QRegularExpression::escape(file_name)));
    const QFileInfo notes(notes_path);
    QList<Unsaved> found;
    for (const QString& folder : folders) {
        const QDir dir(folder);
        const QStringList names = dir.entryList({file_name + QStringLiteral(".unsaved-*")},
                                                QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
        for (const QString& name : names) {
            const QRegularExpressionMatch match = pattern.match(name);
            if (!match.hasMatch())
                continue;
            const QFileInfo info(dir.filePath(name));
            const QDateTime named =
                QDateTime::fromString(match.captured(1), QStringLiteral("yyyyMMdd-HHmmss"));
            if (!named.isValid())
                continue;
            // The name holds whole seconds only: a notes file written in the same second
            // before the name was given is not newer.
            if (notes.exists() && (named.toSecsSinceEpoch() < notes.lastModified().toSecsSinceEpoch() ||
                                   info.lastModified() <= notes.lastModified()))
                continue;
            found.append(Unsaved{info.absoluteFilePath(), info.lastModified(), named});
        }
    }
    std::sort(found.begin(), found.end(), [](const Unsaved& a, const Unsaved& b) {
        return std::tie(a.modified, a.named, a.path) > std::tie(b.modified, b.named, b.path);
    });
    return found;
}

} // namespace

QStringList Storage::_unsaved_folders() const {
    QStringList folders{_dir};
    for (const QString& base : {runtime_folder(), QDir::tempPath()}) {
        const QString own = own_folder_in(base, _dir, false);
        if (!own.isEmpty() && !folders.contains(own))
            folders << own;
    }
    return folders;
}

QString Storage::keep_unsaved_notes(const QByteArray& bytes) const {
    const QString notes_path = _current_path(NOTES_FILE);
    QStringList refusals;
    const auto kept_in = [&](const QString& target) {
        const QString error =
            target.isEmpty() ? QStringLiteral("no free name") : write_file_atomically(target, bytes);
        if (!error.isEmpty()) {
            refusals << error;
            return false;
        }
        // The temporary folder is open to every user of the machine.
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        _unsaved_kept_at = target;
        log_storage(QStringLiteral("Kept the notes that %1 could not take as %2")
                        .arg(shown(notes_path), shown(target)));
        return true;
    };
    if (!_unsaved_kept_at.isEmpty() && kept_in(_unsaved_kept_at))
        return _unsaved_kept_at;
    if (kept_in(unsaved_name(_path(NOTES_FILE))))
        return _unsaved_kept_at;
    // The private folders are made only when the data folder itself has refused the notes.
    for (const QString& base : {runtime_folder(), QDir::tempPath()}) {
        if (base.isEmpty())
            continue;
        const QString folder = own_folder_in(base, _dir, true);
        if (folder.isEmpty())
            refusals << QStringLiteral("%1: no folder of this data folder's own could be made there")
                            .arg(shown(base));
        else if (kept_in(unsaved_name(QDir(folder).filePath(NOTES_FILE))))
            return _unsaved_kept_at;
    }
    log_storage(QStringLiteral("Could not keep the notes that %1 could not take anywhere: %2")
                    .arg(shown(notes_path), refusals.join(QStringLiteral("; "))));
    return QString();
}

std::optional<Json> Storage::_bring_back_unsaved_notes() const {
    for (const Unsaved& unsaved : newer_unsaved_files(_path(NOTES_FILE), _unsaved_folders())) {
        JsonRead read = read_json_file(unsaved.path, LoneSurrogates::replaced);
        if (read.outcome == JsonRead::Outcome::Parsed && !read.value.is_array()) {
            read.outcome = JsonRead::Outcome::Unreadable;
            read.problem = QStringLiteral("it does not hold a JSON array");
        }
        if (read.outcome != JsonRead::Outcome::Parsed) {
            log_storage(QStringLiteral("Could not read %1 (%2); left it as it is")
                            .arg(shown(unsaved.path), read.problem));
            continue;
        }
        _start_from(unsaved.path);
        _keep_before_leaving_out(unsaved.path, read);
        return std::move(read.value);
    }
    return std::nullopt;
}

void Storage::_start_from(const QString& unsaved) const {
    const QString notes_path = _path(NOTES_FILE);
    log_storage(QStringLiteral("Started from %1, which is newer than %2; the first save makes it %3")
                    .arg(shown(unsaved), shown(notes_path), NOTES_FILE));
    // The notes file was not read, and may hold notes the run that kept these never saw.
    QString kept_as;
    QString writes_to;
    if (QFileInfo(notes_path).isFile()) {
        kept_as = keep_earlier_copy(notes_path,
                                    QStringLiteral("is older than %1, whose notes the next save writes in its place")
                                        .arg(QFileInfo(unsaved).fileName()));
        if (kept_as.isEmpty())
            writes_to = _write_beside(NOTES_FILE, notes_path);
    }
    _brought_back = unsaved;
    KeptFile kept{notes_path, kept_as, writes_to};
    kept.started_from = unsaved;
    _kept_files.append(kept);
}

void Storage::_finish_bringing_back() const {
    // Only a write of the notes file itself takes the notes' place; a run that writes beside
    // it leaves the earlier file for the next start.
    if (_brought_back.isEmpty() || _current_path(NOTES_FILE) != _path(NOTES_FILE))
        return;
    const QString done = std::exchange(_brought_back, QString());
    QFile file(done);
    if (file.remove())
        log_storage(QStringLiteral("%1 now holds the notes of %2; removed %2")
                        .arg(shown(_path(NOTES_FILE)), shown(done)));
    else
        log_storage(QStringLiteral("%1 now holds the notes of %2, which could not be removed: %3")
                        .arg(shown(_path(NOTES_FILE)), shown(done), file.errorString()));
}
