/*
 * Applies the round rules shared by the programs that run one: which readings are taken, whether a
 * result or the update records call for another try, and how summarize reduces the results to
 * counts and one RoundEnd. The end is chosen in a fixed order, so a stop outranks every other
 * outcome.
 */
#include "roundrules.h"

#include "boxtexts.h"

namespace zelmark {

bool takenForUpdate(const DeviceReading& reading) {
    return reading.read() && reading.verdict == Verdict::Ready;
}

bool nothingSent(const BenchResult& result) {
    // A result with no transfer at all does not count as nothing sent.
    return result.transfer && result.transfer->outcome == TransferOutcome::NotSent;
}

bool worthAnotherTry(const BenchResult& result) {
    switch (result.outcome) {
        case BenchOutcome::Failed:
        case BenchOutcome::Gone:
        case BenchOutcome::Stopped:
        case BenchOutcome::Swapped:
            return true;
        case BenchOutcome::Updated:
        case BenchOutcome::NotVerified:
        case BenchOutcome::Refused:
            return false;
    }
    return false;
}

bool worthAnotherTry(const std::vector<RecordSummary>& newestFirst, const DeviceInfo& device) {
    // As the records write it.
    const std::string serial = deviceBoxTexts(device).serialNumber;
    // Newest first: the first record for this serial that tells whether the image went whole
    // decides; with none, no retry.
    for (const RecordSummary& record : newestFirst) {
        if (record.serial != serial) {
            continue;
        }
        // A record of the device left out, refused or declined says nothing of its firmware.
        if (const std::optional<bool> whole = imageSentWhole(record)) {
            return !*whole;
        }
    }
    return false;
}

RoundSummary summarize(const std::vector<std::optional<BenchResult>>& results) {
    RoundSummary summary;
    bool stopped = false;
    for (const auto& result : results) {
        if (!result) {
            continue;
        }
        ++summary.taken;
        switch (result->outcome) {
            case BenchOutcome::Updated:
                ++summary.updated;
                break;
            case BenchOutcome::NotVerified:
                ++summary.notVerified;
                break;
            case BenchOutcome::Refused:
                ++summary.refused;
                break;
            case BenchOutcome::Stopped:
                stopped = true;
                break;
            // Failed, Gone and Swapped count as not sent only when their transfer says NotSent.
            default:
                summary.notSent += nothingSent(*result) ? 1 : 0;
                break;
        }
    }
    const std::size_t updated = summary.updated + summary.notVerified;
    if (stopped) {
        summary.end = RoundEnd::Stopped;
    } else if (summary.updated == summary.taken) {
        summary.end = RoundEnd::Updated;
    } else if (updated == summary.taken) {
        summary.end = RoundEnd::NotVerified;
    } else if (updated > 0) {
        summary.end = RoundEnd::SomeUpdated;
    } else if (summary.refused == summary.taken) {
        summary.end = RoundEnd::Refused;
    } else {
        // Example: 3 taken, 1 refused and 2 gone before sending give NotSent; one failed transfer
        // among them gives Failed.
        summary.end = summary.refused + summary.notSent == summary.taken ? RoundEnd::NotSent
                                                                         : RoundEnd::Failed;
    }
    return summary;
}

}  // namespace zelmark
