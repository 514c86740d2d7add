#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "drivenlink.h"
#include "imageheader.h"
#include "scriptedusb.h"
#include "virtualzelmark.h"

using namespace zelmark;

namespace {

struct CountingObserver : TransferObserver {
    int opened = 0;
    unsigned acknowledged = 0;
    std::uint32_t counted = 0;
    void transferStarting() override { ++opened; }
    void frameAcknowledged(const TransferProgress&) override { ++acknowledged; }
    void transferCounted(std::uint32_t bytes) override { counted = bytes; }
};

// The transfer as the road runs it: on the device held open since its check.
TransferResult openAndSend(DrivenLink& link, TransferObserver& observer) {
    link.open();
    return link.sendFirmware(observer);
}

struct TransferFixture : ::testing::Test {
    VirtualClock clock;
    VirtualZelmark device{clock};
    CountingObserver observer;
    bool stop = false;
    DrivenLink link{device, clock, embeddedImage(), LinkHooks{{}, [this] { return stop; }}};

    TransferResult run() { return openAndSend(link, observer); }
};

}  // namespace

// However the library's reads come back, the update takes the device's own time: no read ever
// waits for bytes that have not arrived.
TEST(Transfer, CleanUpdateProgramsTheWholeImageInTheDevicesTime) {
    for (const ReadMode mode : {ReadMode::Early, ReadMode::Strict}) {
        SCOPED_TRACE(readModeName(mode));
        VirtualClock clock;
        VirtualZelmark device(clock);
        device.readMode = mode;
        DrivenLink link(device, clock, embeddedImage());
        CountingObserver observer;
        const TransferResult result = openAndSend(link, observer);
        ASSERT_EQ(result.outcome, TransferOutcome::Completed);
        EXPECT_TRUE(device.flashEquals(embeddedImage()));
        EXPECT_EQ(observer.counted, 47138u);  // 91 x 518: the vector block is not counted
        EXPECT_EQ(observer.acknowledged, 92u);
        EXPECT_EQ(result.progress.resends, 0u);
        EXPECT_EQ(device.wireStats().bytesToDevice, 47664u);  // command 23 and 92 frames
        EXPECT_EQ(device.wireStats().bytesFromDevice, 92u);
        EXPECT_EQ(device.wireStats().readWaitUs, 0u);
        EXPECT_FALSE(device.isOpen());
        // 750 ms of pauses, then per frame its wire time, the programming time and the ACK's
        // wire time.
        const double perFrameUs = 518 * 10.851 + 38000 + 10.851;
        EXPECT_NEAR(static_cast<double>(clock.nowUs()), 750000 + 8 * 10.851 + 92 * perFrameUs,
                    92 * 12.0);
    }
}

