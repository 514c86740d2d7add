/*
 * Starts a program as a child process and drives its window from outside, using only messages and
 * window queries. The window is found by enumerating top-level windows for a visible one that the
 * child's process owns and whose class name matches. It is cached once found, and each control
 * lookup, text read, click and close goes through it, so the first such call polls for up to 20
 * seconds. Texts are read with a timed WM_GETTEXT, so a hung program cannot block the test. Waits
 * poll every 20 ms against a steady clock, and the destructor ends a program that is still
 * running.
 */
#include "updaterprocess.h"

#include <windows.h>

// after windows.h, which it needs
#include <tlhelp32.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "controlids.h"
#include "widetext.h"

using namespace zelmark;

namespace {

constexpr auto PollPause = std::chrono::milliseconds(20);
constexpr UINT MessageTimeoutMs = 5000;

// The class name is held by reference and must outlive the EnumWindows call that reads this;
// `found` stays null when nothing matches.
struct Search {
    DWORD processId;
    const std::wstring& windowClass;
    HWND found;
};

// Returning FALSE stops the enumeration at the first match. A class name longer than 63 characters
// is cut short and never compares equal.
BOOL CALLBACK findWindow(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<Search*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    if (owner == search->processId && IsWindowVisible(window) &&
        std::wstring(className) == search->windowClass) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

std::wstring windowText(HWND window) {
    // WM_GETTEXT is marshalled between processes; GetWindowText would not ask the other process.
    wchar_t buffer[2048] = {};
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXT, 2048, reinterpret_cast<LPARAM>(buffer),
                             SMTO_ABORTIFHUNG, MessageTimeoutMs, &copied)) {
        // A window that gives no answer within 5 s yields this marker, so a text comparison fails
        // instead of waiting for ever.
        return L"<no answer>";
    }
    // `copied` is the character count the message returned, without the terminator, so at most
    // 2047 characters come back.
    return std::wstring(buffer, copied);
}

// The ids of the processes running this program's file name, other than the one given.
std::vector<DWORD> otherProcessesNamed(const std::wstring& name, DWORD except) {
    std::vector<DWORD> found;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return found;
    }
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        // The comparison ignores case. The snapshot's entry holds only the executable's file name,
        // which is why the constructor keeps just the filename.
        if (entry.th32ProcessID != except && lstrcmpiW(entry.szExeFile, name.c_str()) == 0) {
            found.push_back(entry.th32ProcessID);
        }
    }
    CloseHandle(snapshot);
    return found;
}

}  // namespace

UpdaterProcess::UpdaterProcess(const std::filesystem::path& program,
                               const std::filesystem::path& workingDirectory,
                               const std::wstring& arguments, const wchar_t* windowClass)
    : windowClass_(windowClass ? windowClass : win32::WindowClassName) {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    // The path is quoted so that spaces in it stay one argument. The arguments are appended
    // exactly as given.
    std::wstring commandLine = L"\"" + program.wstring() + L"\"";
    if (!arguments.empty()) {
        commandLine += L" " + arguments;
    }
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        workingDirectory.c_str(), &startup, &process_)) {
        const DWORD error = GetLastError();
        throw std::runtime_error("cannot start " + program.string() + ": CreateProcess error " +
                                 std::to_string(error));
    }
    // Kept for state(), which lists other processes running under the same executable name.
    programName_ = program.filename().wstring();
}

UpdaterProcess::~UpdaterProcess() {
    // A zero timeout only tests whether the process still runs. Exit code 99 marks a forced end,
    // and the wait of up to 10 s lets it finish ending before its handles close.
    if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(process_.hProcess, 99);
        WaitForSingleObject(process_.hProcess, 10000);
    }
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
}

HWND UpdaterProcess::window(std::chrono::milliseconds timeout) {
    if (!window_) {
        waitUntil(
            [this] {
                Search search{process_.dwProcessId, windowClass_, nullptr};
                EnumWindows(findWindow, reinterpret_cast<LPARAM>(&search));
                // Only a non-null result sticks. Until the window appears, each later call
                // searches again.
                window_ = search.found;
                return window_ != nullptr;
            },
            timeout);
    }
    return window_;
}

std::string UpdaterProcess::state() {
    std::string said = "process " + std::to_string(process_.dwProcessId);
    DWORD code = 0;
    if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
        said += " is still running";
    } else if (GetExitCodeProcess(process_.hProcess, &code)) {
        said += " has ended with exit code " + std::to_string(code);
    } else {
        said += " has ended (exit code unknown: error " + std::to_string(GetLastError()) + ")";
    }
    // The child itself is left out, so the list shows only other instances of the program.
    const std::vector<DWORD> others = otherProcessesNamed(programName_, process_.dwProcessId);
    if (others.empty()) {
        said += "; no other process of that program runs";
    } else {
        said += "; other processes of that program running:";
        for (const DWORD id : others) {
            said += " " + std::to_string(id);
        }
    }
    return said;
}

HWND UpdaterProcess::control(Control id) {
    return GetDlgItem(window(), win32::controlId(id));
}

std::wstring UpdaterProcess::text(Control id) {
    return windowText(control(id));
}

std::wstring UpdaterProcess::title() {
    return windowText(window());
}

bool UpdaterProcess::enabled(Control id) {
    return IsWindowEnabled(control(id)) != FALSE;
}

bool UpdaterProcess::visible(Control id) {
    return IsWindowVisible(control(id)) != FALSE;
}

void UpdaterProcess::click(Control id) {
    // The control id goes in the low word and BN_CLICKED in the high word, with the control's
    // handle as lParam. Because the message is posted, this returns before the program handles it.
    PostMessageW(window(), WM_COMMAND, MAKEWPARAM(win32::controlId(id), BN_CLICKED),
                 reinterpret_cast<LPARAM>(control(id)));
}

void UpdaterProcess::close() {
    PostMessageW(window(), WM_CLOSE, 0, 0);
}

bool UpdaterProcess::waitUntil(const std::function<bool()>& condition,
                               std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        // The condition is tested at least once, even with a zero timeout. A 20 s timeout allows
        // about 1000 tests.
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(PollPause);
    }
    return true;
}

bool UpdaterProcess::waitForText(Control id, TextId textId, std::uint8_t language,
                                 std::chrono::milliseconds timeout) {
    // The expected text is built once, outside the polling loop.
    const std::wstring expected = catalogue(textId, language);
    return waitUntil([&] { return text(id) == expected; }, timeout);
}

std::optional<DWORD> UpdaterProcess::waitForExit(std::chrono::milliseconds timeout) {
    // Any result other than the process being signalled, including a failed wait, counts as still
    // running.
    if (WaitForSingleObject(process_.hProcess, static_cast<DWORD>(timeout.count())) !=
        WAIT_OBJECT_0) {
        return std::nullopt;
    }
    DWORD code = 0;
    GetExitCodeProcess(process_.hProcess, &code);
    return code;
}

std::wstring catalogue(TextId text, std::uint8_t language) {
    // The catalogue's text is widened so that it compares directly with what WM_GETTEXT returns.
    return toWide(catalogueText(text, language));
}
