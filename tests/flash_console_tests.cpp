// zelmark-flash.exe in a Windows console: what it shows there, and its handler for Ctrl-C and
// Ctrl-Break. Under wine the keys cannot be
// given to the program: a test run by ctest has no console of its own to send them on
// (GenerateConsoleCtrlEvent fails), and on a console it makes for itself the event is accepted
// but never reaches the program. So this test calls the handler the way the console does, on a
// thread of its own while the transfer runs; the tool then stops at the next frame boundary as on
// Linux.
#include <gtest/gtest.h>
#include <windows.h>

#include <sstream>
#include <thread>

#include "flashtool.h"
#include "virtualzelmark.h"
#include "widetext.h"
#include "windowsconsole.h"

using namespace zelmark;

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
    FlashEnvironment env{.out = out,
                         .err = err,
                         .in = in,
                         .openDevice =
                             [&](const FlashOptions&) {
                                 device = std::make_shared<VirtualZelmark>(clock);
                                 device->onBlockFrame = [&](unsigned frame) {
                                     if (frame == 20) {
                                         std::thread console([&] {
                                             handled = console::handleControl(CTRL_C_EVENT);
                                         });
                                         console.join();
                                     }
                                 };
                                 return FlashDevice{device, &clock, "virtual", {}};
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

std::wstring rowText(HANDLE screen, SHORT row, SHORT width) {
    std::wstring text(static_cast<std::size_t>(width), L' ');
    DWORD read = 0;
    ReadConsoleOutputCharacterW(screen, text.data(), static_cast<DWORD>(width), COORD{0, row},
                                &read);
    text.resize(read);
    return text.substr(0, text.find_last_not_of(L' ') + 1);
}

}  // namespace

// zelmark-flash.exe writing to a console 50 columns wide, as a user sees it: the Danish letters
// on the screen as they are, and the progress line redrawn in place on one row, never wrapped.
TEST(WindowsConsole, DanishLettersAndAProgressLineThatFitsTheBuffer) {
    // A console of this test's own (under ctest it has none), shared with the program.
    FreeConsole();
    ASSERT_TRUE(AllocConsole());
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE screen =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inherit, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(screen, INVALID_HANDLE_VALUE);
    constexpr SHORT Width = 50;
    constexpr SHORT Rows = 100;
    SMALL_RECT window{0, 0, Width - 1, 24};
    SetConsoleWindowInfo(screen, TRUE, &window);
    ASSERT_TRUE(SetConsoleScreenBufferSize(screen, COORD{Width, Rows}));
    HANDLE nul = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             OPEN_EXISTING, 0, nullptr);

    SetEnvironmentVariableW(L"ZELMARK_STANDIN", L"preset=corrupt;programmingUs=5000");
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring program(self);
    program.resize(program.find_last_of(L"\\/") + 1);
    program += L"zelmark-flash.exe";
    std::wstring commandLine = L"\"" + program + L"\" --lang da update --yes";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nul;
    startup.hStdOutput = screen;
    startup.hStdError = screen;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                               nullptr, &startup, &process));
    ASSERT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
    DWORD code = 99;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    SetEnvironmentVariableW(L"ZELMARK_STANDIN", nullptr);
    EXPECT_EQ(code, 0u);

    std::wstring shown;
    unsigned progressRows = 0;
    for (SHORT row = 0; row < Rows; ++row) {
        const std::wstring text = rowText(screen, row, Width);
        shown += text + L"\n";
        if (text.find(L"blok ") != std::wstring::npos) {
            ++progressRows;
            EXPECT_EQ(text.rfind(L"blok 91 af 91, vektorer", 0), 0u) << row;
        }
    }
    const std::string all = toUtf8(shown);
    EXPECT_NE(all.find("Nuværende version:   Ødelagt\n"), std::string::npos) << all;
    EXPECT_EQ(progressRows, 1u) << all;
    EXPECT_NE(all.find("Færdig: 47138 bytes"), std::string::npos) << all;
    CloseHandle(nul);
    CloseHandle(screen);
}
