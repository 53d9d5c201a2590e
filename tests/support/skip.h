#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QTest>

// Qt Test ends a skipped run with status 0, which CTest would count as a pass. A test that uses
// WISPEN_SKIP and WISPEN_TEST_GUILESS_MAIN ends with status 77 when something was skipped and nothing
// failed, so CTest reports it as skipped. When CI is set every precondition is met there, so a
// skip fails the test instead.
namespace test_skip {

constexpr int SKIP_RETURN_CODE = 77;

inline bool& skipped() {
    static bool any = false;
    return any;
}

inline bool in_ci() {
    return !qgetenv("CI").isEmpty();
}

} // namespace test_skip

#define WISPEN_SKIP(reason)                                                                                  \
    do {                                                                                                     \
        if (test_skip::in_ci())                                                                              \
            QFAIL(qPrintable(QStringLiteral("CI is set, and in CI every test runs: ") + (reason)));          \
        test_skip::skipped() = true;                                                                         \
        QSKIP(qPrintable(reason));                                                                           \
    } while (false)

#define WISPEN_TEST_GUILESS_MAIN(TestObject)                                                                 \
    int main(int argc, char** argv) {                                                                        \
        QCoreApplication app(argc, argv);                                                                    \
        TestObject test;                                                                                     \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        const int status = QTest::qExec(&test, argc, argv);                                                  \
        return status == 0 && test_skip::skipped() ? test_skip::SKIP_RETURN_CODE : status;                   \
    }
