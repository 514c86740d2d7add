// zelmark-flash.exe in a Windows console (wine's, made by the test): what it shows there, the
// confirmation read from it, and Ctrl-C typed on its keyboard during the transfer and at the
// prompt. The handler's own rules are checked by calling it as the console does. And its service
// bench on a library that allows no two calls at once, and ended at once (a second Ctrl-C, the
// console closed, the session's end) with every device's record written.
#include <gtest/gtest.h>
#include <windows.h>
// windows.h first.
#include <psapi.h>

#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "endsessionwindow.h"
#include "firmwareimage.h"
#include "flashprocess.h"
#include "flashtool.h"
#include "recordsleft.h"
#include "tempdir.h"
#include "virtualzelmark.h"
#include "widetext.h"
#include "windowsconsole.h"
#include "zelmarkemulator.h"

using namespace zelmark;

// Called as the console calls it, on a thread of its own while the transfer runs: a first Ctrl-C
// stops the transfer at the next frame boundary; a second one, and closing the console, end the
// program at once (the program's handler writes the records and ends it); logging off and
// shutting down are left to the system.
TEST(WindowsConsole, CtrlCStopsTheTransferAtAFrameBoundary) {
    VirtualClock clock;
    std::shared_ptr<VirtualZelmark> device;
    std::ostringstream out;
    std::ostringstream err;
    std::istringstream in;
    console::ControlAnswer answered = console::ControlAnswer::LeaveToSystem;
    FlashEnvironment env{
        .out = out,
        .err = err,
        .in = in,
        .openDevice =
            [&](const FlashOptions&) {
                device = std::make_shared<VirtualZelmark>(clock);
                device->onBlockFrame = [&](unsigned frame) {
                    if (frame == 20) {
                        std::thread console(
                            [&] { answered = console::handleControl(CTRL_C_EVENT); });
                        console.join();
                    }
                };
                return AttachedDevice{device, std::nullopt, &clock, {}, "virtual", {}, {}, {}};
            },
        .interrupted = console::interrupted};
    EXPECT_EQ(runFlash({"update", "--yes"}, env), ExitInterrupted) << err.str();
    EXPECT_EQ(answered, console::ControlAnswer::Stop);
    EXPECT_NE(err.str().find("Interrupted after block 20 of 91 (flash 0x6600) was acknowledged; "
                             "the device is closed."),
              std::string::npos)
        << err.str();
    EXPECT_FALSE(device->isOpen());
    EXPECT_FALSE(device->flashEquals(embeddedImage()));

    // Once the first has come: every event after it.
    struct Case {
        DWORD event;
        console::ControlAnswer answer;
    };
    const Case cases[] = {
        {CTRL_BREAK_EVENT, console::ControlAnswer::EndAtOnce},
        {CTRL_C_EVENT, console::ControlAnswer::EndAtOnce},
        {CTRL_CLOSE_EVENT, console::ControlAnswer::EndAtOnce},
        {CTRL_LOGOFF_EVENT, console::ControlAnswer::LeaveToSystem},
        {CTRL_SHUTDOWN_EVENT, console::ControlAnswer::LeaveToSystem},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(console::handleControl(c.event), c.answer) << "event " << c.event;
    }
    EXPECT_TRUE(console::interrupted());
}

