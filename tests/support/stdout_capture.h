#pragma once

#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

// Sends everything written to standard output into a file until it is read back, so a test can
// check the diagnostic lines exactly as a user's terminal or log file would get them.
class StdoutCapture {
public:
    // Captures into a temporary file of its own.
    StdoutCapture() {
        _own_file.open();
        start(_own_file.fileName());
    }
    // Captures into `file_path`, emptying it first.
    explicit StdoutCapture(const QString& file_path) { start(file_path); }
    ~StdoutCapture() { restore(); }
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;

    // Ends the capture and returns what was written, as it was written.
    QString text() {
        restore();
        QFile file(_file_path);
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("<capture file missing>\n");
        return QString::fromUtf8(file.readAll());
    }

    // Ends the capture and returns what was written, one entry per line. Standard output on
    // Windows ends its lines with a carriage return and a line feed.
    QStringList lines() {
        QString written = text();
        written.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        if (written.endsWith(QLatin1Char('\n')))
            written.chop(1);
        return written.isEmpty() ? QStringList() : written.split(QLatin1Char('\n'));
    }

    // Ends the capture and returns only the program's diagnostic lines ("[Area] message"): the
    // test library reports its warnings on the same stream.
    QStringList diagnostic_lines() {
        static const QRegularExpression diagnostic(QStringLiteral("^\\[[A-Za-z]+\\] "));
        return lines().filter(diagnostic);
    }

private:
    void start(const QString& file_path) {
        _file_path = file_path;
        std::fflush(stdout);
        _saved = ::dup(STDOUT_FILENO);
        const int fd = ::open(QFile::encodeName(file_path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, STDOUT_FILENO);
        ::close(fd);
    }

    void restore() {
        if (_saved < 0)
            return;
        std::fflush(stdout);
        ::dup2(_saved, STDOUT_FILENO);
        ::close(_saved);
        _saved = -1;
    }

    QTemporaryFile _own_file;
    QString _file_path;
    int _saved = -1;
};
