// ReadDeviceInfo and SendFirmware in the window core against the virtual Zelmark.

#include "corefixture.h"
#include "protocol.h"
#include "testimages.h"
#include "textcatalogue.h"

using namespace zelmark;

namespace {

class DeviceWindow : public CoreFixture {
protected:
    // The base SetUp runs first. Plugging before open() means the first tick finds the device
    // already attached instead of waiting for an arrival.
    void SetUp() override {
        CoreFixture::SetUp();
        device.plug();
        open();
        tick();  // the device is seen
    }
    // The second identity field is always 4660, which is why the table test expects Lap3 to read
    // "4660" in every case.
    void identity(std::uint16_t model, std::uint16_t version, std::uint8_t submodel,
                  std::uint8_t updater) {
        device.device().identity = {model, 4660, version, submodel, updater};
    }
};

}  // namespace

TEST_F(DeviceWindow, QueryShowsTheDeviceAndItsVerdict) {
    // One row of expectations. An empty colour optional means the control is expected to carry no
    // colour at all.
    struct Case {
        const char* name;
        std::uint16_t model, version;
        std::uint8_t submodel, updater;
        std::uint8_t step;
        const char *lap2, *lap4, *lap6;
        std::optional<Rgb> lap4Colour, lap2Colour, lap6Colour;
    };
    const std::optional<Rgb> plain;  // left as it was
    // Traced from the rows: version 104 shows "1.04" and 5 shows "0.05", and updater 100 shows
    // "1.00". Version 26505 shows "Corrupt" in red. Updater 99 gives StepWrongFirmware with Lap6
    // red, while updater 255 gives StepReady with an empty Lap6. Version 105 leaves Lap4
    // uncoloured, whereas 104 marks it green.
    const Case cases[] = {
        {"fit, older version", 3098, 104, 1, 100, StepReady, "Zelmark", "1.04", "1.00",
         std::optional<Rgb>(clGreen), plain, plain},
        {"fit, same version", 3098, 105, 1, 100, StepReady, "Zelmark", "1.05", "1.00", plain, plain,
         plain},
        {"fit, version 5", 3098, 5, 1, 100, StepReady, "Zelmark", "0.05", "1.00",
         std::optional<Rgb>(clGreen), plain, plain},
        {"corrupt", 3098, 26505, 1, 100, StepReady, "Zelmark", "Corrupt", "1.00",
         std::optional<Rgb>(clRed), plain, plain},
        {"other model", 3099, 104, 1, 100, StepWrongModel, "3099", "1.04", "1.00",
         std::optional<Rgb>(clGreen), std::optional<Rgb>(clRed), plain},
        {"old updater", 3098, 104, 1, 99, StepWrongFirmware, "Zelmark", "1.04", "",
         std::optional<Rgb>(clGreen), plain, std::optional<Rgb>(clRed)},
        {"updater 255", 3098, 104, 1, 255, StepReady, "Zelmark", "1.04", "",
         std::optional<Rgb>(clGreen), plain, plain},
        {"other submodel", 3098, 104, 2, 100, StepWrongSubmodel, "Zelmark", "1.04", "1.00",
         std::optional<Rgb>(clGreen), std::optional<Rgb>(clRed), plain},
    };
    for (const Case& c : cases) {
        open();  // a fresh window: colours and Lap6 keep what earlier queries left
        tick();
        identity(c.model, c.version, c.submodel, c.updater);
        core->ReadDeviceInfo();
        EXPECT_EQ(core->step(), c.step) << c.name;
        EXPECT_EQ(state(Control::Lap2).caption, c.lap2) << c.name;
        EXPECT_EQ(state(Control::Lap3).caption, "4660") << c.name;
        EXPECT_EQ(state(Control::Lap4).caption, c.lap4) << c.name;
        EXPECT_EQ(state(Control::Lap6).caption, c.lap6) << c.name;
        // A case's empty colour is compared against this empty optional, so "plain" asserts that
        // no colour was set.
        const std::optional<Rgb> base = std::optional<Rgb>();
        EXPECT_EQ(colour(Control::Lap4), c.lap4Colour ? c.lap4Colour : base) << c.name;
        // Each caption label carries its value's colour: Lap13 pairs with Lap4, Lap11 with Lap2,
        // and Lap15 with Lap6.
        EXPECT_EQ(colour(Control::Lap13), colour(Control::Lap4)) << c.name;
        EXPECT_EQ(colour(Control::Lap2), c.lap2Colour ? c.lap2Colour : base) << c.name;
        EXPECT_EQ(colour(Control::Lap11), colour(Control::Lap2)) << c.name;
        EXPECT_EQ(colour(Control::Lap6), c.lap6Colour ? c.lap6Colour : base) << c.name;
        EXPECT_EQ(colour(Control::Lap15), colour(Control::Lap6)) << c.name;
        // All four caption labels become visible after any query that reads a reply, refused
        // devices included.
        for (Control caption : {Control::Lap11, Control::Lap12, Control::Lap13, Control::Lap15}) {
            EXPECT_TRUE(state(caption).visible) << c.name;
        }
        EXPECT_TRUE(core->model().timerRunning) << c.name;
        EXPECT_TRUE(state(Control::GoBtn).enabled) << c.name;
        EXPECT_EQ(state(Control::Comment).caption, text(TxtReadyWarning)) << c.name;
        EXPECT_EQ(state(Control::GoBtn).caption, "UPDATE") << c.name;
    }
}

