#include "platform/platform.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>

namespace platform {
namespace {

const wchar_t* const RUN_KEY = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t* const RUN_VALUE = L"Wispen";

std::wstring widen(const std::string& text) {
    if (text.empty())
        return {};
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

std::string narrow(const std::wstring& text) {
    if (text.empty())
        return {};
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string utf8(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), length, nullptr,
                        nullptr);
    return utf8;
}

// The system's own wording for an error code, with the code itself for searching.
std::string describe(const char* what, DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring message = length ? std::wstring(buffer, length) : std::wstring();
    if (buffer)
        LocalFree(buffer);
    while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' '))
        message.pop_back();
    std::string text = std::string(what) + ": ";
    text += message.empty() ? "error" : narrow(message);
    text += " (" + std::to_string(code) + ")";
    return text;
}

std::string set_run_value(HKEY key, const std::string& program_path) {
    const std::wstring data = L"\"" + widen(program_path) + L"\"";
    const DWORD bytes = static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t));
    const LONG result =
        RegSetValueExW(key, RUN_VALUE, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()), bytes);
    if (result != ERROR_SUCCESS)
        return describe("cannot set the Run value", static_cast<DWORD>(result));
    return {};
}

std::string delete_run_value(HKEY key) {
    const LONG result = RegDeleteValueW(key, RUN_VALUE);
    // Nothing to delete is the state we want.
    if (result != ERROR_SUCCESS && result != ERROR_FILE_NOT_FOUND)
        return describe("cannot delete the Run value", static_cast<DWORD>(result));
    return {};
}

template <typename Function> Function find_function(HMODULE module, const char* name) {
    if (!module)
        return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

} // namespace

bool has_startup_list() {
    return true;
}

std::string set_start_at_login(bool enabled, const std::string& program_path) {
    HKEY key = nullptr;
    const LONG opened = RegOpenKeyExW(HKEY_CURRENT_USER, RUN_KEY, 0, KEY_SET_VALUE, &key);
    if (opened != ERROR_SUCCESS)
        return describe("cannot open the Run key", static_cast<DWORD>(opened));
    const std::string error = enabled ? set_run_value(key, program_path) : delete_run_value(key);
    RegCloseKey(key);
    return error;
}

