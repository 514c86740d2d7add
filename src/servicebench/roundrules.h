#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "benchevent.h"
#include "devicereading.h"
#include "updaterecord.h"

// A round's rules, the same for every program that runs one (zelmark-flash, the bench window):
// which of the devices read the round updates, and how the round ended. (What stops a round
// before anything is sent is benchProblems, benchchecks.h.) The programs only word them.
namespace zelmark {

// Whether the round updates a device read: it answered, and the image fits it.
bool takenForUpdate(const DeviceReading& reading);

// Nothing was sent to the device: the one checked went away before its transfer, or another
// answered in its place.
bool nothingSent(const BenchResult& result);

// Whether a device whose road ended so is worth another try when it comes back: the image did not
// go to it whole (its transfer failed, it went away, the round was stopped, or another device
// answered in its place). A refused device is not, nor one the image went to.
bool worthAnotherTry(const BenchResult& result);

// The same by the update records (newest first), for a device not seen in this program's rounds:
// whether the last update that was sent to the device with this serial number did not send the
// whole image. A device never sent to is not.
bool worthAnotherTry(const std::vector<RecordSummary>& newestFirst, const DeviceInfo& device);

// How a round ended, from the best to the worst of what the devices taken came to.
enum class RoundEnd {
    Updated,      // every device taken was updated (or none was taken)
    NotVerified,  // every one was updated, but some did not report the new version
    SomeUpdated,  // some were updated, others not
    Refused,      // every one was refused
    NotSent,      // none was updated, and nothing was sent to any (refused, gone, or swapped)
    Failed,       // none was updated, and a transfer failed
    Stopped,      // the user stopped the round
};

struct RoundSummary {
    std::size_t taken = 0;  // the devices with a result
    std::size_t updated = 0;
    std::size_t notVerified = 0;
    std::size_t refused = 0;
    std::size_t notSent = 0;  // of the others: nothing was sent to them
    RoundEnd end = RoundEnd::Updated;
};

// The summary of a round's results; a device without a result was not taken.
RoundSummary summarize(const std::vector<std::optional<BenchResult>>& results);

}  // namespace zelmark