namespace {

constexpr SHORT Width = 50;
constexpr SHORT Rows = 100;

std::wstring rowText(HANDLE screen, SHORT row) {
    std::wstring text(static_cast<std::size_t>(Width), L' ');
    DWORD read = 0;
    ReadConsoleOutputCharacterW(screen, text.data(), static_cast<DWORD>(Width), COORD{0, row},
                                &read);
    text.resize(read);
    return text.substr(0, text.find_last_not_of(L' ') + 1);
}

// This test's own answer to the console's Ctrl-C, which reaches it too: carry on.
BOOL WINAPI carryOn(DWORD event) {
    return event == CTRL_C_EVENT ? TRUE : FALSE;
}

// Ctrl-C typed on the console's keyboard: the console turns it into the event for every program
// attached to it.
void pressCtrlC(HANDLE keyboard) {
    INPUT_RECORD press{};
    press.EventType = KEY_EVENT;
    press.Event.KeyEvent.bKeyDown = TRUE;
    press.Event.KeyEvent.wRepeatCount = 1;
    press.Event.KeyEvent.wVirtualKeyCode = 'C';
    press.Event.KeyEvent.dwControlKeyState = LEFT_CTRL_PRESSED;
    press.Event.KeyEvent.uChar.UnicodeChar = 3;
    // The key going down alone: wine's console makes an event of the release too, and a second
    // Ctrl-C ends the program at once, as it should.
    DWORD written = 0;
    WriteConsoleInputW(keyboard, &press, 1, &written);
}

struct ConsoleRun {
    DWORD code = 99;
    std::vector<std::wstring> rows;  // the screen buffer, row by row
    std::string shown;               // the same in UTF-8, a line per row
    // From the moment whileRunning acted to the program's end, in milliseconds.
    DWORD endedAfterActing = 0;
};

// The watched rows of the screen, a line each.
using Screen = std::wstring;
// What a test does to the running program once the screen shows what it waits for; returns
// true once it has acted.
using WhileRunning =
    std::function<bool(const Screen& screen, const PROCESS_INFORMATION& program, HANDLE keyboard)>;

struct ConsoleLaunch {
    std::wstring args;
    std::wstring typed;  // typed in before the program asks
    std::wstring standIn = L"preset=corrupt;programmingUs=5000";
    std::wstring localAppData;  // where its records go (empty: as it is)
    SHORT rowsWatched = 16;     // read quickly: the progress line is redrawn every few ms
    WhileRunning whileRunning;  // none: the program runs to its end
};

// zelmark-flash.exe on the stand-in in a console of this test's own (under ctest it has none), 50
// columns wide, as a user runs it there.
ConsoleRun runInConsole(const ConsoleLaunch& launch) {
    ConsoleRun run;
    FreeConsole();
    if (!AllocConsole()) {
        ADD_FAILURE() << "no console";
        return run;
    }
    SetConsoleCtrlHandler(carryOn, TRUE);
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE screen =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inherit, OPEN_EXISTING, 0, nullptr);
    HANDLE keyboard =
        CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inherit, OPEN_EXISTING, 0, nullptr);
    SMALL_RECT window{0, 0, Width - 1, 24};
    SetConsoleWindowInfo(screen, TRUE, &window);
    EXPECT_TRUE(SetConsoleScreenBufferSize(screen, COORD{Width, Rows}));
    for (const wchar_t key : launch.typed) {
        INPUT_RECORD press{};
        press.EventType = KEY_EVENT;
        press.Event.KeyEvent.bKeyDown = TRUE;
        press.Event.KeyEvent.wRepeatCount = 1;
        press.Event.KeyEvent.wVirtualKeyCode = key == L'\r' ? VK_RETURN : 0;
        press.Event.KeyEvent.uChar.UnicodeChar = key;
        INPUT_RECORD release = press;
        release.Event.KeyEvent.bKeyDown = FALSE;
        const INPUT_RECORD both[] = {press, release};
        DWORD written = 0;
        WriteConsoleInputW(keyboard, both, 2, &written);
    }

    SetEnvironmentVariableW(L"ZELMARK_STANDIN", launch.standIn.c_str());
    wchar_t localAppData[MAX_PATH] = {};
    GetEnvironmentVariableW(L"LOCALAPPDATA", localAppData, MAX_PATH);
    if (!launch.localAppData.empty()) {
        SetEnvironmentVariableW(L"LOCALAPPDATA", launch.localAppData.c_str());
    }
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring program(self);
    program.resize(program.find_last_of(L"\\/") + 1);
    program += L"zelmark-flash.exe";
    std::wstring commandLine = L"\"" + program + L"\" " + launch.args;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = keyboard;
    startup.hStdOutput = screen;
    startup.hStdError = screen;
    PROCESS_INFORMATION process{};
    if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                       &startup, &process)) {
        bool acted = !launch.whileRunning;
        DWORD actedAt = GetTickCount();
        const DWORD startedAt = GetTickCount();
        while (!acted && WaitForSingleObject(process.hProcess, 5) == WAIT_TIMEOUT &&
               GetTickCount() - startedAt < 60000) {
            std::wstring watched;
            for (SHORT row = 0; row < launch.rowsWatched; ++row) {
                watched += rowText(screen, row) + L"\n";
            }
            acted = launch.whileRunning(watched, process, keyboard);
            actedAt = GetTickCount();
        }
        EXPECT_TRUE(acted) << "the program ended or took too long before the test could act";
        if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0) {
            ADD_FAILURE() << "zelmark-flash.exe did not end";
            TerminateProcess(process.hProcess, 99);
            WaitForSingleObject(process.hProcess, 10000);
        }
        run.endedAfterActing = GetTickCount() - actedAt;
        GetExitCodeProcess(process.hProcess, &run.code);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    } else {
        ADD_FAILURE() << "zelmark-flash.exe does not start: CreateProcess error " << GetLastError();
    }
    SetEnvironmentVariableW(L"ZELMARK_STANDIN", nullptr);
    SetEnvironmentVariableW(L"LOCALAPPDATA", *localAppData ? localAppData : nullptr);
    std::wstring shown;
    for (SHORT row = 0; row < Rows; ++row) {
        run.rows.push_back(rowText(screen, row));
        shown += run.rows.back() + L"\n";
    }
    run.shown = toUtf8(shown);
    CloseHandle(keyboard);
    CloseHandle(screen);
    return run;
}

