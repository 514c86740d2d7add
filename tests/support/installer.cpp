/*
 * Runs the built installer and its uninstaller as child processes, and reads the values stored
 * under the program's uninstall entry in the current user's registry. runAndWait underlies both
 * runs. uninstallSilently then polls until the target folder is gone.
 */
#include "installer.h"

#include "updaterprocess.h"

namespace zelmark {

namespace {

constexpr const wchar_t* UninstallKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\ZelmarkUpdater";

}  // namespace

std::filesystem::path buildFolder() {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    // Two steps up from the test program's file: C:\build\bin\t.exe gives C:\build.
    return std::filesystem::path(path).parent_path().parent_path();  // bin's parent
}

std::optional<DWORD> runAndWait(const std::wstring& commandLine) {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    std::wstring line = commandLine;
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        return std::nullopt;
    }
    std::optional<DWORD> code;
    // On a timeout the result stays empty; the process is not ended, only its handles are closed.
    if (WaitForSingleObject(process.hProcess, 120000) == WAIT_OBJECT_0) {
        DWORD exitCode = 0;
        GetExitCodeProcess(process.hProcess, &exitCode);
        code = exitCode;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

std::optional<DWORD> installSilently(const std::filesystem::path& target,
                                     const std::wstring& options) {
    const std::filesystem::path setup = buildFolder() / ZELMARK_SETUP_NAME;
    return runAndWait(L"\"" + setup.wstring() + L"\" /S " + options + L" /D=" + target.wstring());
}

bool uninstallSilently(const std::filesystem::path& target) {
    using namespace std::chrono_literals;
    // Any result but exit code 0, including a failed start or a timeout, returns false without
    // waiting for the folder.
    if (runAndWait(L"\"" + (target / "uninstall.exe").wstring() + L"\" /S") !=
        std::optional<DWORD>(0)) {
        return false;
    }
    return UpdaterProcess::waitUntil([&] { return !std::filesystem::exists(target); }, 60s);
}

std::optional<DWORD> uninstallNumber(const wchar_t* name) {
    DWORD value = 0;
    DWORD size = sizeof(value);
    // RRF_RT_REG_DWORD makes a missing value and a value of another type alike give nothing.
    if (RegGetValueW(HKEY_CURRENT_USER, UninstallKey, name, RRF_RT_REG_DWORD, nullptr, &value,
                     &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::wstring> uninstallValue(const wchar_t* name) {
    wchar_t value[MAX_PATH] = {};
    // The size is in bytes; a string too long for MAX_PATH characters makes RegGetValueW fail and
    // gives nothing.
    DWORD size = sizeof(value);
    if (RegGetValueW(HKEY_CURRENT_USER, UninstallKey, name, RRF_RT_REG_SZ, nullptr, value, &size) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    return std::wstring(value);
}

}  // namespace zelmark