// The query writes the device's raw information reply to version.tmp in the scratch directory and
// does not remove it afterwards.
TEST_F(DeviceWindow, ScratchFileIsLeftInPlace) {
    core->ReadDeviceInfo();
    EXPECT_EQ(TempDir::read(scratch.file("version.tmp")), device.device().informationReply());
}

// With omitMarker the reply cannot be parsed. The error text reaches errors, and the wizard falls
// back to StepConnect with GoBtn disabled and the device closed.
TEST_F(DeviceWindow, UnreadableReplyReachesTheUserAndLeavesTheStep) {
    device.device().infoReply.omitMarker = true;
    core->click(Control::GoBtn);  // step 1 -> 2
    // The press in step 2 runs the query; its error leaves the handler for the message box.
    core->click(Control::GoBtn);
    ASSERT_EQ(errors, std::vector<std::string>{"Read beyond end of file"});
    EXPECT_EQ(core->step(), StepConnect);
    EXPECT_FALSE(state(Control::GoBtn).enabled);
    EXPECT_TRUE(state(Control::Step2).enabled);
    EXPECT_FALSE(state(Control::Step5).enabled);
    EXPECT_EQ(state(Control::Comment).caption, text(TxtConnect));
    EXPECT_FALSE(device.isOpen());
    EXPECT_TRUE(!closed());  // the program goes on
}

// An open that fails with SiIoFailed leaves the step and Lap2 untouched and the captions hidden.
// Only the comment and button texts change, and no scratch file is written.
TEST_F(DeviceWindow, DeviceThatDoesNotOpenChangesOnlyTheClosingTexts) {
    device.openStatus = SiIoFailed;
    const std::string lap2 = state(Control::Lap2).caption;
    core->ReadDeviceInfo();
    EXPECT_EQ(core->step(), StepStart);
    EXPECT_EQ(state(Control::Lap2).caption, lap2);
    EXPECT_TRUE(!state(Control::Lap11).visible);
    EXPECT_EQ(state(Control::Comment).caption, text(TxtReadyWarning));
    EXPECT_EQ(state(Control::GoBtn).caption, "UPDATE");
    EXPECT_FALSE(std::filesystem::exists(scratch.file("version.tmp")));
}

