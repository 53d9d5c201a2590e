/*
 * Exercises platform::set_start_at_login and platform::starts_at_login against a real registry and
 * reads the outcome back with plain registry calls. Nearly every case first builds a
 * RegistrySandbox, which points HKEY_CURRENT_USER of this process at a scratch key, and skips when
 * that cannot be done. It then calls the platform functions and compares the raw bytes of the
 * value through read_run_value or check_value_is. Because the redirection holds for the whole
 * process, two sandboxes must not be alive at once. The last case in the table works on the real
 * key instead and restores what it found.
 */
#include "case_table.h"
#include "platform/platform.h"
#include "windows_support.h"

#include <optional>

namespace windows_test {
namespace {

const wchar_t* const RUN_KEY = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t* const VALUE_NAME = L"Wispen";
const wchar_t* const SANDBOX_ROOT = L"Software\\Wispen windows test";

// A private stand-in for HKEY_CURRENT_USER for the duration of one case, so that the cases
// never touch the user's own start-up list, and so that a case can take the Run key away.
class RegistrySandbox {
public:
    // The order matters: the scratch key and the Run key inside it are made while
    // HKEY_CURRENT_USER still means the real hive, and the redirection comes last. Each early
    // return leaves _overridden false, so ready() tells of a failure at any step.
    explicit RegistrySandbox(bool with_run_key) {
        _path = std::wstring(SANDBOX_ROOT) + L"\\" + std::to_wstring(GetCurrentProcessId());
        // The process id keeps simultaneous runs apart, but ids are reused, so whatever an earlier
        // process left under the same number is cleared first.
        RegDeleteTreeW(HKEY_CURRENT_USER, _path.c_str());
        if (RegCreateKeyExW(HKEY_CURRENT_USER, _path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &_root,
                            nullptr) != ERROR_SUCCESS) {
            _root = nullptr;
            return;
        }
        if (with_run_key) {
            HKEY run = nullptr;
            // Created relative to _root, so once the override is in place the same key answers to
            // HKEY_CURRENT_USER plus RUN_KEY.
            if (RegCreateKeyExW(_root, RUN_KEY, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &run, nullptr) !=
                ERROR_SUCCESS)
                return;
            RegCloseKey(run);
        }
        _overridden = RegOverridePredefKey(HKEY_CURRENT_USER, _root) == ERROR_SUCCESS;
    }

    // The override has to be lifted before the tree is deleted: _path is relative to the real
    // HKEY_CURRENT_USER, and under the override the delete would search inside the sandbox and
    // leave it behind.
    ~RegistrySandbox() {
        if (_overridden)
            RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
        if (_root)
            RegCloseKey(_root);
        RegDeleteTreeW(HKEY_CURRENT_USER, _path.c_str());
    }

    // A copy would lift the override and close _root a second time.
    RegistrySandbox(const RegistrySandbox&) = delete;
    RegistrySandbox& operator=(const RegistrySandbox&) = delete;