TEST_F(TransferFixture, FaultsAreRecoveredOrGivenUpNeverReportedAsSuccess) {
    struct Case {
        const char* name;
        std::function<void(TransferFaults&)> inject;
        TransferOutcome outcome;
        FailureReason reason;
        unsigned failedFrame;
    };
    const Case cases[] = {
        {"NAK at frame 5", [](TransferFaults& f) { f.nak.atFrames = {5}; },
         TransferOutcome::Completed, FailureReason::None, 0},
        {"NAKs at 5 % from a seed",
         [](TransferFaults& f) {
             f.nak.probability = 0.05;
             f.seed = 7;
         },
         TransferOutcome::Completed, FailureReason::None, 0},
        {"lost reply", [](TransferFaults& f) { f.lostReply.atFrames = {10}; },
         TransferOutcome::Completed, FailureReason::None, 0},
        {"late reply", [](TransferFaults& f) { f.lateReply.atFrames = {20}; },
         TransferOutcome::Completed, FailureReason::None, 0},
        {"garbage reply",
         [](TransferFaults& f) {
             f.garbageReply.atFrames = {30, 92};
         },
         TransferOutcome::Completed, FailureReason::None, 0},
        {"corrupted frame",
         [](TransferFaults& f) {
             f.corruptFrame.atFrames = {40, 92};
         },
         TransferOutcome::Completed, FailureReason::None, 0},
        {"mixed faults at random",
         [](TransferFaults& f) {
             f.nak.probability = 0.03;
             f.lostReply.probability = 0.02;
             f.garbageReply.probability = 0.02;
             f.corruptFrame.probability = 0.02;
             f.seed = 99;
         },
         TransferOutcome::Completed, FailureReason::None, 0},
        {"silent from frame 50", [](TransferFaults& f) { f.silentFromFrame = 50; },
         TransferOutcome::Failed, FailureReason::NoAcknowledge, 50},
        {"ten NAKs for one frame",
         [](TransferFaults& f) {
             for (unsigned k = 7; k < 17; ++k)
                 f.nak.atFrames.insert(k);
         },
         TransferOutcome::Failed, FailureReason::NoAcknowledge, 7},
        {"cable pulled at frame 60", [](TransferFaults& f) { f.unplugAtFrame = 60; },
         TransferOutcome::Failed, FailureReason::DeviceGone, 60},
        {"cable pulled at the vector block", [](TransferFaults& f) { f.unplugAtFrame = 92; },
         TransferOutcome::Failed, FailureReason::DeviceGone, 92},
    };
    for (const ReadMode mode : {ReadMode::Early, ReadMode::Strict}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(readModeName(mode));
            VirtualClock caseClock;
            VirtualZelmark caseDevice(caseClock);
            caseDevice.readMode = mode;
            c.inject(caseDevice.device().faults);
            DrivenLink caseLink(caseDevice, caseClock, embeddedImage());
            CountingObserver caseObserver;
            const TransferResult result = openAndSend(caseLink, caseObserver);
            EXPECT_EQ(result.outcome, c.outcome) << c.name;
            EXPECT_EQ(result.reason, c.reason) << c.name;
            // Closed, unless it stays there without acknowledging: held for the next try.
            EXPECT_EQ(caseDevice.isOpen(), c.reason == FailureReason::NoAcknowledge) << c.name;
            if (c.outcome == TransferOutcome::Completed) {
                EXPECT_TRUE(caseDevice.flashEquals(embeddedImage())) << c.name;
                EXPECT_EQ(caseObserver.counted, 47138u) << c.name;
            } else {
                EXPECT_FALSE(caseDevice.flashEquals(embeddedImage())) << c.name;
                EXPECT_EQ(result.progress.frame, c.failedFrame) << c.name;
                EXPECT_EQ(caseObserver.counted, 0u) << c.name;
            }
            // Bounded: even a silent device is given up within seconds. A refused or resent
            // frame costs a quiet spell on the line more, the wait for the replies it is owed.
            EXPECT_LT(caseClock.nowMs(), 45000u) << c.name;
        }
    }
}

