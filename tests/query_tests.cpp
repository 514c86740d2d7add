/*
 * Tests the link's information query against a virtual Zelmark and a scripted USB bridge on a
 * virtual clock. The checks cover how the 16-byte record behind the first marker byte is found and
 * decoded, whatever the leading bytes or the way the reply is split. They also check the USB
 * settings, the call order and the virtual time the exchange takes, and the order in which judge
 * applies its tests. Replies without a whole record, a device that goes away, a failed open and an
 * unwritable scratch file each give their own outcome or IoError, and every case ends with the
 * device closed.
 */
#include <gtest/gtest.h>

#include "drivenlink.h"
#include "scriptedusb.h"
#include "tempdir.h"
#include "testimages.h"
#include "virtualzelmark.h"

using namespace zelmark;

namespace {

// The clock is declared first because the device and the link hold it, and members are built in
// declaration order.
struct QueryFixture : ::testing::Test {
    VirtualClock clock;
    VirtualZelmark device{clock};
    DrivenLink link{device, clock, embeddedImage()};
    MemoryReplyStore reply;
};

}  // namespace

TEST_F(QueryFixture, ReadsTheRecordBehindTheMarker) {
    // The 0xAA before the marker and the 0xCC after the record must not shift where the record is
    // read.
    device.device().infoReply.leading = {0x00, 0x55, 0xAA};
    device.device().infoReply.trailing = {0xCC, 0x01, 0x02, 0x03};
    // Fields in the order the checks below read them: model, serial, current version, submodel,
    // updater version. The third, 26505, is expected back as CorruptVersion rather than as itself.
    device.device().identity = {3098, 4660, 26505, 1, 100};
    ASSERT_EQ(link.queryInformation(reply), QueryOutcome::Read);
    const DeviceInfo info = link.deviceInfo();
    EXPECT_EQ(info.model, 3098);
    EXPECT_EQ(info.serial, 4660);
    EXPECT_EQ(info.currentVersion, CorruptVersion);
    EXPECT_EQ(info.submodel, 1);
    EXPECT_EQ(info.updaterVersion, 100);
    // The query closes the device before returning.
    EXPECT_FALSE(device.isOpen());
}

// The record is the 16 bytes behind the first marker, whatever they hold: a serial number, a
// version or an updater that holds the marker byte 0xCC is read as it is, not taken for a marker.
TEST_F(QueryFixture, MarkerBytesInsideTheRecordAreData) {
    device.device().infoReply.leading = {0x00, 0x55};
    device.device().identity = {3098, 0xCCCC, 0x01CC, 1, 0xCC};
    ASSERT_EQ(link.queryInformation(reply), QueryOutcome::Read);
    const DeviceInfo info = link.deviceInfo();
    EXPECT_EQ(info.model, 3098);
    EXPECT_EQ(info.serial, 0xCCCC);
    EXPECT_EQ(info.currentVersion, 0x01CC);
    EXPECT_EQ(info.submodel, 1);
    EXPECT_EQ(info.updaterVersion, 0xCC);
}

TEST_F(QueryFixture, ExchangeOrderAndTiming) {
    ScriptedUsb usb(clock);
    // Each write queues the scripted reply, so the reply is available only after the command has
    // been sent.
    usb.onWrite = [&](const std::vector<std::uint8_t>&) {
        usb.replies.push_back(
            {0x11, 0x22, 0xCC, 0x0C, 0x1A, 0x34, 0x12, 0, 0, 0, 0x68, 0x00, 0, 0, 1, 100, 0, 0, 0});
    };
    DrivenLink scripted(usb, clock, embeddedImage());
    ASSERT_EQ(scripted.queryInformation(reply), QueryOutcome::Read);
    EXPECT_EQ(usb.writes.at(0), (std::vector<std::uint8_t>{0x78, 0x87, 0x09, 0xF6, 0, 0, 0, 0}));
    EXPECT_EQ(usb.baudRate, 921600u);
    EXPECT_EQ(usb.readTimeoutMs, 1500u);
    EXPECT_EQ(usb.writeTimeoutMs, 1500u);
    EXPECT_EQ(usb.calls.front(), "SI_Open");
    EXPECT_EQ(usb.calls.back(), "SI_Close");
    // 250 ms before the command, the reply read at once, a short quiet gap behind the whole
    // record, 250 ms before close.
    EXPECT_EQ(clock.nowMs(), 250u + protocol::RecordQuietGapMs + 250u);
    EXPECT_EQ(scripted.deviceInfo().currentVersion, 104);
}

