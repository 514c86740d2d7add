#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "clock.h"
#include "devicechoice.h"
#include "recordfolder.h"
#include "tracingusb.h"
#include "updaterecorder.h"
#include "usbheader.h"

// What every program puts between its device backend and the protocol, in one place, bottom up:
//   1. the device choice: which attached Zelmark is meant; with several attached and none
//      chosen, none is opened (devicechoice.h);
//   2. a wire trace written to a stream as the bytes go, when asked for (zelmark-flash --trace);
//   3. the update record of each exchange, kept in memory and written when the exchange is over,
//      when the program keeps records.
// The backend stays the caller's; the program's protocol (its DeviceLink) talks to usb().
namespace zelmark {

class DeviceStack {
public:
    struct Layers {
        std::optional<ChosenDevice> chosen;   // none: the one attached, never one of several
        std::ostream* trace = nullptr;        // none: no trace
        std::optional<RecordFolder> records;  // none: no records
        std::string program;                  // the records' program: "zelmark-updater"
    };

    DeviceStack(UsbXpress& backend, Clock& clock, Layers layers);
    DeviceStack(const DeviceStack&) = delete;
    DeviceStack& operator=(const DeviceStack&) = delete;

    // The top of the stack.
    UsbXpress& usb() { return *top_; }
    // The records' keeper, or null when the program keeps none.
    UpdateRecorder* recorder() { return recorder_.get(); }

private:
    DeviceChoice choice_;
    std::unique_ptr<TracingUsb> trace_;
    std::unique_ptr<UpdateRecorder> recorder_;
    UsbXpress* top_;
};

}  // namespace zelmark