// A cable pulled right after the information command: the device is gone, which the window
// takes as a device that did not open, not as an unreadable reply.
TEST_F(DeviceWindow, DeviceGoneDuringTheQueryIsLikeOneThatDidNotOpen) {
    // The hook unplugs the device as soon as it receives a command, so the reply never arrives.
    device.onCommand = [&](std::uint8_t) { device.unplug(); };
    core->ReadDeviceInfo();
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(core->step(), StepStart);
    EXPECT_FALSE(state(Control::Lap11).visible);
    EXPECT_EQ(state(Control::Comment).caption, text(TxtReadyWarning));
    EXPECT_FALSE(device.isOpen());
    EXPECT_FALSE(core->devicePresent());  // whatever is attached next is read anew
}

// Each open failure status maps to its own explanation. The query is checked in Danish and
// SendFirmware in English, which shows that both paths open the device and report the same text.
// Each round starts with DKBtn, so every status is first seen in Danish.
TEST_F(DeviceWindow, OpenFailuresAreExplainedWithTheirFix) {
    const std::pair<SiStatus, TextId> cases[] = {{SiAccessDenied, TxtAccessDenied},
                                                 {SiDeviceBusy, TxtDeviceBusy},
                                                 {SiSeveralDevices, TxtSeveralDevices}};
    for (const auto& [status, explanation] : cases) {
        device.openStatus = status;
        core->click(Control::DKBtn);
        core->ReadDeviceInfo();
        EXPECT_EQ(state(Control::Comment).caption, text(explanation, LangDanish))
            << statusName(status);
        EXPECT_EQ(state(Control::GoBtn).caption, text(TxtUpdate, LangDanish)) << statusName(status);
        core->click(Control::UKBtn);
        core->SendFirmware();
        EXPECT_EQ(state(Control::Comment).caption, text(explanation)) << statusName(status);
    }
}

// In German the step still advances to StepReady, but the intro comment and "Start" caption stay
// as they were.
TEST_F(DeviceWindow, GermanQuerySetsNoClosingTexts) {
    core->GBtnClick();  // GBtn is never enabled: its handler, as if it were
    core->ReadDeviceInfo();
    EXPECT_EQ(core->step(), StepReady);
    EXPECT_EQ(state(Control::Comment).caption, text(TxtIntro));
    EXPECT_EQ(state(Control::GoBtn).caption, "Start");
}

// On success SW4 shows the byte count sent, GoBtn stays disabled with Step7 lit, and the device is
// closed. The timer keeps running so the presence monitor can see the cable being removed.
TEST_F(DeviceWindow, TransferReportsSuccessOnlyWhenEverythingWasAcknowledged) {
    core->ReadDeviceInfo();
    core->SendFirmware();
    EXPECT_TRUE(device.flashEquals(embeddedImage()));
    EXPECT_EQ(state(Control::SW4).caption, "47138 Bytes");
    EXPECT_EQ(core->step(), StepUnplug);
    EXPECT_EQ(state(Control::Comment).caption, text(TxtRemoveCable));
    EXPECT_EQ(state(Control::GoBtn).caption, "Next step");
    EXPECT_FALSE(state(Control::GoBtn).enabled);
    EXPECT_TRUE(state(Control::Step7).enabled);
    EXPECT_FALSE(state(Control::Step6).enabled);
    EXPECT_TRUE(core->model().timerRunning);
    EXPECT_FALSE(device.isOpen());
}

