#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "clock.h"
#include "devicechoice.h"
#include "usbheader.h"

// A Zelmark as every program finds it attached, whichever backend found it: the backend it is
// reached through (which may serve other devices as well: the vendor's library, a virtual hub)
// with the choice that picks it out there, its clock, and where it is, in the user's words and in
// English for the records. Each backend lists its devices with one function: attachedZelmarks
// (serial ports, serialports.h) and devicesOn (a library that numbers the devices it finds: the
// vendor's, or a virtual hub).
namespace zelmark {

struct AttachedDevice {
    std::shared_ptr<UsbXpress> usb;      // shared: a test may look at the device afterwards
    std::optional<ChosenDevice> chosen;  // none: the backend's one device
    Clock* clock = nullptr;
    std::shared_ptr<Clock> ownClock;  // a clock the device brings along (virtual time)
    std::string where;                // "/dev/ttyUSB0", "SiUSBXp.dll device 2"
    std::string whereInEnglish;       // the same in the update records; empty: where itself
    std::string usbSerial;            // the USB bridge's serial number; empty when it has none
    std::ostream* trace = nullptr;    // every byte on its wire, when asked for
};

// A device on its backend's clock, with no clock of its own and no trace.
AttachedDevice attachedDevice(std::shared_ptr<UsbXpress> usb, std::optional<ChosenDevice> chosen,
                              Clock& clock, std::string where, std::string whereInEnglish,
                              std::string usbSerial = {});

// Whether a bridge's USB serial number tells its device apart among those attached: it has one,
// and no other attached bridge carries it.
bool usbSerialTellsApart(const std::string& usbSerial, const std::vector<std::string>& attached);

// How a device is followed among those attached: by its bridge's USB serial number where that
// tells it apart (as the device choice follows it), otherwise by where it is.
std::string followingKey(const AttachedDevice& device, const std::vector<AttachedDevice>& attached);

// A library that numbers the devices it finds afresh each time it counts them, so that each
// device is followed by its bridge's USB serial number.
struct NumberedDevices {
    std::shared_ptr<UsbXpress> library;
    // The clock of the device the library numbers so now; nullptr: gone since it was counted.
    std::function<Clock*(std::uint32_t number)> clockOf;
    // Where the device is, in the user's language or in English for the records.
    std::function<std::string(std::uint32_t number, bool inEnglish)> whereOf;
};

// Every device the library lists now, in its order; none when it cannot count them.
std::vector<AttachedDevice> devicesOn(const NumberedDevices& from);

}  // namespace zelmark
