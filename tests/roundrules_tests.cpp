// A round's rules, decided by the bench for every program that runs one: who is updated, and how
// the round ended (the tool maps the end to its exit code, the bench window to its line).
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "roundrules.h"

using namespace zelmark;

namespace {

// Builds a finished bench result with the given outcome. A refused result gets no transfer; every
// other outcome gets a transfer that is either NotSent (when nothingSent is set) or Completed.
std::optional<BenchResult> ended(BenchOutcome outcome, bool nothingSent = false) {
    BenchResult result;
    result.outcome = outcome;
    // A refusal is the only outcome left with an empty transfer. The "refused" rows below depend
    // on that difference.
    if (outcome != BenchOutcome::Refused) {
        result.transfer = TransferResult{};
        result.transfer->outcome =
            nothingSent ? TransferOutcome::NotSent : TransferOutcome::Completed;
    }
    return result;
}

}  // namespace

// takenForUpdate is true only for the pairing of Result::Read and Verdict::Ready. Each wrong
// verdict, and each result other than Read, must give false.
TEST(RoundRules, OnlyADeviceReadThatTheImageFitsIsTaken) {
    DeviceReading reading;
    reading.result = DeviceReading::Result::Read;
    reading.verdict = Verdict::Ready;
    EXPECT_TRUE(takenForUpdate(reading));
    for (const Verdict refused :
         {Verdict::WrongFirmware, Verdict::WrongSubmodel, Verdict::WrongModel}) {
        reading.verdict = refused;
        EXPECT_FALSE(takenForUpdate(reading));
    }
    // Ready is restored first, so each unread result is the only reason for false.
    reading.verdict = Verdict::Ready;
    for (const auto unread : {DeviceReading::Result::NotOpened, DeviceReading::Result::Gone,
                              DeviceReading::Result::NoAnswer, DeviceReading::Result::Unreadable}) {
        reading.result = unread;
        EXPECT_FALSE(takenForUpdate(reading));
    }
}

TEST(RoundRules, SummaryCountsTheDevicesTakenAndSaysHowTheRoundEnded) {
    const auto updated = ended(BenchOutcome::Updated);
    const auto unverified = ended(BenchOutcome::NotVerified);
    const auto refused = ended(BenchOutcome::Refused);
    const auto failed = ended(BenchOutcome::Failed);
    const auto gone = ended(BenchOutcome::Gone, true);
    const auto swapped = ended(BenchOutcome::Swapped, true);
    const auto goneDuringTransfer = ended(BenchOutcome::Gone);
    const auto stopped = ended(BenchOutcome::Stopped);
    // An empty optional is a device that was not taken. It adds to neither taken nor updated:
    // {notTaken} alone gives 0 and 0 with end Updated.
    const std::optional<BenchResult> notTaken;
    struct Case {
        const char* name;
        std::vector<std::optional<BenchResult>> results;
        RoundEnd end;
        std::size_t taken, updated;
    };
    // Traced example: {updated, unverified} gives taken 2 and updated 1, because the unverified
    // device counts as taken but not as updated. The end is NotVerified. In the last row a Stopped
    // result decides the end whatever else is in the list, while the two updated devices are still
    // counted.
    const Case cases[] = {
        {"every one updated, one not taken", {updated, notTaken, updated}, RoundEnd::Updated, 2, 2},
        {"none taken", {notTaken}, RoundEnd::Updated, 0, 0},
        {"updated, one without its new version seen",
         {updated, unverified},
         RoundEnd::NotVerified,
         2,
         1},
        {"some updated", {updated, failed, refused}, RoundEnd::SomeUpdated, 3, 1},
        {"an unverified one and a refused one", {unverified, refused}, RoundEnd::SomeUpdated, 2, 0},
        {"every one refused", {refused, refused}, RoundEnd::Refused, 2, 0},
        {"refused, gone and swapped before any block",
         {refused, gone, swapped},
         RoundEnd::NotSent,
         3,
         0},
        {"a transfer failed", {refused, failed}, RoundEnd::Failed, 2, 0},
        {"gone during its transfer", {goneDuringTransfer}, RoundEnd::Failed, 1, 0},
        {"stopped, whatever else", {updated, stopped, updated}, RoundEnd::Stopped, 3, 2},
    };
    // Each case's name is streamed into its expectations, so a failure shows which row broke.
    for (const Case& c : cases) {
        const RoundSummary summary = summarize(c.results);
        EXPECT_EQ(summary.end, c.end) << c.name;
        EXPECT_EQ(summary.taken, c.taken) << c.name;
        EXPECT_EQ(summary.updated, c.updated) << c.name;
    }
}