// The same, Ctrl-C typed once the first rows show ctrlCWhenShown (none: never); typed is what the
// user types in before it asks.
ConsoleRun runInConsole(const std::wstring& args, const std::wstring& typed = {},
                        const std::wstring& ctrlCWhenShown = {}) {
    ConsoleLaunch launch;
    launch.args = args;
    launch.typed = typed;
    if (!ctrlCWhenShown.empty()) {
        launch.whileRunning = [&](const Screen& screen, const PROCESS_INFORMATION&,
                                  HANDLE keyboard) {
            if (screen.find(ctrlCWhenShown) == std::wstring::npos) {
                return false;
            }
            pressCtrlC(keyboard);
            return true;
        };
    }
    return runInConsole(launch);
}

}  // namespace

// The Danish letters on the screen as they are, and the progress line redrawn in place on one
// row, never wrapped.
TEST(WindowsConsole, DanishLettersAndAProgressLineThatFitsTheBuffer) {
    const ConsoleRun run = runInConsole(L"--lang da update --yes");
    EXPECT_EQ(run.code, 0u) << run.shown;
    unsigned progressRows = 0;
    for (const std::wstring& row : run.rows) {
        if (row.find(L"blok ") != std::wstring::npos) {
            ++progressRows;
            EXPECT_EQ(row.rfind(L"blok 91 af 91, vektorer", 0), 0u) << toUtf8(row);
        }
    }
    EXPECT_NE(run.shown.find("Nuværende version:   Corrupt\n"), std::string::npos) << run.shown;
    EXPECT_EQ(progressRows, 1u) << run.shown;
    EXPECT_NE(run.shown.find("Færdig: 47138 bytes"), std::string::npos) << run.shown;
}

