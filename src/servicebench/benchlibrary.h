#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "benchdevice.h"

// The Zelmarks a library finds (the vendor's, or a virtual bus), in its order, each to be opened
// on its own and followed by its bridge's USB serial number, since the library numbers them afresh
// when one is pulled out.
namespace zelmark {

struct LibraryDevices {
    std::shared_ptr<UsbXpress> library;
    // The clock of the device the library numbers so now.
    std::function<Clock*(std::uint32_t number)> clockOf;
    // Where the device is, in the user's language and in English for the records.
    std::function<std::string(std::uint32_t number, bool inEnglish)> whereOf;
};

std::vector<BenchDevice> benchDevicesOn(const LibraryDevices& from);

}  // namespace zelmark
