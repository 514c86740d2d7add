#pragma once

#include <cstdint>
#include <string>

#include "deviceinfo.h"

// Who a Zelmark is: its model and serial number from its information record, and its USB
// bridge's serial number where the bridge reports one. The bridge is inside the Zelmark, so the
// two go together for the life of the device.
namespace zelmark {

struct DeviceIdentity {
    std::uint16_t model = 0;
    std::uint16_t serial = 0;
    std::string usbSerial;  // empty: none known

    static DeviceIdentity of(const DeviceInfo& info, std::string usbSerial) {
        return {info.model, info.serial, std::move(usbSerial)};
    }
};

// Whether two identities are of one and the same device: the same model and serial number, and
// the same bridge where both are known. A device put in another's place is never the same.
inline bool sameDevice(const DeviceIdentity& a, const DeviceIdentity& b) {
    return a.model == b.model && a.serial == b.serial &&
           (a.usbSerial.empty() || b.usbSerial.empty() || a.usbSerial == b.usbSerial);
}

}  // namespace zelmark
