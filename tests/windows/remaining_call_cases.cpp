/*
 * Calls the platform functions for real and judges each by what the system shows afterwards: an
 * identity read back, a window's state, a folder's entries, a file's stamp or a path. Each check
 * returns an Outcome, and the table at the end hands them to the runner, so no check calls
 * another. A check that makes a window or a folder gathers its findings first, cleans up, and only
 * then returns its verdict. All run in one process and share its environment, which is why a
 * changed variable is put back when its check ends.
 */
#include "case_table.h"
#include "platform/platform.h"
#include "windows_support.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

namespace windows_test {
namespace {

// Sets the identity through the platform call and reads it back from the shell, so the verdict
// rests on what the system holds.
Outcome app_id_is_set() {
    const std::string id = "Wispen.Wispen";
    platform::set_app_user_model_id(id);
    using GetAppId = HRESULT(WINAPI*)(PWSTR*);
    const HMODULE shell = LoadLibraryW(L"shell32.dll");
    // Looked up at run time, so the test program still starts where shell32 lacks this export. The
    // step through void* lets the generic function pointer become the real signature without a
    // cast warning.
    const auto get_app_id = shell ? reinterpret_cast<GetAppId>(reinterpret_cast<void*>(
                                        GetProcAddress(shell, "GetCurrentProcessExplicitAppUserModelID")))
                                  : nullptr;
    if (!get_app_id)
        return skip("the system has no GetCurrentProcessExplicitAppUserModelID to read the identity back");
    PWSTR read_back = nullptr;
    const HRESULT result = get_app_id(&read_back);
    // Must come before the FAILED test: E_NOTIMPL is itself a failure code and would otherwise
    // count as a missing identity.
    if (result == E_NOTIMPL)
        return skip("the system does not implement reading the identity back");
    if (FAILED(result) || !read_back)
        return fail("no identity was set (result " + std::to_string(static_cast<long>(result)) + ")");
    // The shell allocated this string and the caller has to free it, so the text is copied out
    // first.
    const std::string text = narrow(read_back);
    CoTaskMemFree(read_back);
    return text == id ? pass() : fail("the identity reads [" + text + "]");
}

// Expects fixed opening words, some description, and the error number in brackets at the end. The
// two fixed parts take 33 and 7 characters, the latter being " (1400)", so a text of 40 or fewer
// has no description and fails. Testing the length first also keeps the subtraction below from
// wrapping around.
Outcome no_window_is_described(std::uintptr_t handle) {
    const std::string error = platform::bring_to_foreground(handle);
    const std::string start = "cannot bring the window forward: ";
    const std::string end = " (" + std::to_string(ERROR_INVALID_WINDOW_HANDLE) + ")";
    if (error.size() <= start.size() + end.size() || error.compare(0, start.size(), start) != 0 ||
        error.compare(error.size() - end.size(), end.size(), end) != 0)
        return fail("the failure reads [" + error + "]");
    return pass();
}

Outcome real_window_comes_forward() {
    // STATIC is a class the system already provides, so none has to be registered. The style lacks
    // WS_VISIBLE, so the window starts hidden and can only be visible later because the call
    // showed it.
    const HWND window = CreateWindowExW(0, L"STATIC", L"Wispen test window", WS_OVERLAPPEDWINDOW, 10, 10, 200,
                                        100, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!window)
        return skip("no window can be made here (error " + std::to_string(GetLastError()) + ")");
    const std::string error = platform::bring_to_foreground(reinterpret_cast<std::uintptr_t>(window));
    // Read before DestroyWindow, after which the handle names no window.
    const bool visible = IsWindowVisible(window) != FALSE;
    DestroyWindow(window);
    if (!error.empty())
        return fail("a live window reported: " + error);
    return visible ? pass() : fail("the window was not shown");
}

// A note that the task bar minimized comes back at its own size and place when its reminder
// fires.
Outcome minimized_window_comes_back() {
    const HWND window = CreateWindowExW(0, L"STATIC", L"Wispen test window", WS_OVERLAPPEDWINDOW, 30, 40, 220,
                                        120, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!window)
        return skip("no window can be made here (error " + std::to_string(GetLastError()) + ")");
    ShowWindow(window, SW_SHOWNORMAL);
    // Measured while the window is shown normally, since a minimized window reports a different
    // rectangle. The later comparison uses this measured place, not the numbers passed at
    // creation, which the system may adjust.
    RECT before = {};
    GetWindowRect(window, &before);
    ShowWindow(window, SW_MINIMIZE);
    // Noted before the call under test: if the window never was minimized, its coming back would
    // prove nothing, and the case is skipped.
    const bool minimized = IsIconic(window) != FALSE;
    const std::string error = platform::bring_to_foreground(reinterpret_cast<std::uintptr_t>(window));
    const bool still_minimized = IsIconic(window) != FALSE;
    RECT after = {};
    GetWindowRect(window, &after);
    DestroyWindow(window);
    if (!minimized)
        return skip("the system did not minimize the window");
    if (!error.empty())
        return fail("a live window reported: " + error);
    if (still_minimized)
        return fail("the window stayed minimized");
    const bool same_place = before.left == after.left && before.top == after.top &&
                            before.right == after.right && before.bottom == after.bottom;
    return same_place ? pass() : fail("the window came back elsewhere or at another size");
}

// The notification area tells a single click from a double click, so the icon opens on the
// double click; no change is ever told.
Outcome tray_is_classic() {
    // Declared before the watch, whose callback refers to it: locals are destroyed in reverse
    // order, so the flag outlives the watch.
    bool told = false;
    const platform::TrayKindWatch watch([&told](platform::TrayKind) { told = true; });
    if (watch.kind() != platform::TrayKind::classic)
        return fail("the tray is not the classic one");
    return told ? fail("a change of the tray's kind was told") : pass();
}

// Only builds a path and creates nothing. GetTempPathW ends its result with a backslash, so the
// name follows directly; the process number keeps two runs at the same time apart.
std::wstring temporary_folder(const wchar_t* name) {
    wchar_t base[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, base);
    return std::wstring(base) + name + std::to_wstring(GetCurrentProcessId());
}

// Returns an empty set when the search cannot start. A set makes two listings comparable whatever
// order the system gives the entries in.
std::set<std::wstring> folder_listing(const std::wstring& folder) {
    std::set<std::wstring> names;
    WIN32_FIND_DATAW entry;
    const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    // FindFirstFileW has already filled in the first entry, so it is stored before the next one is
    // asked for.
    do
        names.insert(entry.cFileName);
    while (FindNextFileW(search, &entry));
    FindClose(search);
    return names;
}

Outcome sync_folder_leaves_folder_alone() {
    // "Zoé" in the folder name, as a user's own folder may have.
    const std::wstring folder = temporary_folder(L"wispen-sync-zo\u00e9-");
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring file = folder + L"\\notes.json";
    {
        // The inner block closes the stream, so the bytes are written out and the handle is gone
        // before the first listing.
        std::ofstream out(file.c_str(), std::ios::binary);
        out << "[]";
    }
    const auto before = folder_listing(folder);
    platform::sync_folder(narrow(folder));
    const auto after = folder_listing(folder);
    std::ostringstream content;
    // The temporary input stream closes at the end of this statement, so it does not hold the file
    // open when it is deleted next.
    content << std::ifstream(file.c_str(), std::ios::binary).rdbuf();
    DeleteFileW(file.c_str());
    RemoveDirectoryW(folder.c_str());
    // Three entries are expected: ".", ".." and "notes.json". The count also catches a folder or
    // file that was never made, where two equal listings would prove nothing.
    if (before.size() != 3 || before != after)
        return fail("the folder's entries changed");
    return content.str() == "[]" ? pass() : fail("the file in the folder changed");
}

Outcome sync_folder_missing_folder() {
    // This path is never created here, so finding anything there after the call means the call
    // made it.
    const std::wstring folder = temporary_folder(L"wispen-sync-missing-");
    platform::sync_folder(narrow(folder));
    if (GetFileAttributesW(folder.c_str()) != INVALID_FILE_ATTRIBUTES)
        return fail("a folder was created");
    return pass();
}

// Writes all bytes from the start of the file and treats a short write as failure. CREATE_ALWAYS
// makes or empties the file; OPEN_EXISTING keeps it and does not cut it, so only content of the
// same length replaces the old one exactly.
bool write_whole(const std::wstring& path, const std::string& bytes, DWORD disposition) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool done = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                      written == bytes.size();
    CloseHandle(file);
    return done;
}

// A file rewritten in place with as many bytes and its write time set back must still show
// as another version: only its change time tells.
Outcome file_stamp_tells_versions_apart() {
    const std::wstring folder = temporary_folder(L"wispen-stamp-zo\u00e9-");
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring path = folder + L"\\notes.json";
    const std::string name = narrow(path);
    platform::FileStamp first, again, edited, missing;
    // Holds the first thing that went wrong. Later steps run only while it is empty, and the
    // clean-up at the end is reached either way.
    std::string problem;
    if (!write_whole(path, "[\"one\"]", CREATE_ALWAYS) || !platform::file_stamp(name, first))
        problem = "no stamp of a new file";
    else if (!platform::file_stamp(name, again) || !(again == first))
        problem = "two looks at an untouched file differ";
    if (problem.empty()) {
        // The change time moves in steps of the system's clock; the edit comes in a later one.
        Sleep(50);
        FILETIME written{};
        // Opened without sharing, so this handle has to be closed before write_whole can open the
        // same file.
        const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        const bool read_time = file != INVALID_HANDLE_VALUE && GetFileTime(file, nullptr, nullptr, &written);
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        // Reopened only if the time was read and the edit succeeded; otherwise the invalid handle
        // carries the failure on to set_back. Changing times needs no more than the right to write
        // attributes.
        const HANDLE again_file = read_time && write_whole(path, "[\"two\"]", OPEN_EXISTING)
                                      ? CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)
                                      : INVALID_HANDLE_VALUE;
        const bool set_back =
            again_file != INVALID_HANDLE_VALUE && SetFileTime(again_file, nullptr, nullptr, &written);
        if (again_file != INVALID_HANDLE_VALUE)
            CloseHandle(again_file);
        // The order matters: size and write time must be shown equal before the stamps are
        // compared, so that a difference between them has to come from something else. Both texts,
        // ["one"] and ["two"], are 7 bytes long.
        if (!set_back)
            problem = "the file could not be edited in place";
        else if (!platform::file_stamp(name, edited))
            problem = "no stamp of the edited file";
        else if (edited.size != first.size || edited.modified != first.modified)
            problem = "the edit did not keep the size and the write time";
        else if (edited == first)
            problem = "the edited file has the stamp of the first version";
    }
    DeleteFileW(path.c_str());
    // Looked at only after the deletion, and only if nothing failed earlier, so the first problem
    // is the one reported.
    if (problem.empty() && platform::file_stamp(name, missing))
        problem = "a removed file has a stamp";
    RemoveDirectoryW(folder.c_str());
    return problem.empty() ? pass() : fail(problem);
}