    bool ready() const { return _overridden; }

private:
    std::wstring _path;
    HKEY _root = nullptr;
    bool _overridden = false;
};

struct RunValue {
    DWORD type = REG_NONE;
    // Every byte the registry holds, the terminating zero included.
    std::wstring data;
};

// Reads the value the way the system's start-up reads it, independent of the code under test.
std::optional<RunValue> read_run_value(const wchar_t* name = VALUE_NAME) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, RUN_KEY, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return std::nullopt;
    RunValue value;
    DWORD bytes = 0;
    // The first query passes no buffer and only learns the type and the size in bytes.
    LONG result = RegQueryValueExW(key, name, nullptr, &value.type, nullptr, &bytes);
    if (result == ERROR_SUCCESS) {
        // The spare character makes room for an odd byte count: 7 bytes give 3 + 1 characters,
        // which is 8 bytes. The resize after the read drops it again, so that data holds just what
        // the registry returned.
        std::wstring buffer(bytes / sizeof(wchar_t) + 1, L'\0');
        // Here bytes goes in as the room available and comes back as the size read. A value that
        // grew since the first query makes this call fail, and the function then returns nullopt.
        result =
            RegQueryValueExW(key, name, nullptr, &value.type, reinterpret_cast<BYTE*>(buffer.data()), &bytes);
        buffer.resize(bytes / sizeof(wchar_t));
        value.data = buffer;
    }
    RegCloseKey(key);
    if (result != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

// A Run key that cannot be opened counts as 0, the same as an empty one.
DWORD count_run_values() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, RUN_KEY, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return 0;
    DWORD values = 0;
    RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                     nullptr, nullptr);
    RegCloseKey(key);
    return values;
}

// Plants a value without going through the code under test. The key is opened, not created, so
// this returns false when there is no Run key. The size covers the terminating zero: two letters
// are written as 6 bytes.
bool write_other_value(const wchar_t* name, const std::wstring& data) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, RUN_KEY, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return false;
    const LONG result = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                                       static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

const char* const SANDBOX_MISSING = "the registry refuses a private stand-in for HKEY_CURRENT_USER";

// The value must be the quoted path and nothing after it: no arguments, no second zero.
std::optional<std::string> check_value_is(const std::wstring& path) {
    const auto value = read_run_value();
    if (!value)
        return std::string("the value \"Wispen\" is missing");
    if (value->type != REG_SZ)
        return "the value has type " + std::to_string(value->type) + ", not REG_SZ";
    // For C:\a this is 4 characters, two quotes and one zero, 7 in all. The zero is appended as a
    // counted string because a literal L"\0" would add nothing. Comparing wstrings takes the
    // length into account, so a missing or a second zero is a mismatch too.
    const std::wstring expected = L"\"" + path + L"\"" + std::wstring(1, L'\0');
    if (value->data != expected) {
        std::wstring shown = value->data;
        // A zero inside the message could cut it short or go unseen, so it is shown as a bar.
        for (wchar_t& letter : shown)
            letter = letter ? letter : L'|';
        return "the value holds [" + narrow(shown) + "] (| for a zero), not the quoted path and one zero";
    }
    return std::nullopt;
}

const wchar_t* const PLAIN_PATH = L"C:\\Program Files\\Wispen\\wispen.exe";
// "C:\Users\Zoé\日本\Wispen\wispen.exe", spelled out so that no source encoding is involved.
const wchar_t* const NON_ASCII_PATH = L"C:\\Users\\Zo\u00e9\\\u65e5\u672c\\Wispen\\wispen.exe";

Outcome enabling_writes_quoted_path(const std::wstring& path) {
    RegistrySandbox sandbox(true);
    if (!sandbox.ready())
        return skip(SANDBOX_MISSING);
    const std::string error = platform::set_start_at_login(true, narrow(path));
    if (!error.empty())
        return fail("enabling reported: " + error);
    if (const auto problem = check_value_is(path))
        return fail(*problem);
    return pass();
}

Outcome enabling_twice_replaces() {
    RegistrySandbox sandbox(true);
    if (!sandbox.ready())
        return skip(SANDBOX_MISSING);
    // A different path from the first call, so that a second call that changed nothing would be
    // caught by check_value_is.
    const std::wstring moved = L"D:\\Tools\\Wispen\\wispen.exe";
    if (!platform::set_start_at_login(true, narrow(PLAIN_PATH)).empty() ||
        !platform::set_start_at_login(true, narrow(moved)).empty())
        return fail("enabling reported a failure");
    if (const auto problem = check_value_is(moved))
        return fail(*problem);
    // Catches a second call that adds a value under another name instead of overwriting the first.
    if (count_run_values() != 1)
        return fail("the Run key holds " + std::to_string(count_run_values()) + " values, not one");
    return pass();
}

Outcome disabling_deletes_only_own_value() {
    RegistrySandbox sandbox(true);
    if (!sandbox.ready())
        return skip(SANDBOX_MISSING);
    // Carries an argument after the quoted path, so the comparison at the end covers the whole
    // command line and not just a path.
    const std::wstring other = L"\"C:\\Other\\other.exe\" --tray";
    if (!write_other_value(L"Other", other))
        return fail("cannot prepare another program's value");
    if (!platform::set_start_at_login(true, narrow(PLAIN_PATH)).empty())
        return fail("enabling reported a failure");
    const std::string error = platform::set_start_at_login(false, narrow(PLAIN_PATH));
    if (!error.empty())
        return fail("disabling reported: " + error);
    if (read_run_value())
        return fail("the value \"Wispen\" is still there");
    const auto kept = read_run_value(L"Other");
    // read_run_value keeps the terminating zero, so the expected text needs one as well.
    if (!kept || kept->data != other + std::wstring(1, L'\0'))
        return fail("another program's value was touched");
    return pass();
}

Outcome disabling_when_absent_is_silent() {
    RegistrySandbox sandbox(true);
    if (!sandbox.ready())
        return skip(SANDBOX_MISSING);
    const std::string error = platform::set_start_at_login(false, narrow(PLAIN_PATH));
    if (!error.empty())
        return fail("disabling an absent value reported: " + error);
    if (read_run_value())
        return fail("disabling created a value");
    return pass();
}

Outcome non_ascii_path_comes_back_exactly() {
    RegistrySandbox sandbox(true);
    if (!sandbox.ready())
        return skip(SANDBOX_MISSING);
    // The program hands the path over as UTF-8.
    const std::string utf8_path = "C:\\Users\\Zo\xc3\xa9\\\xe6\x97\xa5\xe6\x9c\xac\\Wispen\\wispen.exe";
    // Compares the two literals before the registry is involved, so that a slip in either is not
    // blamed on the code under test. For example, the bytes c3 a9 must widen to U+00E9.
    if (widen(utf8_path) != NON_ASCII_PATH)
        return fail("the UTF-8 and UTF-16 spellings of the path differ");
    const std::string error = platform::set_start_at_login(true, utf8_path);
    if (!error.empty())
        return fail("enabling reported: " + error);
    if (const auto problem = check_value_is(NON_ASCII_PATH))
        return fail(*problem);
    return pass();
}

// What a settings file that cannot be read leaves the program to go by: the value starts this
// program in any spelling of its path's case, and nothing else counts.
Outcome starts_at_login_reads_the_value() {
    RegistrySandbox sandbox(true);
    if (!sandbox.ready())
        return skip(SANDBOX_MISSING);
    if (platform::starts_at_login(narrow(PLAIN_PATH)))
        return fail("an empty Run key starts the program");
    if (!platform::set_start_at_login(true, narrow(NON_ASCII_PATH)).empty())
        return fail("enabling reported a failure");
    if (!platform::starts_at_login(narrow(NON_ASCII_PATH)))
        return fail("the value just written does not start the program");
    // Besides the ASCII letters, U+00E9 becomes U+00C9 here, so a comparison that folds only A to
    // Z would not pass.
    if (!platform::starts_at_login(narrow(L"c:\\users\\ZO\u00c9\\\u65e5\u672c\\wispen\\WISPEN.EXE")))
        return fail("the same path in other letter cases does not start the program");
    if (platform::starts_at_login(narrow(PLAIN_PATH)))
        return fail("the value starts another path");
    // Written under the program's own value name, so the name alone must not be enough for
    // starts_at_login to say yes.
    if (!write_other_value(VALUE_NAME, L"\"C:\\Other\\other.exe\" --tray"))
        return fail("cannot prepare another program's value");
    if (platform::starts_at_login(narrow(NON_ASCII_PATH)))
        return fail("a value for another program starts this one");
    return pass();
}

// What the program logs after "[Storage] Startup registry error: ".
Outcome missing_key_is_described(bool enabled) {
    // No Run key in this sandbox, so opening it must fail with ERROR_FILE_NOT_FOUND, which is 2.
    RegistrySandbox sandbox(false);
    if (!sandbox.ready())
        return skip(SANDBOX_MISSING);
    const std::string error = platform::set_start_at_login(enabled, narrow(PLAIN_PATH));
    const std::string start = "cannot open the Run key: ";
    const std::string end = " (" + std::to_string(ERROR_FILE_NOT_FOUND) + ")";
    // The length test has to come first. It keeps the subtraction below from wrapping around and
    // guarantees at least one character of wording, which wording.back() needs. A message such as
    // "cannot open the Run key: Not found. (2)" passes and leaves "Not found." as the wording.
    if (error.size() <= start.size() + end.size() || error.compare(0, start.size(), start) != 0 ||
        error.compare(error.size() - end.size(), end.size(), end) != 0)
        return fail("the failure reads [" + error + "]");
    const std::string wording = error.substr(start.size(), error.size() - start.size() - end.size());
    // The system's own wording, on one line, without the line end it comes with.
    if (wording == "error" || wording.find_first_of("\r\n") != std::string::npos || wording.back() == ' ')
        return fail("the system's wording is missing or untrimmed: [" + error + "]");
    return pass();
}

// The one case on the real per-user Run key of the prefix the run uses, as a user would see
// it; any value that was there before is put back.
Outcome real_run_key_round_trip() {
    // Taken before anything is written; nullopt stands for a missing value as well as a missing
    // key.
    const auto before = read_run_value();
    HKEY created = nullptr;
    // Opens the key or creates it where a fresh profile has none; without it set_start_at_login
    // would report the failure that missing_key_is_described expects.
    if (RegCreateKeyExW(HKEY_CURRENT_USER, RUN_KEY, 0, nullptr, 0, KEY_READ, nullptr, &created, nullptr) !=
        ERROR_SUCCESS)
        return fail("the per-user Run key cannot be created");
    RegCloseKey(created);
    std::optional<std::string> problem;
    // The chain stops at the first problem but records it instead of returning, so that the
    // restoring step below runs in each outcome.
    if (const std::string error = platform::set_start_at_login(true, narrow(NON_ASCII_PATH)); !error.empty())
        problem = "enabling reported: " + error;
    else if (const auto wrong = check_value_is(NON_ASCII_PATH))
        problem = *wrong;
    else if (const std::string error = platform::set_start_at_login(false, narrow(NON_ASCII_PATH));
             !error.empty())
        problem = "disabling reported: " + error;
    else if (read_run_value())
        problem = "the value is still there after disabling";
    if (before) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, RUN_KEY, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
            // Puts back the original type and the stored characters. The data already includes its
            // own terminating zero, so none is added to the size, unlike in write_other_value.
            RegSetValueExW(key, VALUE_NAME, 0, before->type,
                           reinterpret_cast<const BYTE*>(before->data.data()),
                           static_cast<DWORD>(before->data.size() * sizeof(wchar_t)));
            RegCloseKey(key);
        }
    }
    return problem ? fail(*problem) : pass();
}

} // namespace

// The lambdas bind arguments, so one function can serve several entries: two paths for enabling,
// and enabling as well as disabling for the missing key.
std::vector<Case> start_at_login_cases() {
    return {
        {"start at login: enabling writes a REG_SZ of the quoted path",
         [] { return enabling_writes_quoted_path(PLAIN_PATH); }},
        {"start at login: a path with spaces is written whole",
         [] { return enabling_writes_quoted_path(L"C:\\My Programs\\Sticky notes\\wispen.exe"); }},
        {"start at login: enabling twice replaces the value", enabling_twice_replaces},
        {"start at login: disabling deletes the value and nothing else", disabling_deletes_only_own_value},
        {"start at login: disabling when absent reports nothing", disabling_when_absent_is_silent},
        {"start at login: a non-ASCII path comes back exactly", non_ascii_path_comes_back_exactly},
        {"start at login: the value tells whether it starts this program", starts_at_login_reads_the_value},
        {"start at login: enabling without a Run key describes the failure",
         [] { return missing_key_is_described(true); }},
        {"start at login: disabling without a Run key describes the failure",
         [] { return missing_key_is_described(false); }},
        {"start at login: the real per-user Run key takes and loses the value", real_run_key_round_trip},
    };
}

} // namespace windows_test