// The confirmation is read from the console: the answer typed there decides.
TEST(WindowsConsole, ThePromptReadsTheConsole) {
    const ConsoleRun yes = runInConsole(L"--lang da update", L"j\r");
    EXPECT_EQ(yes.code, 0u) << yes.shown;
    EXPECT_NE(yes.shown.find("Send det nye program til denne Zelmark? [j/N] j\n"),
              std::string::npos)
        << yes.shown;
    EXPECT_NE(yes.shown.find("Færdig: 47138 bytes"), std::string::npos) << yes.shown;

    const ConsoleRun no = runInConsole(L"update", L"n\r");
    EXPECT_EQ(no.code, static_cast<DWORD>(ExitInterrupted)) << no.shown;
    EXPECT_NE(no.shown.find("Nothing was sent."), std::string::npos) << no.shown;
    EXPECT_EQ(no.shown.find("Done:"), std::string::npos) << no.shown;
}

// Ctrl-C typed in the console while the blocks go out: the transfer stops at the next frame
// boundary and the device is closed. Typed at the prompt, it sends nothing.
TEST(WindowsConsole, CtrlCTypedDuringTheTransfer) {
    const ConsoleRun run = runInConsole(L"update --yes", {}, L"block ");
    EXPECT_EQ(run.code, static_cast<DWORD>(ExitInterrupted)) << run.shown;
    EXPECT_NE(run.shown.find("Interrupted after block"), std::string::npos) << run.shown;
    EXPECT_NE(run.shown.find("the device is closed."), std::string::npos) << run.shown;
    EXPECT_EQ(run.shown.find("Done:"), std::string::npos) << run.shown;

    const ConsoleRun atPrompt = runInConsole(L"update", {}, L"[y/N]");
    EXPECT_EQ(atPrompt.code, static_cast<DWORD>(ExitInterrupted)) << atPrompt.shown;
    EXPECT_NE(atPrompt.shown.find("Interrupted. Nothing was sent."), std::string::npos)
        << atPrompt.shown;
}

// `update --all` on a bench of four Zelmarks behind a stand-in library whose calls may not
// overlap (library=strict: a call that begins while another runs fails and is logged, and each
// write takes its time on the USB inside the call) and whose reads wait for every byte asked for:
// each device is updated on a thread of its own, and not one call met another in the library.
TEST(WindowsBench, FourDevicesOnALibraryThatServesOneCallAtATime) {
    constexpr unsigned Devices = 4;
    TempDir dir;
    flashprocess::Launch launch{{"update", "--all", "--yes", "--expect", std::to_string(Devices)}};
    launch.environment["ZELMARK_STANDIN"] =
        "devices=" + std::to_string(Devices) +
        ";read=strict;library=strict;programmingUs=5000;flash=" + dir.file("flash.bin").string() +
        ";log=" + dir.file("wire.log").string();
    const flashprocess::Outcome run =
        flashprocess::run(flashprocess::programPath(ZELMARK_FLASH_PROGRAM), launch);
    EXPECT_EQ(run.code, ExitSuccess) << run.out << run.err;
    EXPECT_NE(run.out.find("4 of 4 updated."), std::string::npos) << run.out;
    for (unsigned device = 0; device < Devices; ++device) {
        const std::string number = std::to_string(device);
        EXPECT_TRUE(
            flashHoldsImage(TempDir::read(dir.file("flash-" + number + ".bin")), embeddedImage()))
            << "device " << device;
        const std::vector<std::uint8_t> bytes = TempDir::read(dir.file("wire-" + number + ".log"));
        const std::string log(bytes.begin(), bytes.end());
        EXPECT_NE(log.find("calls strict"), std::string::npos) << log.substr(0, 200);
        const std::size_t overlap = log.find("calls overlap");
        EXPECT_EQ(overlap, std::string::npos)
            << "device " << device << ": "
            << log.substr(overlap, log.find('\n', overlap) - overlap);
    }
}

