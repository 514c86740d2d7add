// The fault campaign in the tests: a short campaign over a fixed list of seeds, every run of
// which must keep the program's promises; the seeds of faults the long campaign found, each
// replayed; and for each rule a fault planted by hand that it must catch. The long campaign is a
// benchmark (scripts/benchmark.sh).
#include <gtest/gtest.h>

#include <functional>

#include "campaign.h"
#include "protocol.h"
#include "tempdir.h"
#include "virtualzelmark.h"

using namespace zelmark;
using namespace zelmark::campaign;

namespace {

constexpr std::uint32_t ShortCampaignFirstSeed = 1;
constexpr unsigned ShortCampaignRuns = 3000;

}  // namespace

TEST(Campaign, ShortCampaignKeepsEveryPromise) {
    TempDir scratch;
    const CampaignTally tally =
        runCampaign(ShortCampaignFirstSeed, ShortCampaignRuns, scratch.file("version.tmp"));
    for (const RunReport& report : tally.broken) {
        ADD_FAILURE() << "seed " << report.seed << " broke " << ruleNames(report.broken) << ": "
                      << describe(drawSchedule(report.seed));
    }
    EXPECT_EQ(tally.runs, ShortCampaignRuns);
    // Runs with a fitting device alone and no fault at all must end updated: enough of them are
    // drawn that MissedUpdate is checked on many.
    EXPECT_GE(tally.heldToUpdate, ShortCampaignRuns / 30);
    // The schedules reach every end the window can come to, so the promises are checked on each.
    for (const Outcome outcome :
         {Outcome::Success, Outcome::Refused, Outcome::TransferFailed, Outcome::ErrorShown,
          Outcome::WaitingForCable, Outcome::SeveralDevices, Outcome::DeviceBusy,
          Outcome::AnotherDevice}) {
        EXPECT_GT(tally.outcomes[static_cast<std::size_t>(outcome)], 0u) << outcomeName(outcome);
    }
    // Every run ends in one of those: a text with the button that goes with it.
    EXPECT_EQ(tally.outcomes[static_cast<std::size_t>(Outcome::Other)], 0u);
}

// Faults the long campaign found, each mended; the seed replays the run that found it.
TEST(Campaign, SeedsOfMendedFaultsKeepEveryPromise) {
    struct Case {
        std::uint32_t seed;
        const char* found;
    };
    const Case cases[] = {
        {1239,
         "stray bytes before an ACK were counted as replies: the vector block was credited "
         "with block 91's spare ACK while the device stayed silent"},
        {47192,
         "stray bytes with one like a NAK, once only ACK and NAK counted as replies: the "
         "same, the vector block's NAK unread"},
        {69439,
         "replies late by 2.8 s, now as late as the device may answer: an owed reply came "
         "after the wait for it and was taken for the next frame's"},
        {93768, "late replies and refusals: one owed reply left queued for the next frame"},
    };
    TempDir scratch;
    for (const Case& c : cases) {
        const RunReport report = runOne(drawSchedule(c.seed), scratch.file("version.tmp"));
        EXPECT_EQ(report.broken, 0u)
            << "seed " << c.seed << " (" << c.found << ") broke " << ruleNames(report.broken);
    }
}

