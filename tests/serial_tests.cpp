// The serial backend on a real serial path: the virtual Zelmark on the master side of a
// pseudo-terminal, the backend on its slave side, in real time.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <thread>

#include "benchwindowcore.h"
#include "checkeddevice.h"
#include "ptyzelmark.h"
#include "serialports.h"
#include "serialusb.h"
#include "windowcore.h"

using namespace zelmark;

namespace {

// Each test adjusts pty.device() before calling connect(), because connect() starts the virtual
// device. road is built on *usb, so it is declared after usb and is destroyed before it.
struct SerialFixture : ::testing::Test {
    PtyZelmark pty;
    RealClock clock;
    std::unique_ptr<SerialUsb> usb;
    std::unique_ptr<CheckedDevice> road;

    void SetUp() override {
        pty.device().timing.programmingUs = 5000;  // a quicker device keeps the test short
    }
    // ASSERT_TRUE returns early from this void helper when the pseudo-terminal fails to start,
    // leaving usb and road null.
    void connect() {
        ASSERT_TRUE(pty.start());
        usb = std::make_unique<SerialUsb>(QString::fromStdString(pty.portPath()));
        road = std::make_unique<CheckedDevice>(*usb, clock, embeddedImage());
    }
    // The device read and then updated, as every program's update goes.
    TransferResult update() {
        // read() runs only when the device is not already held, for example after a check.
        // update() always follows a read.
        if (!road->held()) {
            road->read();
        }
        TransferObserver observer;
        // The observer is a fresh default one, and only the transfer part of the update's result
        // is kept.
        return road->update(observer).transfer;
    }
};

}  // namespace

TEST_F(SerialFixture, QueryAndUpdateThroughTheSerialLayer) {
    // The serial number is set before connect() so the device starts with it, and the query must
    // read it back as 1234.
    pty.device().identity.serial = 1234;
    connect();
    std::uint32_t count = 0;
    // The one pseudo-terminal path counts as exactly one device.
    EXPECT_EQ(usb->SI_GetNumDevices(&count), SiSuccess);
    EXPECT_EQ(count, 1u);
    MemoryReplyStore reply;
    ASSERT_EQ(road->check(reply), QueryOutcome::Read);
    EXPECT_EQ(road->deviceInfo().serial, 1234);
    EXPECT_EQ(road->verdict(), Verdict::Ready);

    const TransferResult result = update();
    EXPECT_EQ(result.outcome, TransferOutcome::Completed);
    EXPECT_EQ(result.progress.byteCounter, 47138u);
    pty.stop();
    EXPECT_TRUE(pty.stats().flashMatchesImage);
}

// Over a real port a read returns what has arrived so far: a reply that comes in 3-byte pieces
// is still read whole.
TEST_F(SerialFixture, ReplyInSmallPiecesIsReadWhole) {
    // 40 pieces of 3 bytes each arrive 2 ms apart. The reply must still match informationReply()
    // byte for byte. Model 3099 is what gives WrongModel.
    pty.device().identity = {3099, 8721, 218, 1, 100};
    pty.device().infoReply.splitSizes.assign(40, 3);
    pty.device().infoReply.splitGapUs = 2000;
    connect();
    MemoryReplyStore reply;
    ASSERT_EQ(road->check(reply), QueryOutcome::Read);
    EXPECT_EQ(reply.bytes(), pty.device().informationReply());
    EXPECT_EQ(road->deviceInfo().model, 3099);
    EXPECT_EQ(road->deviceInfo().serial, 8721);
    EXPECT_EQ(road->verdict(), Verdict::WrongModel);
}

TEST_F(SerialFixture, NakAndLostReplyAreRecovered) {
    // One NAK at frame 3 and one lost reply at frame 30: each fault costs one resend, so resends
    // must be 2 and the flash must still match the image.
    pty.device().faults.nak.atFrames = {3};
    pty.device().faults.lostReply.atFrames = {30};
    connect();
    const TransferResult result = update();
    EXPECT_EQ(result.outcome, TransferOutcome::Completed);
    EXPECT_EQ(result.progress.resends, 2u);
    pty.stop();
    EXPECT_TRUE(pty.stats().flashMatchesImage);
}

TEST_F(SerialFixture, PulledCableEndsTheTransferWithinSeconds) {
    // The cable is pulled at frame 40. The transfer must fail as DeviceGone with progress at frame
    // 40, and under 5 seconds of wall time.
    pty.device().faults.unplugAtFrame = 40;
    connect();
    const auto start = std::chrono::steady_clock::now();
    const TransferResult result = update();
    const auto seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(result.outcome, TransferOutcome::Failed);
    EXPECT_EQ(result.reason, FailureReason::DeviceGone);
    EXPECT_EQ(result.progress.frame, 40u);
    EXPECT_LT(seconds, 5.0);
}

TEST(SerialPort, MissingPortIsNoDevice) {
    SerialUsb usb(QStringLiteral("/dev/nonexistent-zelmark"));
    // count starts at 7 so that the test can see the call reset it to 0.
    std::uint32_t count = 7;
    EXPECT_EQ(usb.SI_GetNumDevices(&count), SiDeviceNotFound);
    EXPECT_EQ(count, 0u);
    SiHandle handle = 0;
    EXPECT_EQ(usb.SI_Open(0, &handle), SiDeviceNotFound);
}

