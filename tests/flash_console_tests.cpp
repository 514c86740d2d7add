// zelmark-flash.exe in a Windows console (wine's, made by the test): what it shows there, the
// confirmation read from it, and Ctrl-C typed on its keyboard during the transfer and at the
// prompt. The handler's own rules are checked by calling it as the console does. And its service
// bench on a library that allows no two calls at once.
#include <gtest/gtest.h>
#include <windows.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "firmwareimage.h"
#include "flashprocess.h"
#include "flashtool.h"
#include "tempdir.h"
#include "virtualzelmark.h"
#include "widetext.h"
#include "windowsconsole.h"
#include "zelmarkemulator.h"

using namespace zelmark;

// Called as the console calls it, on a thread of its own while the transfer runs: a first Ctrl-C
// stops the transfer at the next frame boundary, a second one is the system's (the program ends at
// once), and closing the console is no request to stop.
TEST(WindowsConsole, CtrlCStopsTheTransferAtAFrameBoundary) {
    // Closing the console or logging off is the system's to handle: no request to stop.
    EXPECT_EQ(console::handleControl(CTRL_CLOSE_EVENT), 0);
    EXPECT_FALSE(console::interrupted());

    VirtualClock clock;
    std::shared_ptr<VirtualZelmark> device;
    std::ostringstream out;
    std::ostringstream err;
    std::istringstream in;
    int handled = -1;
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
                            [&] { handled = console::handleControl(CTRL_C_EVENT); });
                        console.join();
                    }
                };
                return FlashDevice{device, std::nullopt, &clock, {}, "virtual", {}, {}, {}};
            },
        .interrupted = console::interrupted};
    EXPECT_EQ(runFlash({"update", "--yes"}, env), ExitInterrupted) << err.str();
    EXPECT_EQ(handled, 1);
    EXPECT_NE(err.str().find("Interrupted after block 20 of 91 (flash 0x6600) was acknowledged; "
                             "the device is closed."),
              std::string::npos)
        << err.str();
    EXPECT_FALSE(device->isOpen());
    EXPECT_FALSE(device->flashEquals(embeddedImage()));

    // A second Ctrl-Break is left to the system, which ends the program at once.
    EXPECT_EQ(console::handleControl(CTRL_BREAK_EVENT), 0);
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
};

// zelmark-flash.exe on the stand-in in a console of this test's own (under ctest it has none), 50
// columns wide, as a user runs it there; typed is what the user types in before it asks.
ConsoleRun runInConsole(const std::wstring& args, const std::wstring& typed = {},
                        const std::wstring& ctrlCWhenShown = {}) {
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
    for (const wchar_t key : typed) {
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

    SetEnvironmentVariableW(L"ZELMARK_STANDIN", L"preset=corrupt;programmingUs=5000");
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring program(self);
    program.resize(program.find_last_of(L"\\/") + 1);
    program += L"zelmark-flash.exe";
    std::wstring commandLine = L"\"" + program + L"\" " + args;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = keyboard;
    startup.hStdOutput = screen;
    startup.hStdError = screen;
    PROCESS_INFORMATION process{};
    if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                       &startup, &process)) {
        bool pressed = ctrlCWhenShown.empty();
        const DWORD startedAt = GetTickCount();
        while (!pressed && WaitForSingleObject(process.hProcess, 5) == WAIT_TIMEOUT &&
               GetTickCount() - startedAt < 60000) {
            // The first rows are enough, read quickly: the progress line is redrawn every few ms.
            for (SHORT row = 0; row < 16 && !pressed; ++row) {
                if (rowText(screen, row).find(ctrlCWhenShown) != std::wstring::npos) {
                    pressCtrlC(keyboard);
                    pressed = true;
                }
            }
        }
        EXPECT_TRUE(pressed) << "never shown: " << toUtf8(ctrlCWhenShown);
        if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0) {
            ADD_FAILURE() << "zelmark-flash.exe did not end";
            TerminateProcess(process.hProcess, 99);
            WaitForSingleObject(process.hProcess, 10000);
        }
        GetExitCodeProcess(process.hProcess, &run.code);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    } else {
        ADD_FAILURE() << "zelmark-flash.exe does not start: CreateProcess error " << GetLastError();
    }
    SetEnvironmentVariableW(L"ZELMARK_STANDIN", nullptr);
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
