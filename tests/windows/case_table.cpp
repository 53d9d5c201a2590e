/*
 * Turns a list of cases into console lines and a failure count. run_cases hands each case to
 * run_guarded, which converts an escaping exception into a failed outcome, then tallies the
 * outcome and prints its line. Skips are counted apart and do not enter the returned number, so a
 * run with nothing but skips still returns 0.
 */
#include "case_table.h"

#include <cstdio>
#include <exception>

namespace windows_test {

Outcome pass() {
    return {Outcome::Kind::passed, {}};
}

Outcome fail(const std::string& detail) {
    return {Outcome::Kind::failed, detail};
}

Outcome skip(const std::string& reason) {
    return {Outcome::Kind::skipped, reason};
}

namespace {

Outcome run_guarded(const Case& test) {
    try {
        // An empty run member throws std::bad_function_call, which the first handler turns into a
        // failure.
        return test.run();
    } catch (const std::exception& error) {
        return fail(std::string("exception: ") + error.what());
    } catch (...) {
        return fail("unknown exception");
    }
}

} // namespace

int run_cases(const std::vector<Case>& cases) {
    int passed = 0;
    int failed = 0;
    int skipped = 0;
    for (const Case& test : cases) {
        const Outcome outcome = run_guarded(test);
        switch (outcome.kind) {
        case Outcome::Kind::passed:
            ++passed;
            std::printf("PASS  %s\n", test.name.c_str());
            break;
        case Outcome::Kind::failed:
            ++failed;
            std::printf("FAIL  %s: %s\n", test.name.c_str(), outcome.detail.c_str());
            break;
        case Outcome::Kind::skipped:
            ++skipped;
            std::printf("SKIP  %s: %s\n", test.name.c_str(), outcome.detail.c_str());
            break;
        }
        // The lines must reach a log even when a later case hangs and the run is killed.
        std::fflush(stdout);
    }
    // Printed before the totals, so that the summary stays the last line.
    if (skipped > 0)
        std::printf("%d skipped\n", skipped);
    std::printf("%d passed, %d failed\n", passed, failed);
    std::fflush(stdout);
    return failed;
}

} // namespace windows_test