TEST_F(DeviceWindow, GivenUpTransferArmsUpdateAgain) {
    // The device goes silent from each of these frames in turn. Every round replugs and reopens,
    // so earlier failures do not carry over.
    for (unsigned frame : {1u, 45u, 92u}) {
        device.unplug();  // a fresh start of the device: out of update mode
        device.plug();
        open();
        tick();
        core->click(Control::GoBtn);
        core->click(Control::GoBtn);  // query: step 6
        ASSERT_EQ(core->step(), StepUpdate);
        // From this frame on the device stops answering, and the transfer gives up.
        device.device().faults.silentFromFrame = frame;
        core->click(Control::GoBtn);  // UPDATE
        EXPECT_EQ(core->step(), StepUpdate) << frame;
        EXPECT_EQ(state(Control::Comment).caption, text(TxtTransferFailed)) << frame;
        EXPECT_EQ(state(Control::GoBtn).caption, "UPDATE") << frame;
        EXPECT_TRUE(state(Control::GoBtn).enabled) << frame;
        EXPECT_TRUE(core->model().timerRunning) << frame;
        EXPECT_TRUE(state(Control::Step5).enabled) << frame;
        EXPECT_FALSE(state(Control::Step6).enabled) << frame;
        EXPECT_FALSE(state(Control::Step7).enabled) << frame;
        // A failed transfer shows no byte count.
        EXPECT_EQ(state(Control::SW4).caption, "") << frame;
        EXPECT_TRUE(device.isOpen()) << frame;  // held: the next try goes to the same device
        EXPECT_FALSE(device.flashEquals(embeddedImage())) << frame;
        // Setting 0 switches the silence off, so the retry below can complete.
        device.device().faults.silentFromFrame = 0;
        // The next press starts again from the update command and block 1.
        core->click(Control::GoBtn);
        EXPECT_EQ(core->step(), StepUnplug) << frame;
        EXPECT_TRUE(device.flashEquals(embeddedImage())) << frame;
    }
}

// An ACK that no write could have drawn (here one sooner than the frame takes on the wire): the
// transfer fails, in the window's language, and the next press starts it again.
TEST_F(DeviceWindow, RepliesThatCannotBeMatchedFailTheTransfer) {
    // The same mismatch is run once per window language, because the failure text must follow the
    // language chosen.
    for (const Control flag : {Control::DKBtn, Control::UKBtn}) {
        device.unplug();
        device.plug();
        open();
        tick();
        core->click(flag);
        core->click(Control::GoBtn);
        core->click(Control::GoBtn);  // query: step 6
        ASSERT_EQ(core->step(), StepUpdate);
        // At frame 45 an extra ACK arrives with no delay. The transfer cannot match it to any
        // write it made.
        device.onBlockFrame = [&](unsigned frame) {
            if (frame == 45) {
                device.strayFromDevice({protocol::Ack}, 0);
            }
        };
        core->click(Control::GoBtn);  // UPDATE
        const std::uint8_t language = flag == Control::DKBtn ? LangDanish : LangEnglish;
        EXPECT_EQ(state(Control::Comment).caption, text(TxtRepliesUnclear, language));
        EXPECT_EQ(state(Control::GoBtn).caption, text(TxtUpdate, language));
        EXPECT_TRUE(state(Control::GoBtn).enabled);
        EXPECT_EQ(core->step(), StepUpdate);
        EXPECT_TRUE(device.isOpen());  // held: the next try goes to the same device
        EXPECT_FALSE(device.flashEquals(embeddedImage()));
        // The hook is cleared so the retry sees only genuine replies.
        device.onBlockFrame = nullptr;
        core->click(Control::GoBtn);
        EXPECT_EQ(core->step(), StepUnplug) << state(Control::Comment).caption;
        EXPECT_TRUE(device.flashEquals(embeddedImage()));
    }
}

// At frame 10 the comment is still Danish when UKBtn is pressed. By frame 11 it is English, so the
// switch re-renders the comment during the transfer and the closing texts come out in English.
TEST_F(DeviceWindow, LanguageSwitchDuringTheTransfer) {
    core->click(Control::DKBtn);
    core->ReadDeviceInfo();
    device.onBlockFrame = [&](unsigned frame) {
        if (frame == 10) {
            EXPECT_EQ(state(Control::Comment).caption, text(TxtTransmitting, LangDanish));
            core->click(Control::UKBtn);
        }
        if (frame == 11) {
            EXPECT_EQ(state(Control::Comment).caption, text(TxtTransmitting, LangEnglish));
        }
    };
    core->SendFirmware();
    EXPECT_EQ(state(Control::Comment).caption, text(TxtRemoveCable, LangEnglish));
    EXPECT_EQ(state(Control::GoBtn).caption, "Next step");
}
