#include "platform/platform.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#include <atomic>
#include <thread>

namespace {

// Set in the environment of the copies of this test that the case starts to end themselves.
constexpr char CHILD_VARIABLE[] = "WISPEN_TEST_END_PROCESS";
constexpr int CHILD_STATUS = 7;
constexpr int ROUNDS = 20;
constexpr int END_LIMIT_MS = 20000;

// What the program does at its end after a raise: the instance listener, a thread the toolkit
// did not start, has handed the toolkit a call for the main window and is ending just as the
// main thread ends the process.
[[noreturn]] void end_right_after_a_foreign_thread_used_the_toolkit() {
    std::atomic<bool> handed_over{false};
    std::atomic<bool> may_end{false};
    std::thread listener([&] {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
        handed_over = true;
        while (!may_end)
            std::this_thread::yield();
    });
    while (!handed_over)
        std::this_thread::yield();
    QCoreApplication::processEvents();
    may_end = true;
    listener.detach();
    platform::end_process(CHILD_STATUS);
}

} // namespace

class TestProcessEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void ends_at_once_after_a_foreign_thread_used_the_toolkit();
};

void TestProcessEnd::initTestCase() {
    if (qEnvironmentVariableIsSet(CHILD_VARIABLE))
        end_right_after_a_foreign_thread_used_the_toolkit();
}

// The end races the listener's own end, so it is played many times over.
void TestProcessEnd::ends_at_once_after_a_foreign_thread_used_the_toolkit() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(CHILD_VARIABLE), QStringLiteral("1"));
    int hung = 0;
    for (int round = 0; round < ROUNDS; ++round) {
        QProcess child;
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY2(child.waitForStarted(END_LIMIT_MS), qPrintable(child.errorString()));
        if (!child.waitForFinished(END_LIMIT_MS)) {
            ++hung;
            child.kill();
            child.waitForFinished();
            continue;
        }
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), CHILD_STATUS);
    }
    QCOMPARE(hung, 0);
}

QTEST_GUILESS_MAIN(TestProcessEnd)
#include "test_process_end.moc"
