#pragma once

#include <cstddef>
#include <optional>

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

// One device's road, from the reading before its transfer to its end.
struct BenchResult {
    BenchOutcome outcome = BenchOutcome::Stopped;
    DeviceReading reading;  // the reading just before the transfer
    std::optional<TransferResult> transfer;
    std::optional<VersionCheck> check;
    double seconds = 0;  // from that reading to the end, on the device's clock
};

struct BenchEvent {
    enum class Kind {
        Read,                 // a device's information query ended: reading
        Rechecking,           // a device's turn has come: it is read again before its transfer
        TransferStarted,      // a device was read again, is the one checked, and gets the image
        Progress,             // a frame was acknowledged: progress
        WaitingForReconnect,  // the transfer completed; the device is to be unplugged and
                              // connected again for the version check
        Finished,             // a device's road ended: result
        StageEnded,           // every device of the stage has finished (no device)
    };
    Kind kind = Kind::StageEnded;
    std::size_t device = 0;
    DeviceReading reading;
    TransferProgress progress;
    BenchResult result;
};

}  // namespace zelmark
