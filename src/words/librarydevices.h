#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "attacheddevice.h"
#include "textcatalogue.h"
#include "usbheader.h"

// The Zelmarks the vendor's USB library lists (Windows), as zelmark-flash and the bench window
// take them: each by its number in the library, followed by its bridge's USB serial number (the
// library numbers the devices afresh when one of them is pulled out), and named by that number.
namespace zelmark {

inline constexpr Texts LibraryDeviceName{.danish = "SiUSBXp.dll enhed %1",
                                         .english = "SiUSBXp.dll device %1"};

// "SiUSBXp.dll device N" in the language.
std::string libraryDeviceName(std::uint32_t index, std::uint8_t language);

// Every device the library lists now, on the clock given; none when it cannot count them.
std::vector<AttachedDevice> libraryDevices(const std::shared_ptr<UsbXpress>& library, Clock& clock,
                                           std::uint8_t language);

// The one attached or, with a number, the library's device of that number. Which of several
// attached devices may be opened is the device choice's to decide, above the library.
AttachedDevice libraryDevice(const std::shared_ptr<UsbXpress>& library, Clock& clock,
                             std::optional<std::uint32_t> number, std::uint8_t language);

}  // namespace zelmark
