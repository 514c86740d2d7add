#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "textcatalogue.h"
#include "usbheader.h"

// The Zelmarks the vendor's USB library lists (Windows), as zelmark-flash's bench and the bench
// window take them: each by its number in the library, followed by its bridge's USB serial number
// (the library numbers the devices afresh when one of them is pulled out), and named by that
// number.
namespace zelmark {

inline constexpr Texts LibraryDeviceName{.danish = "SiUSBXp.dll enhed %1",
                                         .english = "SiUSBXp.dll device %1"};

struct LibraryDevice {
    std::uint32_t index = 0;
    std::string usbSerial;  // empty when the bridge reports none
    std::string where;      // "SiUSBXp.dll device 2", in the language asked for
    std::string whereInEnglish;
};

// "SiUSBXp.dll device N" in the language.
std::string libraryDeviceName(std::uint32_t index, std::uint8_t language);

// Every device the library lists now; none when it cannot count them.
std::vector<LibraryDevice> libraryDevices(UsbXpress& library, std::uint8_t language);

}  // namespace zelmark
