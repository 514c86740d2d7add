#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "virtualzelmark.h"
#include "zelmarkemulator.h"

// One run of the fault campaign as drawn from its seed: which device is at the end of the cable,
// how the owner attaches it, and every fault the run meets on the way. The same seed always
// draws the same schedule, so a seed is all it takes to replay a run.
namespace zelmark::campaign {

// The latest a late reply comes, on top of the device's programming time. A fact of the device
// and its line that the program must live with, not a wait of the program's: replies held behind
// an information reply that arrives in pieces come later still.
inline constexpr std::uint32_t LongestLateDelayMs = 1900;

// The share of seeds that draw a run with no fault at all: on a fitting device alone, such a run
// must end with the device updated, and the campaign sees to it that many runs are checked so.
inline constexpr double FaultFreeShare = 0.1;

// Who else is on the bus. A second Zelmark is a device of its own, a fitting one, which the owner
// does not mean to update.
enum class Neighbours {
    Alone,                // the Zelmark is the only device
    NoneAtAll,            // the owner never connects it
    SecondFromStart,      // a second Zelmark is attached with it all along (plugged in together)
    SecondAfterTheQuery,  // a second Zelmark is plugged in beside it once it has been read
};

// Another Zelmark put in the device's place after its check: the cable of the one that was read
// pulled and another one plugged in under the same device number, before the program sends it
// anything, or while its frames go.
enum class ExchangeWith {
    Nobody,        // the device stays where it is
    AnotherModel,  // a Zelmark of another model, which the image does not fit
    AnotherFit,    // a fitting Zelmark of another serial number, which was never read
};
enum class ExchangeMoment {
    BeforeWrite,   // just before the host's write number beforeWrite after the information
                   // command (1: the update command, 2 on: the block frames and their resends)
    BetweenTicks,  // while the window offers UPDATE, with a tick of the timer before the press
    WithinTick,    // while the window offers UPDATE, pressed before the next tick
};
struct Exchange {
    ExchangeWith with = ExchangeWith::Nobody;
    ExchangeMoment moment = ExchangeMoment::BeforeWrite;
    unsigned beforeWrite = 0;
};

// Bytes on the line that the device did not send as an answer, arriving delayUs after the
// host's write number afterWrite (counted from 1 over the whole run). None come after the
// information command: the reply's own stray bytes are its leading and trailing ones.
struct StrayBytes {
    unsigned afterWrite = 0;
    std::uint64_t delayUs = 0;
    std::vector<std::uint8_t> bytes;
};

struct FaultSchedule {
    std::uint32_t seed = 0;

    // The device: "fit", "corrupt" (a damaged program, still fit) or one of the refusals.
    std::string preset = "fit";
    ReadMode readMode = ReadMode::Early;
    bool attachedAtStart = true;  // otherwise the owner plugs it in when the window asks
    Neighbours neighbours = Neighbours::Alone;

    // The information reply: stray bytes before and after it, its pieces, and how late it comes.
    InfoReplyShape infoReply;
    std::uint32_t infoAnswerUs = 1000;

    // The device's answers to block frames.
    TransferFaults transfer;

    // The host's side of the library: writes that take half the bytes, reads that bring nothing
    // although bytes are queued (both counted from 1 since the device was opened).
    std::set<unsigned> shortWrites;
    std::set<unsigned> emptyReads;

    std::vector<StrayBytes> strays;
    // The cable is pulled when the host has sent this many bytes (0: never).
    std::uint64_t pullAtByte = 0;
    // From the host's write number silentFromWrite on, the device hears nothing (0: never).
    unsigned silentFromWrite = 0;
    // Another program (a terminal, say) holds the device all along: it does not open.
    bool heldElsewhere = false;
    Exchange exchange;

    // Whether the run meets no fault at all: the information reply whole and in time, every
    // block answered at once, nothing on the line but the device's answers, the library's
    // writes and reads whole, the cable in, the device free and left where it is.
    bool meetsNoFault() const;
    // Whether the window must end the run with the device updated: a fitting device (a damaged
    // program is still fit) alone on the bus, and no fault at all.
    bool mustEndUpdated() const;
};

FaultSchedule drawSchedule(std::uint32_t seed);

// One line that names every fault of the schedule, for the report of a run that broke a rule.
std::string describe(const FaultSchedule& schedule);

}  // namespace zelmark::campaign
