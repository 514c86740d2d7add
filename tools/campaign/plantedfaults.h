#pragma once

#include <cstdint>
#include <map>

#include "clock.h"
#include "forwardingusb.h"
#include "replyledger.h"

// Faults the tests plant in a campaign run, each to show that a rule catches what it is there
// for: a program fault no schedule can bring about. The campaign itself never plants one.
namespace zelmark::campaign {

struct PlantedFaults {
    // The window core stacked straight over the bus, without the device choice: as the Windows
    // window once was, it opens device 0 whatever else is attached.
    bool withoutDeviceChoice = false;
    // The library's close keeps the window this long (0: it returns at once).
    std::uint64_t closeTakesUs = 0;
    // The library writes the first block frame this many times in a row (0 or 1: once).
    unsigned firstBlockWrittenTimes = 0;
    // The library reports the vector block written but sends none of it.
    bool vectorBlockSwallowed = false;
    // A handle outlives its device: when its cable is pulled, it leads on to whichever device
    // then has the number it was opened with. A program that opens the device anew for each
    // exchange, as the window once did, meets the same: the device it reaches is whichever one
    // is plugged in, read or not.
    bool handleFollowsNumber = false;
    // The rules the program's ledger of owed replies keeps: one turned off is the program's
    // fault, not the library's.
    LedgerRules ledger{};

    // Whether a planted library goes under the program's stack.
    bool inLibrary() const {
        return closeTakesUs != 0 || firstBlockWrittenTimes > 1 || vectorBlockSwallowed ||
               handleFollowsNumber;
    }
};

// A device library with the planted faults, over the line.
class PlantedLibrary final : public ForwardingUsb {
public:
    PlantedLibrary(UsbXpress& line, Clock& clock, const PlantedFaults& planted)
        : ForwardingUsb(line), clock_(clock), planted_(planted) {}

    SiStatus SI_Open(std::uint32_t deviceNum, SiHandle* handle) override;
    SiStatus SI_Close(SiHandle handle) override;
    SiStatus SI_SetBaudRate(SiHandle handle, std::uint32_t baudRate) override;
    SiStatus SI_Write(SiHandle handle, const void* buffer, std::uint32_t bytesToWrite,
                      std::uint32_t* bytesWritten) override;
    SiStatus SI_CheckRXQueue(SiHandle handle, std::uint32_t* numBytesInQueue,
                             std::uint32_t* queueStatus) override;
    SiStatus SI_Read(SiHandle handle, void* buffer, std::uint32_t bytesToRead,
                     std::uint32_t* bytesReturned) override;
    SiStatus waitForReceive(SiHandle handle, std::uint32_t timeoutMs) override;
    SiStatus setDeviceTimeouts(SiHandle handle, std::uint32_t readTimeoutMs,
                               std::uint32_t writeTimeoutMs) override;

private:
    struct Followed {
        std::uint32_t deviceNum;
        SiHandle inner;
    };
    // The handle underneath that the program's handle leads to now: with handleFollowsNumber,
    // when the device it led to is gone, one opened on its number, if a device has that number.
    SiHandle current(SiHandle handle);
    // Runs call on the handle underneath, and once more on the device that now has the number
    // when the handle's device went away.
    template <typename Call>
    SiStatus onHandle(SiHandle handle, Call call);

    Clock& clock_;
    PlantedFaults planted_;
    bool firstBlockWritten_ = false;
    std::map<SiHandle, Followed> followed_;
};

}  // namespace zelmark::campaign
