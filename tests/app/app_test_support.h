#pragma once

// What the application-core tests share: a private data folder per test, a way to read the
// diagnostic lines the program writes, and helpers for the files it keeps.

#include "dialogs/modal.h"
#include "storage/json.h"

#include <QByteArray>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <functional>
#include <memory>
#include <unistd.h>

// A fresh APPDATA for one test; the program's data folder is "Wispen" inside it.
class AppDataDir {
public:
    AppDataDir() {
        qputenv("APPDATA", _root.path().toUtf8());
        QDir(_root.path()).mkpath(QStringLiteral("Wispen"));
    }
    ~AppDataDir() { set_modal_runner({}); }

    bool isValid() const { return _root.isValid(); }
    QString root() const { return _root.path(); }
    QString data_dir() const { return _root.filePath(QStringLiteral("Wispen")); }
    QString notes_file() const { return QDir(data_dir()).filePath(QStringLiteral("notes.json")); }
    QString settings_file() const { return QDir(data_dir()).filePath(QStringLiteral("settings.json")); }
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

// Collects what the program writes to standard output while it lives.
class StdoutCapture {
public:
    StdoutCapture() {
        std::fflush(stdout);
        _file.open();
        _saved = ::dup(STDOUT_FILENO);
        ::dup2(_file.handle(), STDOUT_FILENO);
    }
    ~StdoutCapture() { restore(); }

    // Stops capturing and returns the diagnostic lines written meanwhile.
    QStringList lines() {
        restore();
        _file.seek(0);
        const QString text = QString::fromUtf8(_file.readAll());
        // Only the program's diagnostic lines ("[Area] message"); the test library reports its
        // warnings on the same stream.
        static const QRegularExpression diagnostic(QStringLiteral("^\\[[A-Za-z]+\\] "));
        QStringList diagnostics;
        for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            if (diagnostic.match(line).hasMatch())
                diagnostics << line;
        return diagnostics;
    }

private:
    void restore() {
        if (_saved < 0)
            return;
        std::fflush(stdout);
        ::dup2(_saved, STDOUT_FILENO);
        ::close(_saved);
        _saved = -1;
    }

    QTemporaryFile _file;
    int _saved = -1;
};

// Answers every dialog the program runs with `result`, after `inspect` has looked at it.
inline void answer_dialogs(int result, std::function<void(QDialog&)> inspect = {}) {
    set_modal_runner([result, inspect](QDialog& dialog) {
        if (inspect)
            inspect(dialog);
        return result;
    });
}

inline void process_deferred_deletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Puts at `path` a link to a copy of `contents` whose own name is so long that no temporary
// file can be made beside it: the file reads normally, but replacing it fails, whoever runs
// the test. Returns false when the link cannot be made.
inline bool make_unreplaceable(const QString& path, const QByteArray& contents) {
    const QFileInfo info(path);
    QDir folder = info.dir();
    const QString hidden = QStringLiteral(".unreplaceable-") + info.fileName();
    if (!folder.mkpath(hidden))
        return false;
    const QString target = folder.filePath(hidden + QLatin1Char('/') + QString(250, QLatin1Char('n')));
    QFile::remove(path);
    return write_bytes(target, contents) && QFile::link(target, path);
}
