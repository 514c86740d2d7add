// zelmark-flash.exe's console handler for Ctrl-C and Ctrl-Break. Under wine the keys cannot be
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