// Cases are paired so that a later test could not decide first. Updater version 99 fails while 100
// and 255 pass, and a wrong model wins over everything else.
TEST(Verdict, FirstFailingTestDecides) {
    struct Case {
        DeviceInfo info;
        Verdict verdict;
    };
    const Case cases[] = {
        {{3098, 1, 104, 1, 100}, Verdict::Ready},
        {{3098, 1, 104, 1, 255}, Verdict::Ready},  // 255 passes the updater test
        {{3098, 1, 104, 1, 99}, Verdict::WrongFirmware},
        {{3098, 1, 104, 2, 100}, Verdict::WrongSubmodel},
        {{3098, 1, 104, 2, 99}, Verdict::WrongFirmware},  // updater before submodel
        {{3099, 1, 104, 2, 99}, Verdict::WrongModel},     // model before everything
        {{3099, 1, 104, 1, 100}, Verdict::WrongModel},
    };
    for (const Case& c : cases) {
        // Fields are cast to int so that uint8_t values print as numbers in the failure message.
        EXPECT_EQ(judge(c.info, embeddedImage()), c.verdict)
            << c.info.model << " " << int(c.info.submodel) << " " << int(c.info.updaterVersion);
    }
}

TEST_F(QueryFixture, RepliesWithoutAWholeRecordRaiseReadBeyondEnd) {
    struct Case {
        const char* name;
        InfoReplyShape shape;
    };
    InfoReplyShape noMarker;
    noMarker.omitMarker = true;
    InfoReplyShape shortRecord;
    shortRecord.recordLength = 15;
    InfoReplyShape shortRecordInPieces;
    shortRecordInPieces.recordLength = 15;
    // The short record arrives as twenty 1-byte pieces, so reassembling the pieces cannot make up
    // the missing byte.
    shortRecordInPieces.splitSizes.assign(20, 1);
    for (const Case& c : {Case{"no marker", noMarker}, Case{"short record", shortRecord},
                          Case{"short record in pieces", shortRecordInPieces}}) {
        device.device().infoReply = c.shape;
        try {
            link.queryInformation(reply);
            // Reached only if queryInformation returned without throwing.
            ADD_FAILURE() << c.name << ": no error";
        } catch (const IoError& error) {
            EXPECT_STREQ(error.what(), "Read beyond end of file") << c.name;
        }
        // The device is closed even when the query ends by throwing.
        EXPECT_FALSE(device.isOpen()) << c.name;
    }
}

// The USB bridge hands a reply over in as many reads as it likes: every delivery gives the same
// record and the same verdict.
TEST(QueryDelivery, TheRecordIsReadWholeHoweverTheReplyArrives) {
    struct Case {
        const char* name;
        std::vector<std::size_t> pieces;
        std::size_t leadingBytes;  // 0: the device's usual three
        std::uint16_t model;
        Verdict verdict;
    };
    // Forty equal pieces cover the whole reply for each of the sizes used.
    auto repeated = [](std::size_t size) { return std::vector<std::size_t>(40, size); };
    const Case cases[] = {
        {"one piece", {}, 0, 3098, Verdict::Ready},
        {"pieces of 1 byte", repeated(1), 0, 3098, Verdict::Ready},
        {"pieces of 3 bytes", repeated(3), 0, 3098, Verdict::Ready},
        {"pieces of 9 bytes", repeated(9), 0, 3098, Verdict::Ready},
        {"split right after the marker", {4}, 0, 3098, Verdict::Ready},
        {"split inside the record", {11}, 0, 3098, Verdict::Ready},
        {"2-byte piece inside a wrong model's record", {10, 2}, 0, 3099, Verdict::WrongModel},
        // (the wizard refuses that device and sends it nothing: Wizard.RefusedDevicesGet...)
        {"leading bytes longer than 4096", {}, 5000, 3098, Verdict::Ready},
    };
    for (const Case& c : cases) {
        VirtualClock clock;
        VirtualZelmark device(clock);
        device.device().identity = {c.model, 8721, 218, 1, 100};
        InfoReplyShape& shape = device.device().infoReply;
        shape.splitSizes = c.pieces;
        // A 2000 µs gap between pieces, so each piece arrives in its own read.
        shape.splitGapUs = 2000;
        if (c.leadingBytes > 0) {
            // 5000 leading bytes put the marker beyond the first 4096 bytes of the reply.
            shape.leading.assign(c.leadingBytes, 0x55);
        }
        DrivenLink link(device, clock, embeddedImage());
        MemoryReplyStore reply;
        ASSERT_EQ(link.queryInformation(reply), QueryOutcome::Read) << c.name;
        // The store holds the reply byte for byte, however it was split.
        EXPECT_EQ(reply.bytes(), device.device().informationReply()) << c.name;
        const DeviceInfo info = link.deviceInfo();
        EXPECT_EQ(info.model, c.model) << c.name;
        EXPECT_EQ(info.serial, 8721) << c.name;
        EXPECT_EQ(info.currentVersion, 218) << c.name;
        EXPECT_EQ(info.updaterVersion, 100) << c.name;
        EXPECT_EQ(link.verdict(), c.verdict) << c.name;
        EXPECT_FALSE(device.isOpen()) << c.name;
    }
}

