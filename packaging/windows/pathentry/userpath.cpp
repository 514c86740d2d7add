/*
 * Reads and writes the Path value under HKEY_CURRENT_USER\Environment as raw text. readUserPath
 * asks for the size and then reads with RRF_NOEXPAND, so %VARIABLES% stay as written.
 * writeUserPath sets or deletes the value and then confirms the result through readUserPath.
 * announceEnvironmentChange broadcasts WM_SETTINGCHANGE naming "Environment".
 */
#include "userpath.h"

#include <vector>

namespace zelmark {

namespace {

constexpr const wchar_t* EnvironmentKey = L"Environment";
constexpr const wchar_t* PathValue = L"Path";

}  // namespace

std::optional<UserPath> readUserPath() {
    // Only the two string types are accepted; a value of any other type gives an error that ends
    // the loop below with nothing.
    constexpr DWORD flags = RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND;
    UserPath path;
    DWORD size = 0;
    LSTATUS status =
        RegGetValueW(HKEY_CURRENT_USER, EnvironmentKey, PathValue, flags, nullptr, nullptr, &size);
    // A missing value is not an error: it comes back with exists false and the default
    // REG_EXPAND_SZ type.
    if (status == ERROR_FILE_NOT_FOUND) {
        return path;
    }
    // The value may grow between asking its size and reading it: ask again until it fits.
    std::vector<wchar_t> buffer;
    while (status == ERROR_SUCCESS || status == ERROR_MORE_DATA) {
        // size is in bytes; the buffer gets one wchar_t more than was asked for, and the read is
        // given the buffer's whole byte count.
        buffer.assign(size / sizeof(wchar_t) + 1, L'\0');
        size = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
        status = RegGetValueW(HKEY_CURRENT_USER, EnvironmentKey, PathValue, flags, &path.type,
                              buffer.data(), &size);
        if (status == ERROR_SUCCESS) {
            path.exists = true;
            // RegGetValueW ends the text with a NUL of its own, counted in size.
            path.text.assign(buffer.data(), wcsnlen(buffer.data(), size / sizeof(wchar_t)));
            return path;
        }
    }
    return std::nullopt;
}

bool writeUserPath(const UserPath& path) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, EnvironmentKey, 0, nullptr, 0,
                        KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return false;
    }
    LSTATUS status = ERROR_SUCCESS;
    // Deleting a value that is already gone counts as success, so emptying a PATH twice does not
    // fail.
    if (!path.exists) {
        status = RegDeleteValueW(key, PathValue);
        if (status == ERROR_FILE_NOT_FOUND) {
            status = ERROR_SUCCESS;
        }
    } else {
        // The byte count includes the closing NUL.
        status = RegSetValueExW(key, PathValue, 0, path.type,
                                reinterpret_cast<const BYTE*>(path.text.c_str()),
                                static_cast<DWORD>((path.text.size() + 1) * sizeof(wchar_t)));
    }
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) {
        return false;
    }
    // The type is compared only when the value should exist, because a missing value reads back
    // with the default type.
    const std::optional<UserPath> written = readUserPath();
    return written && written->exists == path.exists && written->text == path.text &&
           (!path.exists || written->type == path.type);
}

void announceEnvironmentChange() {
    // Waits at most 5000 ms on each window and skips hung ones, so a frozen program cannot hold
    // the installer.
    SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0,
                        reinterpret_cast<LPARAM>(EnvironmentKey), SMTO_ABORTIFHUNG, 5000, nullptr);
}

}  // namespace zelmark
