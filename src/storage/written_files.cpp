#include "storage/written_files.h"

namespace {

bool stamp_of(const QString& path, platform::FileStamp& stamp) {
    return platform::file_stamp(path.toUtf8().toStdString(), stamp);
}

// The notes held since the last save are usually the very same bytes, shared: no need to
// compare them byte by byte.
bool same_bytes(const QByteArray& a, const QByteArray& b) {
    return a.size() == b.size() && (a.constData() == b.constData() || a == b);
}

} // namespace

bool WrittenFiles::still_holds(const QString& path, const QByteArray& bytes) const {
    const auto found = _written.constFind(path);
    if (found == _written.constEnd() || !same_bytes(found->bytes, bytes))
        return false;
    platform::FileStamp now;
    return found->stamp.settled && stamp_of(path, now) && now == found->stamp;
}

void WrittenFiles::remember(const QString& path, const QByteArray& bytes) {
    Written written{bytes, {}};
    if (stamp_of(path, written.stamp))
        _written.insert(path, written);
    else
        _written.remove(path);
}

void WrittenFiles::forget(const QString& path) {
    _written.remove(path);
}
