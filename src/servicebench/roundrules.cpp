#include "roundrules.h"

namespace zelmark {

bool takenForUpdate(const DeviceReading& reading) {
    return reading.read() && reading.verdict == Verdict::Ready;
}

bool nothingSent(const BenchResult& result) {
    return result.transfer && result.transfer->outcome == TransferOutcome::NotSent;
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
        summary.end = summary.refused + summary.notSent == summary.taken ? RoundEnd::NotSent
                                                                         : RoundEnd::Failed;
    }
    return summary;
}

}  // namespace zelmark
