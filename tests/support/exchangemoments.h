#pragma once

#include <ostream>
#include <string>
#include <vector>

// The moments at which a Zelmark is exchanged for another on Windows, between its check and its
// first block frame, as the stand-in library sets them (exchangeBefore=, standinconfig.h): just
// before each call of the library that the programs' road makes there, in the order they make
// them. Calls on a handle and opens count for the device alone; SI_GetNumDevices and
// SI_SetTimeouts name no device and count for every device, so on a bench, whose devices are
// read and updated on threads of their own, their counts depend on how the threads meet, and
// those moments are left to the programs that have one device.
//
// The road of each program, from the check's command (the first write) to the first block frame
// (the third write): the check waits for the reply and reads it; the window's presence monitor
// looks at the bus at each tick; UPDATE (the window) or the tool's transfer sets the baud rate
// on the handle held since the check (its second SI_SetBaudRate), the library is given the
// transfer's time-outs before the update command is written (the second write), and the queue is
// looked at before the first block frame.
namespace exchange {

struct Moment {
    const char* name;
    const char* setting;  // the value of exchangeBefore=
    bool window;          // on the road of the window
    bool oneDevice;       // of zelmark-flash update on one device
    bool bench;           // of zelmark-flash update --all, for one device of the bench
    bool duringCheck;     // before the check has read its reply
    // The window finds B by its presence monitor's ticks, without a press: A left and B arrived.
    // Otherwise the exchange comes after UPDATE was pressed, and UPDATE finds B in A's place.
    bool byTicks;
    friend void PrintTo(const Moment& moment, std::ostream* out) { *out << moment.name; }
};

inline constexpr Moment Moments[] = {
    {"CheckWaitsForTheReply", "SI_CheckRXQueue:1,after=SI_Write:1", true, true, true, true, true},
    {"CheckReadsTheReply", "SI_Read:1,after=SI_Write:1", true, true, true, true, true},
    // The window only: the presence monitor's look at its next tick, the cable exchanged between
    // two ticks (or, when a tick comes while the reply is read, during the check).
    {"BetweenTwoTicks", "SI_GetNumDevices:1,after=SI_Write:1", true, false, false, false, true},
    // The first call of the transfer: in the window the cable was exchanged after the last tick,
    // before UPDATE reached the device, within one tick.
    {"TransferSetsTheBaudRate", "SI_SetBaudRate:2", true, true, true, false, false},
    {"TransferTimeoutsPutInForce", "SI_SetTimeouts:1,after=SI_Write:1", true, true, false, false,
     false},
    {"UpdateCommand", "SI_Write:2", true, true, true, false, false},
    {"QueueBeforeTheFirstBlock", "SI_CheckRXQueue:1,after=SI_Write:2", true, true, true, false,
     false},
};

// The moments on the road of a program (or of either of two).
inline std::vector<Moment> momentsOf(bool Moment::*road, bool Moment::*orRoad = nullptr) {
    std::vector<Moment> on;
    for (const Moment& moment : Moments) {
        if (moment.*road || (orRoad && moment.*orRoad)) {
            on.push_back(moment);
        }
    }
    return on;
}

// What is put in the checked device's place (exchangeWith=): another model, or one that fits
// with another serial number; the stand-in gives it serial 4660 + devices + K.
struct Other {
    const char* name;
    const char* preset;
    bool fits;
    friend void PrintTo(const Other& other, std::ostream* out) { *out << other.name; }
};

inline constexpr Other Others[] = {{"OtherModel", "other-model", false},
                                   {"FittingOtherSerial", "fit", true}};

// The exchange's settings for the stand-in, for device K of a bench ("@K:") or for the lone
// device; options are added to what is put in its place (",usbSerial=0001").
inline std::string settings(const Moment& moment, const Other& other, const char* device = "",
                            const char* options = "") {
    return std::string(device) + "exchangeBefore=" + moment.setting + ";" + device +
           "exchangeWith=" + other.preset + options + ";";
}

// Whether a device's wire log shows it got the update command or a block frame.
inline bool gotUpdateOrBlock(const std::string& log) {
    return log.find("command 23") != std::string::npos || log.find(" block ") != std::string::npos;
}

}  // namespace exchange