TEST_F(QueryFixture, OversizedReplyIsReadWhole) {
    // The reply is padded to 6000 bytes, and the store must hold all of them.
    device.device().infoReply.padTo = 6000;
    ASSERT_EQ(link.queryInformation(reply), QueryOutcome::Read);
    EXPECT_EQ(reply.bytes().size(), 6000u);
    EXPECT_EQ(link.deviceInfo().model, 3098);
}

// A cable pulled after the information command: the device is gone, not unreadable.
TEST(QueryDelivery, DeviceThatGoesAwayDuringTheQueryIsGone) {
    struct Case {
        const char* name;
        bool afterFirstPiece;  // else as soon as the command has arrived
    };
    for (const Case& c : {Case{"before the reply", false}, Case{"after the first piece", true}}) {
        VirtualClock clock;
        VirtualZelmark device(clock);
        // A first piece of 10 bytes, then a 20 ms gap, gives the hook below a moment when exactly
        // 10 bytes are stored.
        device.device().infoReply.splitSizes = {10};
        device.device().infoReply.splitGapUs = 20000;
        MemoryReplyStore reply;
        if (!c.afterFirstPiece) {
            device.onCommand = [&](std::uint8_t) { device.unplug(); };
        }
        // A hook given to the link: once any bytes are stored it pulls the cable, and the
        // plugged() check makes that happen only once.
        auto pullOnceBytesArrived = [&] {
            if (c.afterFirstPiece && !reply.bytes().empty() && device.plugged()) {
                device.unplug();
            }
        };
        DrivenLink link(device, clock, embeddedImage(), LinkHooks{pullOnceBytesArrived, {}});
        EXPECT_EQ(link.queryInformation(reply), QueryOutcome::DeviceGone) << c.name;
        // Bytes stored before the cable was pulled stay in the store: 10 after the first piece,
        // none before the reply.
        EXPECT_EQ(reply.bytes().size(), c.afterFirstPiece ? 10u : 0u) << c.name;
        EXPECT_FALSE(device.isOpen()) << c.name;
    }
}

TEST_F(QueryFixture, DeviceThatDoesNotOpenLeavesNoFile) {
    // Opening the device fails with SiAccessDenied, which gives NotOpened before any scratch file
    // is made.
    device.openStatus = SiAccessDenied;
    TempDir dir;
    FileReplyStore file(dir.file("version.tmp").string());
    EXPECT_EQ(link.queryInformation(file), QueryOutcome::NotOpened);
    EXPECT_FALSE(std::filesystem::exists(dir.file("version.tmp")));
}

TEST_F(QueryFixture, ScratchFileErrorClosesTheDeviceFirst) {
    // The scratch file cannot be created, which throws IoError, and the device must already be
    // closed by then.
    FileReplyStore file("/nonexistent-directory/version.tmp");
    EXPECT_THROW(link.queryInformation(file), IoError);
    EXPECT_FALSE(device.isOpen());
}

TEST_F(QueryFixture, FileReplyIsLeftInPlace) {
    TempDir dir;
    FileReplyStore file(dir.file("version.tmp").string());
    ASSERT_EQ(link.queryInformation(file), QueryOutcome::Read);
    // The file store keeps the whole reply on disk after the query.
    EXPECT_EQ(TempDir::read(dir.file("version.tmp")), device.device().informationReply());
}
