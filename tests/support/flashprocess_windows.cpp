/*
 * Starts the program with CreateProcessW in a process group of its own, with standard input on NUL
 * and standard output and error on two pipes. Each pipe is read to its end by a Drain thread, and
 * both threads share one mutex. The launch's variables are set in this process's environment only
 * for the start, which the child inherits, and are put back right after. The main thread waits on
 * the process in 20 ms steps, handing the callback a copy of the output so far until it acts, and
 * ends the program when the hang guard passes. Both threads are joined only after the process has
 * ended.
 */
#include <windows.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "flashprocess.h"
#include "widetext.h"

namespace flashprocess {

namespace {

// A program that has not ended after this long is taken as hung, ended, and reported so: it
// guards the run, it does not measure it.
constexpr auto HangGuard = std::chrono::seconds(90);

std::wstring quoted(const std::string& arg) {
    // The quoting that CommandLineToArgvW and the C runtime undo.
    std::wstring wide = zelmark::toWide(arg);
    std::wstring out = L"\"";
    unsigned backslashes = 0;
    for (const wchar_t c : wide) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            out.append(backslashes * 2 + 1, L'\\');
        } else {
            out.append(backslashes, L'\\');
        }
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

// Reads a pipe to its end on a thread of its own.
struct Drain {
    HANDLE pipe;
    std::string* sink;
    std::mutex* lock;
    // ReadFile fails or reads nothing once every write end is closed, which ends the thread; the
    // lock is held only while appending.
    void operator()() const {
        char buffer[4096];
        DWORD n = 0;
        while (ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0) {
            std::lock_guard guard(*lock);
            sink->append(buffer, n);
        }
    }
};

}  // namespace

Outcome run(const std::string& program, const Launch& launch) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE outRead = nullptr;
    HANDLE outWrite = nullptr;
    HANDLE errRead = nullptr;
    HANDLE errWrite = nullptr;
    CreatePipe(&outRead, &outWrite, &inherit, 0);
    CreatePipe(&errRead, &errWrite, &inherit, 0);
    // Only the write ends and NUL are passed to the child; the read ends stay with this process.
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
    HANDLE nul = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             OPEN_EXISTING, 0, nullptr);

    std::vector<std::pair<std::string, std::string>> previous;
    for (const auto& [name, value] : launch.environment) {
        wchar_t old[4096];
        const DWORD length = GetEnvironmentVariableW(zelmark::toWide(name).c_str(), old, 4096);
        // "\x01" marks a variable that was not set, so that restoring it passes null and removes
        // the variable.
        previous.emplace_back(name, length > 0 ? zelmark::toUtf8(old) : std::string("\x01"));
        SetEnvironmentVariableW(zelmark::toWide(name).c_str(), zelmark::toWide(value).c_str());
    }

    std::wstring commandLine = quoted(program);
    for (const std::string& arg : launch.args) {
        commandLine += L" " + quoted(arg);
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nul;
    startup.hStdOutput = outWrite;
    startup.hStdError = errWrite;
    PROCESS_INFORMATION process{};
    // A process group of its own, so that a Ctrl-Break sent to it reaches it alone.
    const BOOL started =
        CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                       CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup, &process);
    const DWORD startError = started ? 0 : GetLastError();  // before other calls change it
    for (const auto& [name, value] : previous) {
        SetEnvironmentVariableW(zelmark::toWide(name).c_str(),
                                value == "\x01" ? nullptr : zelmark::toWide(value).c_str());
    }
    // This process's write ends are closed on both paths; after that, only the child holds them,
    // so the Drain threads end when it does.
    CloseHandle(outWrite);
    CloseHandle(errWrite);
    CloseHandle(nul);
    Outcome result;
    if (!started) {
        CloseHandle(outRead);
        CloseHandle(errRead);
        // When the start fails, code stays -1 and err names the Windows error.
        result.err =
            "cannot start " + program + ": CreateProcess error " + std::to_string(startError);
        return result;
    }

    std::mutex lock;
    std::thread outThread(Drain{outRead, &result.out, &lock});
    std::thread errThread(Drain{errRead, &result.err, &lock});
    const DWORD processId = process.dwProcessId;
    // Only pressCtrlC is given here; signal keeps its default, which does nothing.
    const Child running{[processId] { GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, processId); }};
    bool acted = !launch.onOutput;
    const auto giveUpAt = std::chrono::steady_clock::now() + HangGuard;
    while (WaitForSingleObject(process.hProcess, 20) == WAIT_TIMEOUT) {
        if (std::chrono::steady_clock::now() > giveUpAt) {
            TerminateProcess(process.hProcess, 99);
            result.ended = false;
            break;
        }
        if (!acted) {
            std::string out;
            std::string err;
            {
                std::lock_guard guard(lock);
                // Copies are taken under the lock so that the callback runs without holding it,
                // while the Drain threads keep appending.
                out = result.out;
                err = result.err;
            }
            acted = launch.onOutput(out, err, running);
        }
    }
    // After a TerminateProcess, this waits for the process to be gone, so that its pipe ends close
    // and the joins below return.
    WaitForSingleObject(process.hProcess, INFINITE);
    outThread.join();
    errThread.join();
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    // A terminated program reports 99, set above.
    result.code = static_cast<int>(code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    CloseHandle(outRead);
    CloseHandle(errRead);
    return result;
}

// Keeps the test program's path up to and including its last separator, then appends the name:
// C:\b\bin\tests.exe with zelmark-flash.exe gives C:\b\bin\zelmark-flash.exe.
std::string programPath(const std::string& builtProgram) {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring folder(self);
    folder.resize(folder.find_last_of(L"\\/") + 1);
    return zelmark::toUtf8(folder) + builtProgram;
}

}  // namespace flashprocess
