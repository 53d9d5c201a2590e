// Notes that a run could not save to the notes file: where it keeps them instead, and how the
// next start finds and takes them up again.
#include "platform/platform.h"
#include "storage/atomic_write.h"
#include "storage/diagnostic.h"
#include "storage/json_reading.h"
#include "storage/set_aside.h"
#include "storage/storage.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <utility>

namespace {

void log_storage(const QString& message) {
    write_diagnostic(QStringLiteral("Storage"), message);
}

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// The key of the data folder at `data_folder`: the folders below serve every data folder of
// the user, and the temporary folder every user, so that this data folder's notes go into a
// folder of its own there, named after its path, and a start finds only what a run on the same
// folder kept.
QString data_folder_key(const QString& data_folder) {
    return QString::fromLatin1(
        QCryptographicHash::hash(QFileInfo(data_folder).absoluteFilePath().toUtf8(), QCryptographicHash::Sha1)
            .toHex()
            .left(12));
}

// The folder `name` in `base` when it is there, is no link and is this user's own; when `make`,
// made first. Empty otherwise.
QString own_folder_in(const QString& base, const QString& name, bool make) {
    if (base.isEmpty())
        return QString();
    const QString folder = QDir(base).filePath(name);
    if (make && QDir(base).mkdir(name))
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QFileInfo info(folder);
    if (!info.isDir() || info.isSymLink() || !platform::belongs_to_this_user(folder.toUtf8().toStdString()))
        return QString();
    return folder;
}

QString own_folder_in_shared(const QString& base, const QString& data_folder, bool make) {
    return own_folder_in(base, QStringLiteral("Wispen-") + data_folder_key(data_folder), make);
}

// Wispen's folder in the user's state folder, which outlives a log-out and a restart; empty
// where the system names no state folder.
QString wispen_state_folder() {
    const QString state = QString::fromStdString(platform::state_folder());
    return state.isEmpty() ? QString() : QDir(state).filePath(QStringLiteral("Wispen"));
}

// The folder of this data folder's own in Wispen's state folder, made with its parents when
// `make`; empty when it is not there or could not be made.
QString own_state_folder(const QString& data_folder, bool make) {
    const QString wispen = wispen_state_folder();
    if (wispen.isEmpty())
        return QString();
    if (make && !make_private_folder(wispen).isEmpty())
        return QString();
    return own_folder_in(wispen, QStringLiteral("notes-") + data_folder_key(data_folder), make);
}

// The runtime folder the session gives the user. Where it gives none, Qt would make one in
// the temporary folder, with a warning at every look, and the temporary folder serves as well.
QString runtime_folder() {
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return QString();
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

const QString BASE_SUFFIX = QStringLiteral(".base");

// Every file of notes kept beside the notes file at `notes_path` in `folders`, in the order of
// their paths. Their names and times say nothing that counts: each is merged by its notes.
QStringList unsaved_files(const QString& notes_path, const QStringList& folders) {
    const QString file_name = QFileInfo(notes_path).fileName();
    // A copy of such a file that could not be read and was set aside is not read again.
    static const QRegularExpression set_aside_pattern(QStringLiteral("\\.(unreadable|before)-\\d{8}-\\d{6}"));
    QStringList found;
    for (const QString& folder : folders) {
        const QDir dir(folder);
        const QStringList names = dir.entryList({file_name + QStringLiteral(".unsaved-*")},
                                                QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
        for (const QString& name : names)
            if (name.startsWith(file_name + QStringLiteral(".unsaved-")) && !name.endsWith(BASE_SUFFIX) &&
                !set_aside_pattern.match(name).hasMatch())
                found << QFileInfo(dir.filePath(name)).absoluteFilePath();
    }
    return found;
}

// The notes of a base file, or nothing when there is none or it cannot be read: then that
// run agreed on nothing with the notes file, and nothing it lacks counts as removed.
std::optional<Json> base_in(const QString& path) {
    const JsonRead read = read_json_file(path, LoneSurrogates::replaced);
    if (read.outcome == JsonRead::Outcome::Parsed && read.value.is_array())
        return read.value;
    return std::nullopt;
}

} // namespace

QStringList Storage::_unsaved_folders() const {
    QStringList folders{_dir};
    const QString state = own_state_folder(_dir, false);
    if (!state.isEmpty())
        folders << state;
    for (const QString& base : {runtime_folder(), QDir::tempPath()}) {
        const QString own = own_folder_in_shared(base, _dir, false);
        if (!own.isEmpty() && !folders.contains(own))
            folders << own;
    }
    return folders;
}

void Storage::_keep_base_beside(const QString& unsaved) const {
    // Without it the next start merges the notes as new ones, and a note removed in this run
    // comes back rather than a note being lost.
    const QString base = unsaved + BASE_SUFFIX;
    if (!_notes_agreed) {
        QFile::remove(base);
        return;
    }
    if (write_file_atomically(base, *_notes_agreed).isEmpty())
        QFile::setPermissions(base, QFile::ReadOwner | QFile::WriteOwner);
}

QString Storage::_keep_unsaved_at(const QString& target, const QByteArray& bytes, bool lasting) const {
    if (target.isEmpty())
        return QStringLiteral("no free name");
    const QString error = write_file_atomically(target, bytes);
    if (!error.isEmpty())
        return error;
    // The temporary folder is open to every user of the machine.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    _keep_base_beside(target);
    // The new file holds all that this run has; an earlier one of this run, in a folder that
    // did not last, would only bring older versions of the same notes back at the next start.
    if (!_unsaved_kept_at.isEmpty() && _unsaved_kept_at != target) {
        QFile::remove(_unsaved_kept_at + BASE_SUFFIX);
        QFile::remove(_unsaved_kept_at);
    }
    _unsaved_kept_at = target;
    _unsaved_kept_lasting = lasting;
    const QString kept = QStringLiteral("Kept the notes that %1 could not take as %2")
                             .arg(shown(_current_path(NOTES_FILE)), shown(target));
    log_storage(lasting ? kept
                        : kept + QStringLiteral(", in a folder that a log-out or a restart may empty: start "
                                                "Wispen again before then, or they are lost"));
    return QString();
}

KeptNotes Storage::keep_unsaved_notes(const QByteArray& bytes) const {
    QStringList refusals;
    const auto kept_in = [&](const QString& target, bool lasting) {
        const QString error = _keep_unsaved_at(target, bytes, lasting);
        if (!error.isEmpty())
            refusals << error;
        return error.isEmpty();
    };
    const auto kept = [this] { return KeptNotes{_unsaved_kept_at, _unsaved_kept_lasting}; };
    if (!_unsaved_kept_at.isEmpty() && _unsaved_kept_lasting && kept_in(_unsaved_kept_at, true))
        return kept();
    if (kept_in(unsaved_name(_path(NOTES_FILE)), true))
        return kept();
    // The other folders are made only when the data folder itself has refused the notes.
    const QString state = own_state_folder(_dir, true);
    if (state.isEmpty()) {
        const QString wispen = wispen_state_folder();
        refusals << (wispen.isEmpty()
                         ? QStringLiteral("no state folder is known")
                         : QStringLiteral("%1: no folder of this data folder's own could be made there")
                               .arg(shown(wispen)));
    } else if (kept_in(unsaved_name(QDir(state).filePath(NOTES_FILE)), true)) {
        return kept();
    }
    // A log-out empties the runtime folder, and a restart may empty the temporary one; either
    // still keeps the notes for a start before then.
    if (!_unsaved_kept_at.isEmpty() && !_unsaved_kept_lasting && kept_in(_unsaved_kept_at, false))
        return kept();
    for (const QString& base : {runtime_folder(), QDir::tempPath()}) {
        if (base.isEmpty())
            continue;
        const QString folder = own_folder_in_shared(base, _dir, true);
        if (folder.isEmpty())
            refusals << QStringLiteral("%1: no folder of this data folder's own could be made there")
                            .arg(shown(base));
        else if (kept_in(unsaved_name(QDir(folder).filePath(NOTES_FILE)), false))
            return kept();
    }
    log_storage(QStringLiteral("Could not keep the notes that %1 could not take anywhere: %2")
                    .arg(shown(_current_path(NOTES_FILE)), refusals.join(QStringLiteral("; "))));
    return KeptNotes{};
}

QList<UnsavedNotes> Storage::unsaved_notes() const {
    QList<UnsavedNotes> found;
    for (const QString& path : unsaved_files(_path(NOTES_FILE), _unsaved_folders())) {
        // This run's own writes, when the notes file could not be read at its start, are no
        // earlier run's notes.
        if (path == QFileInfo(_current_path(NOTES_FILE)).absoluteFilePath())
            continue;
        JsonRead read = read_json_file(path, LoneSurrogates::replaced);
        if (read.outcome == JsonRead::Outcome::Parsed && !read.value.is_array()) {
            read.outcome = JsonRead::Outcome::Unreadable;
            read.problem = QStringLiteral("it does not hold a JSON array");
        }
        if (read.outcome != JsonRead::Outcome::Parsed) {
            log_storage(
                QStringLiteral("Could not read %1 (%2); left it as it is").arg(shown(path), read.problem));
            continue;
        }
        _keep_before_leaving_out(path, read);
        found.append(UnsavedNotes{path, std::move(read.value), base_in(path + BASE_SUFFIX)});
    }
    return found;
}

void Storage::remove_once_saved(const QStringList& paths) const {
    for (const QString& path : paths) {
        if (!_merged_files.contains(path))
            _merged_files << path;
        KeptFile merged{_path(NOTES_FILE), QString(), QString()};
        merged.started_from = path;
        _kept_files.append(merged);
    }
}

void Storage::_remove_merged_files() const {
    // Only a write of the notes file itself holds the notes; a run that writes beside it
    // leaves the files for the next start.
    if (_merged_files.isEmpty() || _current_path(NOTES_FILE) != _path(NOTES_FILE))
        return;
    for (const QString& done : std::exchange(_merged_files, QStringList())) {
        QFile::remove(done + BASE_SUFFIX);
        QFile file(done);
        if (file.remove())
            log_storage(QStringLiteral("%1 now holds the notes of %2; removed %2")
                            .arg(shown(_path(NOTES_FILE)), shown(done)));
        else
            log_storage(QStringLiteral("%1 now holds the notes of %2, which could not be removed: %3")
                            .arg(shown(_path(NOTES_FILE)), shown(done), file.errorString()));
    }
}