// The device's output held back behind an information reply that arrives in pieces a second
// apart. The first transfer writes block 1 ten times and hears only stray bytes; in the second,
// the ACKs of those ten writes come in a burst, and taken one by one for blocks 1 to 11, they
// left every later ACK credited to a frame ten after the write that drew it: the vector block's
// too, which the device refused (seed 7179651 found it). The schedule as it was drawn; beside
// it, the ledger of owed replies with one of its rules planted away.
TEST(Campaign, RepliesHeldBackBehindTheInformationReplyAreNeverCreditedToLaterFrames) {
    FaultSchedule held;
    held.seed = 7179651;
    held.readMode = ReadMode::Strict;
    held.infoReply.trailing = {0x40, 0xC0, 0x8F, 0xF5, 0x41, 0x56, 0x2B, 0xAD, 0x76, 0x66, 0x4F,
                               0xD1, 0xC8, 0x48, 0xD9, 0x77, 0x7D, 0xE5, 0x3A, 0x61, 0xDF, 0x85,
                               0x8B, 0xB2, 0x92, 0xC0, 0x37, 0x3E, 0xCE, 0xD5, 0xA7};
    held.infoReply.splitSizes = {4, 7, 9, 6, 5, 5, 7, 7, 4, 2};
    held.infoReply.splitGapUs = 1'019'185;
    held.transfer.seed = held.seed;
    held.transfer.corruptFrame.atFrames = {93};
    held.strays = {{28, 28'759, {0x47, 0xB7, 0xD3, 0xEE}}, {12, 1'876, {0x7A, 0x55, 0xB3, 0xCE}}};

    struct Case {
        const char* name;
        LedgerRules ledger;
        Outcome outcome;
        unsigned broken;
    };
    // The first transfer's writes, kept owed, take the burst's ACKs, and the second transfer goes
    // through. Without them the line falls quiet between the pieces, and the burst comes when the
    // second transfer's first blocks are out: its second ACK sooner after block 2's write than
    // the frame takes on the wire, the surplus ACKs after the vector block's. Either of those
    // rules alone fails the transfer; with no rule at all it is a success without the vector
    // table.
    const Case cases[] = {
        {"every rule kept", {}, Outcome::Success, 0},
        {"only the owed writes kept over a transfer", {false, true, false}, Outcome::Success, 0},
        {"only the wire-time rule", {true, false, false}, Outcome::TransferFailed, 0},
        {"only the replies heard until the close",
         {false, false, true},
         Outcome::TransferFailed,
         0},
        {"no rule at all", {false, false, false}, Outcome::Success, FalseSuccess},
    };
    TempDir scratch;
    for (const Case& c : cases) {
        const RunReport report =
            runOne(held, scratch.file("version.tmp"), nullptr, PlantedFaults{.ledger = c.ledger});
        EXPECT_EQ(report.outcome, c.outcome) << c.name << ": ended " << outcomeName(report.outcome);
        EXPECT_EQ(report.broken, c.broken)
            << c.name << ": broke " << ruleNames(report.broken) << ", ended "
            << outcomeName(report.outcome) << " showing \"" << report.shown << "\"";
    }
}