bool starts_at_login(const std::string& program_path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, RUN_KEY, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    DWORD type = REG_NONE;
    DWORD bytes = 0;
    bool found =
        RegQueryValueExW(key, RUN_VALUE, nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS && type == REG_SZ;
    std::wstring data(bytes / sizeof(wchar_t) + 1, L'\0');
    if (found) {
        DWORD size = static_cast<DWORD>(data.size() * sizeof(wchar_t));
        found = RegQueryValueExW(key, RUN_VALUE, nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                                 &size) == ERROR_SUCCESS;
    }
    RegCloseKey(key);
    if (!found)
        return false;
    data.resize(wcsnlen(data.c_str(), data.size()));
    const std::wstring expected = L"\"" + widen(program_path) + L"\"";
    // Paths on Windows name the same file in any case.
    return CompareStringOrdinal(data.c_str(), static_cast<int>(data.size()), expected.c_str(),
                                static_cast<int>(expected.size()), TRUE) == CSTR_EQUAL;
}

std::string start_at_login_failure_label() {
    return "Startup registry error";
}

void set_app_user_model_id(const std::string& id) {
    using SetAppId = HRESULT(WINAPI*)(PCWSTR);
    // Loaded by name because older systems lack the call. The library stays loaded: the
    // identity lives in it for the rest of the process.
    const HMODULE shell = LoadLibraryW(L"shell32.dll");
    const auto set_app_id = find_function<SetAppId>(shell, "SetCurrentProcessExplicitAppUserModelID");
    if (set_app_id)
        set_app_id(widen(id).c_str());
}

// The notification area tells a single click from a double click; there is nothing to follow.
struct TrayKindWatch::State {};

TrayKindWatch::TrayKindWatch(std::function<void(TrayKind)>) {}

TrayKindWatch::~TrayKindWatch() = default;

TrayKind TrayKindWatch::kind() const {
    return TrayKind::classic;
}

std::string bring_to_foreground(std::uintptr_t native_window) {
    using ShowWindowCall = BOOL(WINAPI*)(HWND, int);
    using WindowCall = BOOL(WINAPI*)(HWND);
    const HMODULE user = LoadLibraryW(L"user32.dll");
    const auto show_window = find_function<ShowWindowCall>(user, "ShowWindow");
    const auto set_foreground = find_function<WindowCall>(user, "SetForegroundWindow");
    const auto bring_to_top = find_function<WindowCall>(user, "BringWindowToTop");
    const auto is_window = find_function<WindowCall>(user, "IsWindow");
    const auto is_iconic = find_function<WindowCall>(user, "IsIconic");
    std::string error;
    if (!show_window || !set_foreground || !bring_to_top || !is_window || !is_iconic) {
        error = "foreground window calls are not available on this system";
    } else {
        const HWND window = reinterpret_cast<HWND>(native_window);
        if (!is_window(window)) {
            error = describe("cannot bring the window forward", ERROR_INVALID_WINDOW_HANDLE);
        } else {
            // The system may decline to hand over the foreground; that is its call to make and
            // no error, so the results are not looked at.
            // SW_SHOW leaves a window that the task bar minimized as a button there; SW_RESTORE
            // brings it back at the size and place it had.
            show_window(window, is_iconic(window) ? SW_RESTORE : SW_SHOW);
            set_foreground(window);
            bring_to_top(window);
        }
    }
    if (user)
        FreeLibrary(user);
    return error;
}

ReplaceRetries replace_retries() {
    // Half a second in all: scanners and sync clients let go within that, and a save that waits
    // longer holds up the window that asked for it.
    return {4, 125};
}

bool file_stamp(const std::string& path, FileStamp& stamp) {
    // Opened for its attributes only, sharing everything, so that no writer is ever kept out.
    const HANDLE file = CreateFileW(widen(path).c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION identity{};
    FILE_BASIC_INFO times{};
    const bool read = GetFileInformationByHandle(file, &identity) &&
                      GetFileInformationByHandleEx(file, FileBasicInfo, &times, sizeof times) &&
                      !(identity.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    CloseHandle(file);
    if (!read)
        return false;
    const auto join = [](DWORD high, DWORD low) { return (static_cast<std::uint64_t>(high) << 32) | low; };
    stamp.volume = identity.dwVolumeSerialNumber;
    stamp.file = join(identity.nFileIndexHigh, identity.nFileIndexLow);
    stamp.size = join(identity.nFileSizeHigh, identity.nFileSizeLow);
    stamp.modified = times.LastWriteTime.QuadPart;
    stamp.changed = times.ChangeTime.QuadPart;
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    // File times count 100-nanosecond steps.
    const auto now_units = static_cast<std::int64_t>(join(now.dwHighDateTime, now.dwLowDateTime));
    stamp.settled = now_units - stamp.changed > SETTLED_AFTER_MS * 10000;
    return true;
}

void sync_folder(const std::string&) {}

// A folder or file made below %APPDATA% inherits that profile folder's access list, which admits
// the user, the system and administrators only; replacing it with one of our own could only
// lose an entry that the user or the domain put there on purpose.
std::string make_folder_private(const std::string&) {
    return {};
}

std::string make_file_private(const std::string&) {
    return {};
}

std::string make_open_file_private(int) {
    return {};
}

std::string home_folder() {
    if (const wchar_t* profile = _wgetenv(L"USERPROFILE"); profile && *profile)
        return narrow(profile);
    using GetFolderPath = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPWSTR);
    const int PROFILE_FOLDER = 0x0028; // CSIDL_PROFILE
    const HMODULE shell = LoadLibraryW(L"shell32.dll");
    const auto get_folder_path = find_function<GetFolderPath>(shell, "SHGetFolderPathW");
    std::string home;
    wchar_t path[MAX_PATH] = {};
    if (get_folder_path && get_folder_path(nullptr, PROFILE_FOLDER, nullptr, 0, path) == S_OK)
        home = narrow(path);
    if (shell)
        FreeLibrary(shell);
    return home;
}

std::string state_folder() {
    // The local, not the roaming, part of the profile: what is kept here belongs to this
    // computer's run and must not follow the user to another one.
    if (const wchar_t* local = _wgetenv(L"LOCALAPPDATA"); local && *local)
        return narrow(local);
    using GetFolderPath = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPWSTR);
    const int LOCAL_APP_DATA_FOLDER = 0x001c; // CSIDL_LOCAL_APPDATA
    const HMODULE shell = LoadLibraryW(L"shell32.dll");
    const auto get_folder_path = find_function<GetFolderPath>(shell, "SHGetFolderPathW");
    std::string folder;
    wchar_t path[MAX_PATH] = {};
    if (get_folder_path && get_folder_path(nullptr, LOCAL_APP_DATA_FOLDER, nullptr, 0, path) == S_OK)
        folder = narrow(path);
    if (shell)
        FreeLibrary(shell);
    return folder;
}

// DirectWrite finds the system's fonts on the toolkit's first look-up; there is nothing to start
// ahead of it.
FontSetup::FontSetup() = default;

FontSetup::~FontSetup() = default;

void FontSetup::wait() {}

// Writing to a pipe whose reader has gone fails with an error here; no signal ends the process.
void ignore_broken_pipe() {}

// A log-off or shutdown reaches a windowed program as a message to its windows, which Qt turns
// into the session's request to save.
int catch_end_requests() {
    return -1;
}

void take_end_requests(int) {}

void end_process(int status) {
    std::fflush(nullptr);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
    // Only reached when the system refused, which it does not do to a process's own handle.
    std::_Exit(status);
}

// The temporary and runtime folders are the user's own, kept private by their access lists.
bool belongs_to_this_user(const std::string&) {
    return true;
}

} // namespace platform
