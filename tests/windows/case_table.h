#pragma once

#include <functional>
#include <string>
#include <vector>

// A small table-driven harness for the Windows program, which runs without Qt: every case
// prints one line, and the run ends with the line "N passed, N failed".
namespace windows_test {

struct Outcome {
    enum class Kind { passed, failed, skipped };
    Kind kind = Kind::passed;
    std::string detail;
};

Outcome pass();
Outcome fail(const std::string& detail);
// For what the system under test cannot do; `reason` says what is missing. Never a way to
// let a case through that has checked nothing it could check.
Outcome skip(const std::string& reason);

struct Case {
    std::string name;
    std::function<Outcome()> run;
};

// Runs every case in order and prints its line; an escaping exception fails that case only.
// Returns the number of failed cases.
int run_cases(const std::vector<Case>& cases);

std::vector<Case> start_at_login_cases();
std::vector<Case> instance_lock_cases();
std::vector<Case> remaining_call_cases();

} // namespace windows_test