namespace {

constexpr unsigned BenchSize = 4;

// Whether a line of the device's ("#2 ...") shows part.
bool deviceShows(const Screen& screen, unsigned device, const std::wstring& part) {
    const std::wstring label = L"#" + std::to_wstring(device) + L" ";
    for (std::size_t at = screen.find(label); at != std::wstring::npos;
         at = screen.find(label, at + 1)) {
        if ((at == 0 || screen[at - 1] == L'\n') &&
            screen.substr(at, screen.find(L'\n', at) - at).find(part) != std::wstring::npos) {
            return true;
        }
    }
    return false;
}

// Whether the first devices of the bench all show part.
bool everyDeviceShows(const Screen& screen, unsigned devices, const std::wstring& part) {
    for (unsigned device = 0; device < devices; ++device) {
        if (!deviceShows(screen, device, part)) {
            return false;
        }
    }
    return true;
}

// The console's close event as Windows gives it to a program: a thread of the program's own that
// starts at the system's CtrlRoutine (kernelbase.dll) with the event, and calls the program's
// handlers. Wine's console never sends this event itself.
bool sendCloseEvent(const PROCESS_INFORMATION& program) {
    const HMODULE ours = GetModuleHandleW(L"kernelbase.dll");
    const auto routine = reinterpret_cast<const char*>(GetProcAddress(ours, "CtrlRoutine"));
    if (ours == nullptr || routine == nullptr) {
        ADD_FAILURE() << "no CtrlRoutine in kernelbase.dll";
        return false;
    }
    // Where kernelbase.dll lies in the program: the routine is at the same place in it.
    HMODULE modules[256] = {};
    DWORD size = 0;
    if (!K32EnumProcessModules(program.hProcess, modules, sizeof modules, &size)) {
        ADD_FAILURE() << "the program's modules cannot be listed: error " << GetLastError();
        return false;
    }
    const char* theirs = nullptr;
    for (DWORD i = 0; i < size / sizeof(HMODULE); ++i) {
        wchar_t name[MAX_PATH] = {};
        K32GetModuleBaseNameW(program.hProcess, modules[i], name, MAX_PATH);
        if (_wcsicmp(name, L"kernelbase.dll") == 0) {
            theirs = reinterpret_cast<const char*>(modules[i]);
        }
    }
    if (theirs == nullptr) {
        ADD_FAILURE() << "no kernelbase.dll in the program";
        return false;
    }
    const auto start = reinterpret_cast<LPTHREAD_START_ROUTINE>(
        const_cast<char*>(theirs + (routine - reinterpret_cast<const char*>(ours))));
    const HANDLE thread = CreateRemoteThread(program.hProcess, nullptr, 0, start,
                                             reinterpret_cast<void*>(CTRL_CLOSE_EVENT), 0, nullptr);
    if (thread == nullptr) {
        ADD_FAILURE() << "CreateRemoteThread: error " << GetLastError();
        return false;
    }
    CloseHandle(thread);
    return true;
}

// The program's hidden window that hears the session's end.
HWND sessionWindowOf(DWORD processId) {
    struct Search {
        DWORD processId;
        HWND found = nullptr;
    } search{processId};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto& wanted = *reinterpret_cast<Search*>(data);
            wchar_t name[64] = {};
            GetClassNameW(window, name, 64);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner == wanted.processId && std::wstring(name) == console::SessionWindowClass) {
                wanted.found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The user logs off: Windows asks every top-level window whether the session may end, then tells
// it that it ends.
bool endSession(const PROCESS_INFORMATION& program) {
    const HWND window = sessionWindowOf(program.dwProcessId);
    if (window == nullptr) {
        ADD_FAILURE() << "no window of class " << toUtf8(console::SessionWindowClass);
        return false;
    }
    DWORD_PTR mayEnd = 0;
    SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 10000,
                        &mayEnd);
    EXPECT_EQ(mayEnd, static_cast<DWORD_PTR>(TRUE)) << "the program kept the session from ending";
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 10000,
                        &ignored);
    return true;
}

}  // namespace

