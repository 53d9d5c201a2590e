#include "support/stdout_capture.h"

#include "platform/platform.h"
#include "storage/diagnostic.h"

#include <QTest>

#include <cstdio>
#include <unistd.h>

namespace {

// Points standard output at a pipe whose reader has gone, until destroyed.
class OutputWithoutReader {
public:
    OutputWithoutReader() {
        std::fflush(stdout);
        _saved = ::dup(STDOUT_FILENO);
        int ends[2] = {-1, -1};
        if (::pipe(ends) != 0)
            return;
        ::close(ends[0]);
        ::dup2(ends[1], STDOUT_FILENO);
        ::close(ends[1]);
        _ready = true;
    }
    ~OutputWithoutReader() {
        ::dup2(_saved, STDOUT_FILENO);
        ::close(_saved);
    }
    bool ready() const { return _ready; }

private:
    int _saved = -1;
    bool _ready = false;
};

} // namespace

class TestDiagnostic : public QObject {
    Q_OBJECT

private slots:
    void line_goes_out_whole();
    void line_without_a_reader_is_dropped_and_later_lines_go_out();
};

void TestDiagnostic::line_goes_out_whole() {
    StdoutCapture capture;
    write_diagnostic(QStringLiteral("Storage"), QStringLiteral("Saved 3 notes to Zoë's folder"));
    QCOMPARE(capture.text(), QStringLiteral("[Storage] Saved 3 notes to Zoë's folder\n"));
}

void TestDiagnostic::line_without_a_reader_is_dropped_and_later_lines_go_out() {
    platform::ignore_broken_pipe();
    bool ready = false;
    bool error_left = true;
    {
        // The test library reports on standard output too, so nothing is checked in here.
        OutputWithoutReader closed;
        ready = closed.ready();
        // Without the signal ignored, the first of these ends the test run.
        write_diagnostic(QStringLiteral("App"), QStringLiteral("Skipped saved note 1: not an object"));
        write_diagnostic(QStringLiteral("Reminder"), QStringLiteral("Checking 'Call Ann'"));
        error_left = std::ferror(stdout) != 0;
    }
    QVERIFY(ready);
    QVERIFY(!error_left);
    // A reader that comes back (here a file) gets the lines written from then on.
    StdoutCapture capture;
    write_diagnostic(QStringLiteral("Storage"), QStringLiteral("after the reader came back"));
    QVERIFY(capture.lines().contains(QStringLiteral("[Storage] after the reader came back")));
}

QTEST_GUILESS_MAIN(TestDiagnostic)
#include "test_diagnostic.moc"