// What a library may do that its description leaves open: a write that takes part of the frame
// and reports success, a read that reports success with nothing although the reply is queued.
// Neither costs more than a refusal would, and neither is ever taken for an answer.
TEST(Transfer, LibraryShortWritesAndEmptyReadsAreNeverTakenForAnAnswer) {
    struct Case {
        const char* name;
        std::set<unsigned> refusedFrames;  // the device's, in both updates
        std::function<void(VirtualZelmark&)> reading;
        unsigned resends;
        std::uint64_t extraMs;  // against the same update without them
    };
    const Case cases[] = {
        // Write 1 is the update command: without it whole the device never enters update mode.
        {"update command written short",
         {},
         [](VirtualZelmark& d) { d.shortWrites = {1}; },
         0,
         protocol::NakPauseMs},
        // Write 3 is block 2's first copy: it goes out whole again
        // after the pause a refusal costs.
        {"block 2 written short",
         {},
         [](VirtualZelmark& d) { d.shortWrites = {3}; },
         1,
         protocol::NakPauseMs},
        // Read 2 would bring block 2's NAK; RxBuf still holds block 1's ACK, which must not be
        // taken for block 2's answer.
        {"block 2's NAK read empty first",
         {2},
         [](VirtualZelmark& d) { d.emptyReads = {2}; },
         1,
         protocol::EmptyReadRetryMs},
        {"every reply read empty once",
         {},
         [](VirtualZelmark& d) {
             for (unsigned read = 1; read <= 200; read += 2) {
                 d.emptyReads.insert(read);
             }
         },
         0,
         TransferFrameCount * protocol::EmptyReadRetryMs},
    };
    auto updateMs = [](ReadMode mode, const std::set<unsigned>& refusedFrames,
                       const std::function<void(VirtualZelmark&)>& reading, TransferResult& result,
                       bool& flashHoldsImage) {
        VirtualClock clock;
        VirtualZelmark device(clock);
        device.readMode = mode;
        device.device().faults.nak.atFrames = refusedFrames;
        reading(device);
        DrivenLink link(device, clock, embeddedImage());
        CountingObserver observer;
        result = openAndSend(link, observer);
        flashHoldsImage = device.flashEquals(embeddedImage()) && observer.counted == 47138u;
        EXPECT_EQ(device.wireStats().readWaitUs, 0u);
        return static_cast<double>(clock.nowUs()) / 1000.0;
    };
    for (const ReadMode mode : {ReadMode::Early, ReadMode::Strict}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + readModeName(mode));
            TransferResult clean;
            TransferResult result;
            bool cleanFlash = false;
            bool flash = false;
            const double cleanMs = updateMs(
                mode, c.refusedFrames, [](VirtualZelmark&) {}, clean, cleanFlash);
            const double ms = updateMs(mode, c.refusedFrames, c.reading, result, flash);
            ASSERT_EQ(result.outcome, TransferOutcome::Completed);
            EXPECT_TRUE(flash);
            EXPECT_EQ(result.progress.resends, c.resends);
            // Within the wire time of the half frame and a slice of waiting.
            EXPECT_NEAR(ms - cleanMs, static_cast<double>(c.extraMs), 15.0);
        }
    }
}

// A late ACK for a resent frame must not be taken as the next frame's reply: the next frame's
// NAK (a frame damaged on the way) then gets lost, and a block is skipped.
TEST_F(TransferFixture, SpareReplyOfAResentFrameIsNeverCreditedToTheNext) {
    device.device().faults.lateReply.atFrames = {20};     // block 20's ACK comes 1.5 s late
    device.device().faults.corruptFrame.atFrames = {22};  // block 21's first copy is damaged
    const TransferResult result = run();
    ASSERT_EQ(result.outcome, TransferOutcome::Completed);
    EXPECT_TRUE(device.flashEquals(embeddedImage()));
    EXPECT_EQ(device.device().stats().naks, 1u);
    EXPECT_EQ(result.progress.resends, 2u);  // block 20 after the time-out, block 21 after its NAK
}

// Stray bytes on the line are no reply, and a byte like a NAK may be one of them: the replies
// owed to a resent frame's writes are still collected before the next frame goes out. Otherwise
// one ACK too many stays queued, and a later frame is credited with its predecessor's ACK: the
// vector block with block 91's although the device refused it. The fault campaign found the
// first two (seed 1239), the transfer's fuzzer the last.
TEST(Transfer, StrayBytesAreNeverCountedAsReplies) {
    struct Case {
        const char* name;
        unsigned strayAtFrame;  // the stray bytes arrive 10 ms after this frame of the device's
        std::vector<std::uint8_t> stray;
        std::set<unsigned> lateFrames;  // frames whose ACK comes 1.9 s late
        unsigned vectorFrame;           // the vector block's first copy, refused
    };
    const Case cases[] = {
        // Block 7 goes out twice, so the vector block is the device's 93rd frame.
        {"a stray byte before block 7's ACK", 7, {0x3F}, {}, 93},
        // Taken for a refusal: block 7's own ACK comes in the pause after it, and spares the
        // resend.
        {"stray bytes with one like a NAK before block 7's ACK",
         7,
         {0xDF, 0xB0, 0xFD, 0x15, 0xAA},
         {},
         92},
        // Block 91 goes out three times: again after the stray NAK, and again when no reply has
        // come within the reply time-out; the late ACK and the stray NAK make as many bytes like
        // replies as writes while the third write's ACK is still on its way.
        {"a stray NAK before block 91's late ACK", 91, {protocol::Nak}, {91}, 94},
    };
    for (const ReadMode mode : {ReadMode::Early, ReadMode::Strict}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(readModeName(mode));
            VirtualClock clock;
            VirtualZelmark device(clock);
            device.readMode = mode;
            device.device().faults.nak.atFrames = {c.vectorFrame};
            device.device().faults.lateReply.atFrames = c.lateFrames;
            device.device().faults.lateDelayMs = 1900;
            device.onBlockFrame = [&](unsigned frame) {
                if (frame == c.strayAtFrame) {
                    device.strayFromDevice(c.stray, 10'000);
                }
            };
            DrivenLink link(device, clock, embeddedImage());
            CountingObserver observer;
            const TransferResult result = openAndSend(link, observer);
            EXPECT_EQ(result.outcome, TransferOutcome::Completed) << c.name;
            EXPECT_TRUE(device.flashEquals(embeddedImage())) << c.name;
            EXPECT_EQ(device.device().stats().framesReceived, c.vectorFrame + 1) << c.name;
        }
    }
}

