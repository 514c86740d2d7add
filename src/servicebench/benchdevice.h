#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "clock.h"
#include "devicechoice.h"
#include "usbheader.h"

// One Zelmark of a service bench, as the program finds it: where it is, and the backend it is
// reached through with the choice that picks it out there. Several devices may share a backend
// (the vendor's library, a virtual bus), each over a handle of its own; a serial port serves one.
namespace zelmark {

struct BenchDevice {
    std::string where;           // "/dev/ttyUSB0", "SiUSBXp.dll device 2"
    std::string whereInEnglish;  // the same in the update records, which are in English
    std::string usbSerial;       // the USB bridge's serial number; empty when it reports none
    std::shared_ptr<UsbXpress> backend;
    std::optional<ChosenDevice> chosen;  // none: the backend's one device
    Clock* clock = nullptr;
    std::ostream* trace = nullptr;  // every byte on its wire, when asked for
};

}  // namespace zelmark