// A port this user may not open: the pseudo-terminal, opened by a user who is not its owner.
TEST(SerialPort, PortWithoutPermissionIsAccessDenied) {
    PtyZelmark pty;
    ASSERT_TRUE(pty.start());
    ::chmod(pty.portPath().c_str(), 0600);
    // The child process drops to user and group 65534 and reports the SiStatus of its open through
    // its exit code. 100 is kept aside for "could not change user".
    const pid_t child = ::fork();
    if (child == 0) {
        // The group is changed first, because after setuid a non-root process can no longer change
        // its group.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
            ::_exit(100);  // cannot become another user: nothing to show here
        }
        SerialUsb usb(QString::fromStdString(pty.portPath()));
        SiHandle handle = 0;
        ::_exit(static_cast<int>(usb.SI_Open(0, &handle)));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // 100 means the child could not switch users, which happens when the test is not run as root.
    if (WEXITSTATUS(status) == 100) {
        GTEST_SKIP() << "this test needs to run as root to take another user's view";
    }
    EXPECT_EQ(static_cast<SiStatus>(WEXITSTATUS(status)), SiAccessDenied);
}

// While holder has the port open, a second SerialUsb on the same path gets SiDeviceBusy. Once
// holder closes it, the second open succeeds.
TEST(SerialPort, PortHeldByAnotherProgramIsBusy) {
    PtyZelmark pty;
    ASSERT_TRUE(pty.start());
    SerialUsb holder(QString::fromStdString(pty.portPath()));
    SerialUsb second(QString::fromStdString(pty.portPath()));
    SiHandle first = 0;
    SiHandle other = 0;
    ASSERT_EQ(holder.SI_Open(0, &first), SiSuccess);
    EXPECT_EQ(second.SI_Open(0, &other), SiDeviceBusy);
    holder.SI_Close(first);
    EXPECT_EQ(second.SI_Open(0, &other), SiSuccess);
    second.SI_Close(other);
}

// The main window, the bench window and zelmark-flash never work on one device at once: the
// program that holds a Zelmark from its check keeps every other away until it lets go.
TEST(SerialPort, OneDeviceIsInOneProgramsHandsAtATime) {
    const std::string busy = "in use by another program";
    // The test runs twice, once with each window taking the device first.
    for (const bool benchFirst : {true, false}) {
        SCOPED_TRACE(benchFirst ? "the bench window holds it" : "the main window holds it");
        PtyZelmark pty;
        ASSERT_TRUE(pty.start());
        const QString port = QString::fromStdString(pty.portPath());
        RealClock clock;
        SerialUsb mainWindowPort(port);
        WindowCore mainWindow(mainWindowPort, clock);
        // findAttached always reports the single Zelmark on the pseudo-terminal's port.
        const auto benchWindow = [&] {
            return std::make_unique<BenchWindowCore>(BenchWindowCore::Settings{
                .findAttached =
                    [&] {
                        return std::vector<AttachedDevice>{zelmarkOnPort(pty.portPath(), clock)};
                    },
                .clock = &clock,
                .records = std::nullopt,
                .program = "zelmark-updater",
                .image = embeddedImage(),
                .language = LangEnglish,
                .rememberLanguage = {},
                .standingProblem = std::nullopt});
        };
        // Pumps every 5 ms until the first row exists and has left "reading...", or until 10
        // seconds pass. If no row ever appears, rows.at(0) throws.
        const auto readInBench = [&](BenchWindowCore& bench) {
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            do {
                bench.pump();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            } while ((bench.model().rows.empty() || bench.model().rows[0].status == "reading...") &&
                     std::chrono::steady_clock::now() < giveUp);
            return bench.model().rows.at(0).status;
        };
        // The window is shown and ticked, then GoBtn is clicked twice. The Comment caption is
        // returned for the busy check.
        const auto readInMainWindow = [&] {
            mainWindow.shown();
            mainWindow.tick();
            mainWindow.click(Control::GoBtn);
            mainWindow.click(Control::GoBtn);
            return mainWindow.model()[Control::Comment].caption;
        };
        // zelmark-flash's road on the port.
        const auto readInTool = [&] {
            SerialUsb toolPort(port);
            CheckedDevice tool(toolPort, clock, embeddedImage());
            // toolPort and tool are destroyed when this lambda returns, so the tool holds the port
            // only while it reads.
            return tool.read();
        };
        if (benchFirst) {
            auto bench = benchWindow();
            // The bench row reading "fits" means the bench holds the device. The main window's
            // comment must then mention it being busy, and the tool must fail to open it with
            // SiDeviceBusy.
            ASSERT_EQ(readInBench(*bench), "fits");
            EXPECT_NE(readInMainWindow().find(busy), std::string::npos);
            const DeviceReading tool = readInTool();
            EXPECT_EQ(tool.result, DeviceReading::Result::NotOpened);
            EXPECT_EQ(tool.openStatus, SiDeviceBusy);
        } else {
            readInMainWindow();
            // The main window must hold the device before the bench is created.
            ASSERT_TRUE(mainWindow.devicePresent());
            auto bench = benchWindow();
            EXPECT_EQ(readInBench(*bench), "not read: could not be opened (device busy)");
            EXPECT_EQ(readInTool().openStatus, SiDeviceBusy);
        }
        // In both orders the virtual device's framesReceived count must stay 0.
        EXPECT_EQ(pty.stats().device.framesReceived, 0u);
    }
}