// The last code block written twice, its ACK taken, then the vector block, which the device
// never answers. A reply owed to block 91's second write, coming late, must not be taken for the
// vector block's: the transfer fails. Beside them, the same refusal with a device that answers
// the vector block: written once more as long as block 91's doubtful write could still send a
// stale ACK, then a success.
TEST(Transfer, LateReplyOfTheLastCodeBlockIsNeverTakenForTheVectorBlocks) {
    struct Case {
        const char* name;
        std::set<unsigned> lateFrames;  // 1.9 s late
        std::set<unsigned> refusedFrames;
        std::vector<std::uint8_t> strayAfterBlock91;  // 10 ms after its first copy
        unsigned silentFromFrame;
        bool completed;
        unsigned framesReceived;
    };
    const Case cases[] = {
        // Found by the fault campaign (seed 496311976): no reply in time, block 91 again.
        {"block 91 late twice, the vector block unanswered", {91, 92}, {}, {}, 93, false, 0},
        {"a stray NAK before block 91's late ACK, the second copy late too, the vector block "
         "unanswered",
         {91, 92},
         {},
         {protocol::Nak},
         93,
         false,
         0},
        {"block 91 refused once, the vector block answered", {}, {91}, {}, 0, true, 94},
    };
    for (const ReadMode mode : {ReadMode::Early, ReadMode::Strict}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(readModeName(mode));
            VirtualClock clock;
            VirtualZelmark device(clock);
            device.readMode = mode;
            device.device().faults.lateReply.atFrames = c.lateFrames;
            device.device().faults.lateDelayMs = 1900;
            device.device().faults.nak.atFrames = c.refusedFrames;
            device.device().faults.silentFromFrame = c.silentFromFrame;
            device.onBlockFrame = [&](unsigned frame) {
                if (frame == 91 && !c.strayAfterBlock91.empty()) {
                    device.strayFromDevice(c.strayAfterBlock91, 10'000);
                }
            };
            DrivenLink link(device, clock, embeddedImage());
            CountingObserver observer;
            const TransferResult result = openAndSend(link, observer);
            EXPECT_EQ(result.outcome == TransferOutcome::Completed, c.completed) << c.name;
            EXPECT_EQ(device.flashEquals(embeddedImage()), c.completed) << c.name;
            if (c.completed) {
                EXPECT_EQ(device.device().stats().framesReceived, c.framesReceived) << c.name;
            } else {
                EXPECT_EQ(result.progress.frame, TransferFrameCount) << c.name;
            }
        }
    }
}

