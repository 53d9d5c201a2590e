#pragma once

// What every fuzz target shares: a private data folder, quiet diagnostics, and a check that
// stops the run with a readable reason, so that a broken rule counts as a finding just like
// a crash.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#define FUZZ_CHECK(condition, what)                                                              \
    do {                                                                                         \
        if (!(condition)) {                                                                      \
            std::fprintf(stderr, "fuzz rule broken at %s:%d: %s\n", __FILE__, __LINE__, what); \
            std::abort();                                                                        \
        }                                                                                        \
    } while (false)

namespace fuzz_support {

// A fresh folder under the system's temporary folder that becomes the data folder's base and
// the autostart folder's base, so no input can reach the user's real files.
inline QString make_private_world() {
    char pattern[] = "/tmp/wispen-fuzz-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    FUZZ_CHECK(made != nullptr, "cannot make a temporary folder");
    const QString root = QString::fromLocal8Bit(made);
    ::setenv("APPDATA", QFile::encodeName(root + QStringLiteral("/AppData")).constData(), 1);
    ::setenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/config")).constData(), 1);
    return root;
}

// Diagnostic lines go to standard output; libFuzzer reports on standard error. Thousands of
// set-aside lines a second would only drown its reports.
inline void silence_standard_output() {
    std::fflush(stdout);
    const int null_fd = ::open("/dev/null", O_WRONLY);
    if (null_fd >= 0) {
        ::dup2(null_fd, STDOUT_FILENO);
        ::close(null_fd);
    }
}

inline void empty_folder(const QString& folder) {
    QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        QFile::remove(dir.filePath(name));
}

inline void write_bytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "cannot write the input file");
    FUZZ_CHECK(file.write(bytes) == bytes.size(), "cannot write the whole input file");
}

inline QByteArray read_bytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// The files in `folder` whose names start with `prefix`.
inline QStringList files_starting(const QString& folder, const QString& prefix) {
    return QDir(folder).entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden);
}

// After an unreadable file was read: it is gone under its own name and kept whole under
// exactly one set-aside name beside it.
inline void check_set_aside(const QString& folder, const QString& name, const QByteArray& bytes) {
    FUZZ_CHECK(!QFile::exists(QDir(folder).filePath(name)), "an unreadable file was left in place");
    const QStringList kept = files_starting(folder, name + QStringLiteral(".unreadable-"));
    FUZZ_CHECK(kept.size() == 1, "an unreadable file was not set aside exactly once");
    FUZZ_CHECK(read_bytes(QDir(folder).filePath(kept.first())) == bytes,
               "the set-aside copy differs from what the file held");
}

} // namespace fuzz_support
