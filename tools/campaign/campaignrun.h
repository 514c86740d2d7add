#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "faultschedule.h"
#include "outcome.h"
#include "plantedfaults.h"

// One run of the fault campaign: the window core's whole road on the virtual clock (the window
// shown, Start, Next step, the information query and its verdict, UPDATE and the transfer), with
// an owner who presses what the window offers and plugs the cable in when asked, against the
// device and the faults one seed draws. The window core reaches the bus through the stack every
// program builds; on the bus beside the schedule's device waits a second Zelmark, plugged in when
// the schedule says so, and a third is put in the device's place when the schedule exchanges it.
// The run is judged by what the window shows, and checked against the program's promises.
namespace zelmark::campaign {

// The promises. A run breaks a rule when:
enum Rule : unsigned {
    FalseSuccess = 1,    // success is shown although the flash does not hold the image
    WrongDevice = 2,     // a device to refuse got a block frame or was not refused, or a fitting
                         // device was refused, or refused for the wrong reason; or a device put
                         // in the place of the one that was read got the update command or a
                         // block frame before it was read itself
    Hang = 4,            // the owner was held more than HangLimitUs after the device's last byte
                         // (or the press that started the wait) without an answer, or never got one
    RetryOverrun = 8,    // one frame was written more often in a row than the attempt bound
    GuessedDevice = 16,  // a device was opened while two Zelmarks were attached and none was
                         // chosen; or the second Zelmark got any byte of a block frame before it
                         // was read itself. The one that was read alone and held open since may
                         // get its image beside it.
    MissedUpdate = 32,   // a fitting device alone on the bus, meeting no fault at all, was not
                         // shown updated
};
inline constexpr std::uint64_t HangLimitUs = 15'000'000;
std::string ruleNames(unsigned rules);

struct RunReport {
    std::uint32_t seed = 0;
    Outcome outcome = Outcome::Other;
    unsigned broken = 0;          // Rule bits
    bool mustEndUpdated = false;  // the run was held to MissedUpdate
    std::uint64_t longestHoldUs = 0;
    unsigned blockFrames = 0;
    std::uint64_t virtualUs = 0;  // how long the road took on the virtual clock
    std::string shown;            // the explanation text the window was left showing
    std::string button;           // and the big button's caption
};

// Runs one schedule. scratchFile is where the window keeps the information reply; every byte
// the window core writes and reads goes to trace, when given, as zelmark-flash --trace writes
// it. The tests plant faults; the campaign never does.
RunReport runOne(const FaultSchedule& schedule, const std::string& scratchFile,
                 std::ostream* trace = nullptr, const PlantedFaults& planted = {});

}  // namespace zelmark::campaign