// Sets an environment variable (USERPROFILE unless named) for one case, in the runtime's copy
// that the code under test reads.
class ProfileVariable {
public:
    // Keeps the pointer to the name, not a copy, so the name must outlive the object; string
    // literals do.
    explicit ProfileVariable(const std::wstring& value, const wchar_t* name = L"USERPROFILE") : _name(name) {
        // Copied at once, because the runtime owns this text and the change below may invalidate
        // it.
        if (const wchar_t* old = _wgetenv(_name))
            _old = old;
        _wputenv_s(_name, value.c_str());
    }
    ~ProfileVariable() { _wputenv_s(_name, _old ? _old->c_str() : L""); }
    // A copy would put the old value back a second time, possibly while another object's value is
    // in force.
    ProfileVariable(const ProfileVariable&) = delete;
    ProfileVariable& operator=(const ProfileVariable&) = delete;

private:
    const wchar_t* _name;
    std::optional<std::wstring> _old;
};

Outcome home_folder_from_environment() {
    // The folder need not exist: the case compares text only. The accented and Japanese letters
    // would expose a conversion that loses characters.
    const std::wstring profile = L"C:\\users\\Zo\u00e9 \u65e5\u672c";
    const ProfileVariable variable(profile);
    const std::string home = platform::home_folder();
    return home == narrow(profile) ? pass() : fail("the home folder reads [" + home + "]");
}

