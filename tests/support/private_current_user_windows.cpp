// Linked into every test of the Windows build. Each save of the settings sets or deletes the
// start-with-Windows value under HKEY_CURRENT_USER, so without this a test run would take away
// the user's own value, and tests running side by side would turn each other's value on and
// off. For the life of the process, HKEY_CURRENT_USER is a key of its own instead, holding an
// empty Run key; it goes when the process ends normally.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>

namespace {

const wchar_t* const RUN_KEY = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

class PrivateCurrentUser {
public:
    PrivateCurrentUser() {
        _path = L"Software\\Wispen tests\\" + std::to_wstring(GetCurrentProcessId());
        RegDeleteTreeW(HKEY_CURRENT_USER, _path.c_str());
        if (RegCreateKeyExW(HKEY_CURRENT_USER, _path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &_root,
                            nullptr) != ERROR_SUCCESS) {
            _root = nullptr;
            return;
        }
        HKEY run = nullptr;
        if (RegCreateKeyExW(_root, RUN_KEY, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &run, nullptr) ==
            ERROR_SUCCESS)
            RegCloseKey(run);
        RegOverridePredefKey(HKEY_CURRENT_USER, _root);
    }

    ~PrivateCurrentUser() {
        if (!_root)
            return;
        RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
        RegCloseKey(_root);
        RegDeleteTreeW(HKEY_CURRENT_USER, _path.c_str());
    }

    PrivateCurrentUser(const PrivateCurrentUser&) = delete;
    PrivateCurrentUser& operator=(const PrivateCurrentUser&) = delete;

private:
    std::wstring _path;
    HKEY _root = nullptr;
};

const PrivateCurrentUser private_current_user;

} // namespace
