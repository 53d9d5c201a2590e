#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

// Sends everything written to standard output into a file until `lines()` is called, so a test
// can check the diagnostic lines exactly as a user's terminal or log file would get them.
class StdoutCapture {
public:
    explicit StdoutCapture(const QString& file_path) : _file_path(file_path) {
        std::fflush(stdout);
        _saved = ::dup(STDOUT_FILENO);
        const int fd = ::open(QFile::encodeName(file_path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, STDOUT_FILENO);
        ::close(fd);
    }
    ~StdoutCapture() { restore(); }
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;

    // Ends the capture and returns what was written, one entry per line.
    QStringList lines() {
        restore();
        QFile file(_file_path);
        if (!file.open(QIODevice::ReadOnly))
            return {QStringLiteral("<capture file missing>")};
        QString text = QString::fromUtf8(file.readAll());
        if (text.endsWith(QLatin1Char('\n')))
            text.chop(1);
        return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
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

    QString _file_path;
    int _saved = -1;
};