Outcome home_folder_from_account() {
    const ProfileVariable variable(L"");
    wchar_t expected[MAX_PATH] = {};
    // On success the length leaves out the terminating null. With "C:" it is 2, and the first two
    // characters of the home folder must match; without the variable it is 0 and the comparison is
    // left out.
    const DWORD length = GetEnvironmentVariableW(L"SystemDrive", expected, MAX_PATH);
    const std::string home = platform::home_folder();
    if (home.empty())
        return fail("no home folder without USERPROFILE");
    // The account's profile folder lies on the system drive.
    if (length > 0 && home.compare(0, length, narrow(std::wstring(expected, length))) != 0)
        return fail("the home folder reads [" + home + "]");
    const DWORD attributes = GetFileAttributesW(widen(home).c_str());
    // Both tests are needed: INVALID_FILE_ATTRIBUTES has all bits set, so the directory bit alone
    // would accept a missing path.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)
               ? pass()
               : fail("the home folder [" + home + "] is no folder");
}

Outcome state_folder_from_environment() {
    const std::wstring local = L"C:\\users\\Zo\u00e9 \u65e5\u672c\\AppData\\Local";
    // The variable is named here because the class otherwise changes USERPROFILE.
    const ProfileVariable variable(local, L"LOCALAPPDATA");
    const std::string state = platform::state_folder();
    return state == narrow(local) ? pass() : fail("the state folder reads [" + state + "]");
}

