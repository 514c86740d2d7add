#pragma once

#include <cstdint>

#include "clock.h"
#include "forwardingusb.h"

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

    // Whether a planted library goes under the program's stack.
    bool inLibrary() const {
        return closeTakesUs != 0 || firstBlockWrittenTimes > 1 || vectorBlockSwallowed;
    }
};

// A device library with the planted faults, over the line.
class PlantedLibrary final : public ForwardingUsb {
public:
    PlantedLibrary(UsbXpress& line, Clock& clock, const PlantedFaults& planted)
        : ForwardingUsb(line), clock_(clock), planted_(planted) {}

    SiStatus SI_Close(SiHandle handle) override;
    SiStatus SI_Write(SiHandle handle, const void* buffer, std::uint32_t bytesToWrite,
                      std::uint32_t* bytesWritten) override;

private:
    Clock& clock_;
    PlantedFaults planted_;
    bool firstBlockWritten_ = false;
};

}  // namespace zelmark::campaign
