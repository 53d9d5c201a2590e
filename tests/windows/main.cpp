#include "case_table.h"
#include "child_modes.h"

#include <cstdio>
#include <string>
#include <vector>

// Runs the Windows side of the platform seam and of the instance lock on Windows (or Wine):
// without arguments every case; with arguments one role of a second process.
int main(int argc, char** argv) {
    using namespace windows_test;
    if (argc > 1) {
        const std::vector<std::string> arguments(argv + 1, argv + argc);
        const int code = run_child_mode(arguments);
        if (code < 0) {
            std::fprintf(stderr, "unknown role: %s\n", argv[1]);
            return CHILD_BAD_ARGUMENTS;
        }
        return code;
    }
    std::vector<Case> cases = start_at_login_cases();
    for (auto more : {instance_lock_cases(), remaining_call_cases()})
        cases.insert(cases.end(), more.begin(), more.end());
    return run_cases(cases) == 0 ? 0 : 1;
}
