#pragma once

#include <memory>
#include <ostream>

#include "clock.h"
#include "devicestack.h"
#include "plantedfaults.h"
#include "tracingusb.h"
#include "usbheader.h"

// What lies between the window core of a campaign run and the line: the stack every program
// builds over its backend (DeviceStack: no device chosen, the trace when the run is traced, no
// records), over a library with planted faults when a test plants some.
namespace zelmark::campaign {

class WindowStack {
public:
    WindowStack(UsbXpress& line, Clock& clock, std::ostream* trace, const PlantedFaults& planted);
    WindowStack(const WindowStack&) = delete;
    WindowStack& operator=(const WindowStack&) = delete;

    // What the window core talks to.
    UsbXpress& usb() { return *top_; }

private:
    std::unique_ptr<PlantedLibrary> library_;
    std::unique_ptr<DeviceStack> programs_;
    std::unique_ptr<TracingUsb> bareTrace_;  // the trace of a window without the device choice
    UsbXpress* top_;
};

}  // namespace zelmark::campaign
