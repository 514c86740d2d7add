#pragma once

// Faults the tests plant in a campaign run, each to show that a rule catches what it is there
// for: a program fault no schedule can bring about. The campaign itself never plants one.
namespace zelmark::campaign {

struct PlantedFaults {
    // The window core stacked straight over the bus, without the device choice: as the Windows
    // window once was, it opens device 0 whatever else is attached.
    bool withoutDeviceChoice = false;
};

}  // namespace zelmark::campaign