// Notes kept there must outlive the run: the folder is the account's own local profile
// folder, which exists, not the temporary one.
Outcome state_folder_from_account() {
    const ProfileVariable variable(L"", L"LOCALAPPDATA");
    const std::string state = platform::state_folder();
    if (state.empty())
        return fail("no state folder without LOCALAPPDATA");
    const DWORD attributes = GetFileAttributesW(widen(state).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return fail("the state folder [" + state + "] is no folder");
    wchar_t temporary[MAX_PATH] = {};
    const DWORD length = GetTempPathW(MAX_PATH, temporary);
    std::string temporary_path = narrow(std::wstring(temporary, length));
    // GetTempPathW ends with a separator. Without this loop "C:\Temp" and "C:\Temp\" would count
    // as different folders and the comparison below would miss the match.
    while (!temporary_path.empty() && (temporary_path.back() == '\\' || temporary_path.back() == '/'))
        temporary_path.pop_back();
    return state != temporary_path ? pass() : fail("the state folder is the temporary folder");
}

} // namespace

// The runner calls functions without arguments, so the two invalid-handle cases wrap one shared
// check in lambdas that supply the handle. Cases run in the order listed.
std::vector<Case> remaining_call_cases() {
    return {
        {"app identity: set_app_user_model_id gives the process the identity", app_id_is_set},
        {"tray kind: the notification area is a classic tray", tray_is_classic},
        {"foreground: a null handle is described as an invalid window",
         [] { return no_window_is_described(0); }},
        {"foreground: a handle of no window is described as an invalid window",
         [] { return no_window_is_described(0x7ff0); }},
        {"foreground: a live window is shown without a failure", real_window_comes_forward},
        {"foreground: a minimized window comes back at its size and place", minimized_window_comes_back},
        {"sync folder: leaves an existing folder and its file as they are", sync_folder_leaves_folder_alone},
        {"sync folder: a missing folder is not created", sync_folder_missing_folder},
        {"file stamp: an edit in place of the same size with its time set back is another version",
         file_stamp_tells_versions_apart},
        {"home folder: USERPROFILE is taken as it is", home_folder_from_environment},
        {"home folder: without USERPROFILE the account's profile folder", home_folder_from_account},
        {"state folder: LOCALAPPDATA is taken as it is", state_folder_from_environment},
        {"state folder: without LOCALAPPDATA the account's local profile folder", state_folder_from_account},
    };
}

} // namespace windows_test