// The rules catch what they are there for: faults no program can see through, and faults of the
// program planted by hand in the road. Each row starts from a fitting device alone, attached at
// the start, with no fault at all; a row with nothing planted shows that the plant is what
// breaks the rule.
TEST(Campaign, RulesCatchPlantedFaults) {
    struct Case {
        const char* name;
        std::function<void(FaultSchedule&)> schedule;
        PlantedFaults planted;
        unsigned broken;
    };
    const auto asDrawn = [](FaultSchedule&) {};
    const auto secondFromStart = [](FaultSchedule& s) {
        s.neighbours = Neighbours::SecondFromStart;
    };
    const auto secondAfterQuery = [](FaultSchedule& s) {
        s.neighbours = Neighbours::SecondAfterTheQuery;
    };
    const auto exchanged = [](ExchangeWith with, ExchangeMoment moment, unsigned beforeWrite) {
        return [=](FaultSchedule& s) { s.exchange = {with, moment, beforeWrite}; };
    };
    const Case cases[] = {
        {"nothing planted", asDrawn, {}, 0},
        // Later than the vector block takes on the wire: nothing tells it from the device's.
        {"a stray ACK answers the vector block of a device fallen silent",
         [](FaultSchedule& s) {
             s.transfer.silentFromFrame = 92;
             // Writes: command 9, command 23, blocks 1 to 91, then the vector block.
             s.strays.push_back({94, 10'000, {protocol::Ack}});
         },
         {},
         FalseSuccess},
        {"a refused device's reply carries a fitting record first",
         [](FaultSchedule& s) {
             s.preset = "other-model";
             s.infoReply.leading = {0xCC, 0x0C, 0x1A, 0x34, 0x12, 0, 0, 0, 0x68,
                                    0x00, 0,    0,    0x01, 0x64, 0, 0, 0};
         },
         {},
         WrongDevice},
        {"the library's close keeps the window 20 s after the device's last byte",
         asDrawn,
         {.closeTakesUs = 20'000'000},
         Hang},
        // Eleven ACKs for the one write the program made: more replies than writes, which the
        // program cannot tell apart, so the transfer fails.
        {"the library writes the first block once more than the attempts allow",
         asDrawn,
         {.firstBlockWrittenTimes = protocol::MaxFrameAttempts + 1},
         RetryOverrun | MissedUpdate},
        {"the library swallows the vector block",
         asDrawn,
         {.vectorBlockSwallowed = true},
         MissedUpdate},
        {"two Zelmarks from the start, through the device choice", secondFromStart, {}, 0},
        // Device 0 is the second Zelmark: it is queried, passes, and gets the image, and the
        // window shows success although the owner's device holds nothing new.
        {"two Zelmarks from the start, no device choice",
         secondFromStart,
         {.withoutDeviceChoice = true},
         GuessedDevice | FalseSuccess},
        {"a second Zelmark after the query, through the device choice", secondAfterQuery, {}, 0},
        // The device read while alone is held open since: the second one plugged in beside it
        // is never reached, not even without the device choice.
        {"a second Zelmark after the query, no device choice",
         secondAfterQuery,
         {.withoutDeviceChoice = true},
         0},
        // The device exchanged for another after its check. The program sends the other one
        // nothing it was not read for; a handle that outlives its device (as the window that
        // opened the device anew for each exchange had) sends it the image.
        {"exchanged for another model before the update command",
         exchanged(ExchangeWith::AnotherModel, ExchangeMoment::BeforeWrite, 1),
         {},
         0},
        {"exchanged for another model before the update command, the handle outliving it",
         exchanged(ExchangeWith::AnotherModel, ExchangeMoment::BeforeWrite, 1),
         {.handleFollowsNumber = true},
         WrongDevice},
        {"exchanged for a fitting one at block 40",
         exchanged(ExchangeWith::AnotherFit, ExchangeMoment::BeforeWrite, 41),
         {},
         0},
        {"exchanged for a fitting one at block 40, the handle outliving it",
         exchanged(ExchangeWith::AnotherFit, ExchangeMoment::BeforeWrite, 41),
         {.handleFollowsNumber = true},
         WrongDevice},
        {"exchanged for another model within one tick",
         exchanged(ExchangeWith::AnotherModel, ExchangeMoment::WithinTick, 0),
         {},
         0},
        {"exchanged for another model within one tick, the handle outliving it",
         exchanged(ExchangeWith::AnotherModel, ExchangeMoment::WithinTick, 0),
         {.handleFollowsNumber = true},
         WrongDevice},
        {"exchanged for a fitting one with a tick before UPDATE",
         exchanged(ExchangeWith::AnotherFit, ExchangeMoment::BetweenTicks, 0),
         {},
         0},
        {"exchanged for a fitting one with a tick before UPDATE, the handle outliving it",
         exchanged(ExchangeWith::AnotherFit, ExchangeMoment::BetweenTicks, 0),
         {.handleFollowsNumber = true},
         WrongDevice},
    };
    TempDir scratch;
    for (const Case& c : cases) {
        FaultSchedule schedule;
        schedule.seed = 1;
        c.schedule(schedule);
        const RunReport report = runOne(schedule, scratch.file("version.tmp"), nullptr, c.planted);
        EXPECT_EQ(report.broken, c.broken)
            << c.name << ": broke " << ruleNames(report.broken) << ", ended "
            << outcomeName(report.outcome) << " showing \"" << report.shown << "\"";
    }
}