// A bench of four Zelmarks, the last of which answers nothing from its fifth block frame on, ended
// at once while they are updated: by a second Ctrl-C typed in its console, by closing the console,
// and by the end of the session. The program ends with 130 within the five seconds Windows gives
// (the silent one alone would hold it for ten), and every device leaves its record first: those
// still running say why the program ended and the block each had reached.
TEST(WindowsBench, EndedAtOnceEveryDeviceLeavesItsRecord) {
    constexpr unsigned Silent = BenchSize - 1;
    // Every device is sending its blocks, and the silent one waits for its fifth block's answer.
    const auto allSending = [](const Screen& screen) {
        return everyDeviceShows(screen, BenchSize, L"block ") &&
               deviceShows(screen, Silent, L"block 4 of 91");
    };
    struct Case {
        const char* name;
        // What the outcome of each record says: the three others', then the silent one's.
        std::string othersOutcome;
        std::string silentOutcome;
        // Given where the records go.
        std::function<WhileRunning(const std::filesystem::path& records)> act;
    };
    const std::string atBlock4 = ", after block 4 of 91 (flash 0x4600) was acknowledged";
    const std::string closed = "the program was ended at once: its console window was closed";
    const std::string loggedOff = "the program was ended at once: the user logged off";
    const Case cases[] = {
        {"second Ctrl-C", "stopped after block",
         "the program was ended at once by a second Ctrl-C" + atBlock4,
         [&](const std::filesystem::path& records) {
             // The first once all are sending; the second once it has stopped the others (their
             // records are written as each one stops), while the silent one still waits for its
             // answer.
             return [&, records, pressed = 0](const Screen& screen, const PROCESS_INFORMATION&,
                                              HANDLE keyboard) mutable {
                 if (pressed == 0 && allSending(screen)) {
                     pressCtrlC(keyboard);
                     ++pressed;
                 } else if (pressed == 1 && recordsleft::recordsIn(records).size() == Silent) {
                     pressCtrlC(keyboard);
                     ++pressed;
                 }
                 return pressed == 2;
             };
         }},
        {"console closed", closed + ", after block ", closed + atBlock4,
         [&](const std::filesystem::path&) {
             return [&](const Screen& screen, const PROCESS_INFORMATION& program, HANDLE) {
                 return allSending(screen) && sendCloseEvent(program);
             };
         }},
        {"session ended", loggedOff + ", after block ", loggedOff + atBlock4,
         [&](const std::filesystem::path&) {
             return [&](const Screen& screen, const PROCESS_INFORMATION& program, HANDLE) {
                 return allSending(screen) && endSession(program);
             };
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::filesystem::path records = dir.path() / "Zelmark Updater" / "records";
        ConsoleLaunch launch;
        launch.args = L"update --all --yes";
        launch.standIn = L"devices=" + std::to_wstring(BenchSize) + L";programmingUs=20000;@" +
                         std::to_wstring(Silent) + L":silentFrom=5";
        launch.localAppData = dir.path().wstring();
        launch.rowsWatched = Rows;
        launch.whileRunning = c.act(records);
        const ConsoleRun run = runInConsole(launch);
        EXPECT_EQ(run.code, static_cast<DWORD>(ExitInterrupted)) << run.shown;
        EXPECT_LT(run.endedAfterActing, 5000u) << run.shown;
        const std::vector<std::string> left = recordsleft::recordsIn(records);
        for (unsigned device = 0; device < BenchSize; ++device) {
            const std::string record = recordsleft::recordOf(left, std::to_string(4660 + device));
            const std::string outcome = recordsleft::fieldOf(record, "Outcome: ");
            const std::string& expected = device == Silent ? c.silentOutcome : c.othersOutcome;
            EXPECT_NE(outcome.find(expected), std::string::npos)
                << "device " << device << ": " << outcome << "\n"
                << record << run.shown;
        }
    }
}