// Block 5 is refused once, so its second write may still owe a reply when its ACK comes, and
// bytes that are no answer keep coming every 100 ms: the line never falls quiet, nothing tells
// a late reply from the next block's, and block 6 never goes out.
TEST_F(TransferFixture, LineThatNeverFallsQuietFailsTheTransfer) {
    device.device().faults.nak.atFrames = {5};
    device.onBlockFrame = [&](unsigned frame) {
        if (frame == 6) {
            for (std::uint64_t k = 1; k <= 100; ++k) {
                device.strayFromDevice({0x3F}, k * 100'000);
            }
        }
    };
    const TransferResult result = run();
    EXPECT_EQ(result.outcome, TransferOutcome::Failed);
    EXPECT_EQ(result.reason, FailureReason::RepliesUnclear);
    EXPECT_EQ(result.progress.frame, 6u);
    EXPECT_EQ(device.device().stats().framesReceived, 6u);
    EXPECT_TRUE(device.isOpen());  // held for another try
    // Given up once the wait for quiet has lasted its limit.
    const std::uint64_t fifthBlockAckedMs = 250 + 250 + 5 * 44 + protocol::NakPauseMs;
    EXPECT_NEAR(static_cast<double>(clock.nowMs()),
                static_cast<double>(fifthBlockAckedMs + protocol::OwedReplyWaitLimitMs), 20.0);
}

TEST_F(TransferFixture, DeviceThatDoesNotOpenGetsNothing) {
    device.openStatus = SiDeviceBusy;
    const TransferResult result = run();
    EXPECT_EQ(result.outcome, TransferOutcome::NotOpened);
    EXPECT_EQ(observer.opened, 0);
    EXPECT_EQ(device.wireStats().bytesToDevice, 0u);
}

TEST_F(TransferFixture, StopRequestEndsAtAFrameBoundary) {
    device.onBlockFrame = [&](unsigned frame) { stop = frame == 30; };
    const TransferResult result = run();
    EXPECT_EQ(result.outcome, TransferOutcome::Stopped);
    EXPECT_EQ(device.device().stats().blocksProgrammed, 30u);  // frame 30 finished first
    EXPECT_FALSE(device.isOpen());
}

TEST_F(TransferFixture, SecondRunStartsAgainFromTheUpdateCommand) {
    device.device().faults.unplugAtFrame = 10;
    ASSERT_EQ(run().outcome, TransferOutcome::Failed);
    device.device().faults.unplugAtFrame = 0;
    device.plug();
    const TransferResult again = run();
    ASSERT_EQ(again.outcome, TransferOutcome::Completed);
    EXPECT_TRUE(device.flashEquals(embeddedImage()));
}

// Reply handling with a scripted device: an ACK that only the frame's own write can have drawn
// acknowledges it wherever it stands in a read (a NAK beside it is a stray byte: the device
// answers a write once), a NAK costs a 500 ms pause, any other byte an immediate resend, and the
// same frame goes out byte for byte.
TEST(TransferReplies, EveryByteOfAReadIsHeard) {
    struct Case {
        const char* name;
        std::vector<std::vector<std::uint8_t>> firstBlockReplies;
        unsigned writesOfFirstBlock;
        std::uint64_t pauseMs;  // between the first and the last write of block 1
    };
    // A reply is read once the frame is on the wire, 5.6 ms after its write began.
    constexpr std::uint64_t wireMs = 5;
    const Case cases[] = {
        {"ACK then NAK in one read", {{0x06, 0x15}}, 1, 0},
        {"NAK then ACK in one read", {{0x15, 0x06}}, 1, 0},
        {"NAK", {{0x15}, {0x06}}, 2, wireMs + protocol::NakPauseMs},
        {"neither ACK nor NAK", {{0x00}, {0x06}}, 2, wireMs},
        {"no reply at all", {{}, {0x06}}, 2, protocol::ReplyTimeoutMs},
    };
    for (const Case& c : cases) {
        VirtualClock clock;
        ScriptedUsb usb(clock);
        std::vector<std::vector<std::uint8_t>> script = c.firstBlockReplies;
        std::vector<std::uint64_t> blockOneWrites;
        usb.onWrite = [&](const std::vector<std::uint8_t>& frame) {
            if (frame.size() != protocol::BlockFrameSize) {
                return;
            }
            if (frame[4] == 0x00 && frame[5] == 0x40) {
                blockOneWrites.push_back(clock.nowMs());
            }
            std::vector<std::uint8_t> reply{protocol::Ack};
            if (!script.empty()) {
                reply = script.front();
                script.erase(script.begin());
            }
            if (!reply.empty()) {
                usb.replies.push_back(reply);
            }
        };
        DrivenLink link(usb, clock, embeddedImage());
        CountingObserver observer;
        ASSERT_EQ(openAndSend(link, observer).outcome, TransferOutcome::Completed) << c.name;
        ASSERT_EQ(blockOneWrites.size(), c.writesOfFirstBlock) << c.name;
        EXPECT_EQ(blockOneWrites.back() - blockOneWrites.front(), c.pauseMs) << c.name;
        // Every write of block 1 is the same 518 bytes; block 2 still goes to 0x4200.
        const auto& frames = usb.writes;
        EXPECT_EQ(frames[1], frames[c.writesOfFirstBlock]) << c.name;
        EXPECT_EQ(frames[c.writesOfFirstBlock + 1][5], 0x42) << c.name;
        EXPECT_EQ(observer.counted, 47138u) << c.name;
    }
}

// A write that reports fewer bytes than the frame's is not a whole frame: the device drops the
// piece and says nothing, and the frame is written again whole. Only whole frames are counted.
TEST(TransferReplies, ShortWriteIsWrittenAgainWholeAndNeverCounted) {
    VirtualClock clock;
    ScriptedUsb usb(clock);
    usb.writeCounts = {0, 100, 0};  // command, block 1 reported short, block 1 again
    usb.onWrite = [&](const std::vector<std::uint8_t>& frame) {
        const bool shortWrite = usb.writes.size() == 2;
        if (frame.size() == protocol::BlockFrameSize && !shortWrite) {
            usb.replies.push_back({protocol::Ack});
        }
    };
    DrivenLink link(usb, clock, embeddedImage());
    CountingObserver observer;
    const TransferResult result = openAndSend(link, observer);
    ASSERT_EQ(result.outcome, TransferOutcome::Completed);
    EXPECT_EQ(observer.counted, 47138u);
    EXPECT_EQ(result.progress.resends, 1u);
    ASSERT_GE(usb.writes.size(), 4u);
    EXPECT_EQ(usb.writes[1], usb.writes[2]);  // block 1 twice, byte for byte
    EXPECT_EQ(usb.writes[3][5], 0x42);        // then block 2 at 0x4200
}

TEST(TransferReplies, WaitsInSlicesOfAtMostTenMilliseconds) {
    VirtualClock clock;
    ScriptedUsb usb(clock);
    int pumps = 0;
    DrivenLink link(usb, clock, embeddedImage(), LinkHooks{[&] { ++pumps; }, {}});
    CountingObserver observer;
    // The device never answers: ten attempts of one second each, the window served throughout.
    const TransferResult result = openAndSend(link, observer);
    EXPECT_EQ(result.outcome, TransferOutcome::Failed);
    EXPECT_EQ(result.reason, FailureReason::NoAcknowledge);
    EXPECT_EQ(usb.count("SI_Write"), 1 + static_cast<int>(protocol::MaxFrameAttempts));
    EXPECT_GE(pumps, static_cast<int>(protocol::MaxFrameAttempts * protocol::ReplyTimeoutMs /
                                      protocol::WaitSliceMs));
}

TEST(TransferReplies, GivesUpAtOnceAfterTheLastRefusal) {
    VirtualClock clock;
    ScriptedUsb usb(clock);
    usb.onWrite = [&](const std::vector<std::uint8_t>& frame) {
        if (frame.size() == protocol::BlockFrameSize) {
            usb.replies.push_back({protocol::Nak});
        }
    };
    DrivenLink link(usb, clock, embeddedImage());
    CountingObserver observer;
    const TransferResult result = openAndSend(link, observer);
    EXPECT_EQ(result.outcome, TransferOutcome::Failed);
    EXPECT_EQ(result.reason, FailureReason::NoAcknowledge);
    EXPECT_EQ(result.lastReply, protocol::Nak);
    // The two pauses around the update command, then a pause after each refusal but the last,
    // and each write's time on the wire (about 5.6 ms a frame) before its refusal.
    const std::uint64_t pausesMs =
        2 * protocol::SettlePauseMs + (protocol::MaxFrameAttempts - 1) * protocol::NakPauseMs;
    EXPECT_EQ(clock.nowMs(), pausesMs + protocol::MaxFrameAttempts * 5621 / 1000);
}
