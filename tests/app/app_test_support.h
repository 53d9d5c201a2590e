#pragma once

// What the application-core tests share: a private data folder per test and helpers for the
// files the program keeps; StdoutCapture reads the diagnostic lines it writes.

#include "dialogs/colour_swatch.h"
#include "dialogs/modal.h"
#include "storage/json.h"
#include "support/stdout_capture.h"

#include <QByteArray>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSlider>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

// A fresh APPDATA for one test; the program's data folder is "Wispen" inside it. The user's
// state folder is "state" beside it.
class AppDataDir {
public:
    AppDataDir() {
        qputenv("APPDATA", _root.path().toUtf8());
        // The state folder as each system names it; each reads only its own.
        qputenv("XDG_STATE_HOME", state_dir().toUtf8());
        qputenv("LOCALAPPDATA", state_dir().toUtf8());
        QDir(_root.path()).mkpath(QStringLiteral("Wispen"));
    }
    ~AppDataDir() { set_modal_runner({}); }

    bool isValid() const { return _root.isValid(); }
    QString root() const { return _root.path(); }
    QString data_dir() const { return _root.filePath(QStringLiteral("Wispen")); }
    QString notes_file() const { return QDir(data_dir()).filePath(QStringLiteral("notes.json")); }
    QString settings_file() const { return QDir(data_dir()).filePath(QStringLiteral("settings.json")); }
    QString state_dir() const { return _root.filePath(QStringLiteral("state")); }
    // A folder beside the data folder that tests use as the sync folder.
    QString sync_dir() const {
        QDir(_root.path()).mkpath(QStringLiteral("sync"));
        return _root.filePath(QStringLiteral("sync"));
    }
    QString sync_file() const { return QDir(sync_dir()).filePath(QStringLiteral("wispen.json")); }

private:
    QTemporaryDir _root;
};

inline bool write_bytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(bytes) == bytes.size();
}

inline bool write_json(const QString& path, const Json& value) {
    return write_bytes(path, QByteArray::fromStdString(value.dump(2)));
}

inline QByteArray read_bytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The parsed file, or a discarded value when it is missing or not JSON.
inline Json read_json(const QString& path) {
    const QByteArray bytes = read_bytes(path);
    return Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
}

// The files and folders beside `file` in `folder` that carry `tag` and a time stamp, as the
// program names what it keeps ("notes.json.unreadable-20260101-120000", "-2" when taken).
inline QStringList named(const QString& folder, const QString& file, const QString& tag) {
    return QDir(folder)
        .entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)
        .filter(QRegularExpression(
            QStringLiteral("^%1\\.%2-\\d{8}-\\d{6}(-\\d+)?$").arg(QRegularExpression::escape(file), tag)));
}

// Answers every dialog the program runs with `result`, after `inspect` has looked at it.
inline void answer_dialogs(int result, std::function<void(QDialog&)> inspect = {}) {
    set_modal_runner([result, inspect](QDialog& dialog) {
        if (inspect)
            inspect(dialog);
        return result;
    });
}

// What a user picks in the new-note dialog before confirming it: Teal, and the lowest opacity.
// Both differ from what the dialog offers at first, so a caller that ignores the dialog shows.
constexpr char CHOSEN_NEW_NOTE_COLOUR[] = "#1a5e5e";
constexpr double CHOSEN_NEW_NOTE_OPACITY = 0.2;

inline void choose_teal_and_lowest_opacity(QDialog& dialog) {
    ColourSwatch* teal = nullptr;
    for (ColourSwatch* swatch : dialog.findChildren<ColourSwatch*>())
        if (swatch->hex_color == QLatin1String(CHOSEN_NEW_NOTE_COLOUR))
            teal = swatch;
    QVERIFY(teal);
    QTest::mouseClick(teal, Qt::LeftButton);
    auto* slider = dialog.findChild<QSlider*>(QStringLiteral("op_slider"));
    QVERIFY(slider);
    QTest::keyClick(slider, Qt::Key_Home);
}

inline void process_deferred_deletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Puts at `path` a copy of `contents` that reads normally but that no save can replace,
// whoever runs the test. Returns false when it cannot be made.
inline bool make_unreplaceable(const QString& path, const QByteArray& contents) {
    QFile::remove(path);
#ifdef _WIN32
    // Windows replaces no read-only file, not even for an administrator. (A link would be a
    // shell shortcut here, which reads as its own bytes.)
    return write_bytes(path, contents) &&
           QFile::setPermissions(path,
                                 QFile::ReadOwner | QFile::ReadUser | QFile::ReadGroup | QFile::ReadOther);
#else
    // A link to a file whose own name is so long that no temporary file can be made beside it.
    const QFileInfo info(path);
    QDir folder = info.dir();
    const QString hidden = QStringLiteral(".unreplaceable-") + info.fileName();
    if (!folder.mkpath(hidden))
        return false;
    const QString target = folder.filePath(hidden + QLatin1Char('/') + QString(250, QLatin1Char('n')));
    return write_bytes(target, contents) && QFile::link(target, path);
#endif
}

// Takes away what make_unreplaceable put at `path`, so that the next save makes the file anew.
inline bool remove_unreplaceable(const QString& path) {
    QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteOwner | QFile::WriteUser);
    return QFile::remove(path);
}
