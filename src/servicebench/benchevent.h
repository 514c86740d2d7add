#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "checkeddevice.h"
#include "devicelink.h"
#include "devicereading.h"
#include "versioncheck.h"

// What the bench's threads tell the program that shows them: one message per event, holding a
// copy of what it says. The program keeps its own picture of the bench from them; no state is
// shared between the threads and the program.
namespace zelmark {

// How one device's road ended.
enum class BenchOutcome {
    Updated,      // every frame acknowledged (and, when asked, its new version reported)
    Refused,      // the image does not fit it: not one block frame was sent
    Failed,       // the transfer was given up: transfer says at which block and why
    Gone,         // the device went away (before or during its transfer)
    Swapped,      // another device answered in its place before the transfer: nothing was sent
    Stopped,      // the user stopped the bench
    NotVerified,  // the transfer completed, but the device does not report the new version
};

// One device's road, from its update's start to its end.
struct BenchResult {
    BenchOutcome outcome = BenchOutcome::Stopped;
    DeviceReading reading;  // what the device answered when it was checked
    std::optional<TransferResult> transfer;
    // Nothing sent: what answered in the checked device's place (another device, or nothing),
    // and what was read there.
    Answerer answered = Answerer::Same;
    std::optional<DeviceReading> inItsPlace;
    std::optional<VersionCheck> check;
    double seconds = 0;          // from the update's start to its end, on the device's clock
    double transferSeconds = 0;  // the transfer alone, from the update command to its end
};

struct BenchEvent {
    enum class Kind {
        Read,                 // a device's information query ended: reading
        StillReading,         // a device has not answered its query for a second
        TransferStarted,      // a device's transfer starts: the device checked, held since
        Progress,             // a frame was acknowledged: progress
        TransferEnded,        // the transfer is over (a version check may follow): result
        WaitingForReconnect,  // the transfer completed; the device is to be unplugged and
                              // connected again for the version check
        OtherConnected,       // the version check found another Zelmark instead: reading
        Finished,             // a device's road ended, its record written: result
        StageEnded,           // every device of the stage has finished (no device)
    };
    Kind kind = Kind::StageEnded;
    std::size_t device = 0;
    std::uint64_t atUs = 0;  // when it happened, on the device's clock
    DeviceReading reading;
    TransferProgress progress;
    BenchResult result;
};

}  // namespace zelmark
