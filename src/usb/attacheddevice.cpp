#include "attacheddevice.h"

#include <algorithm>

namespace zelmark {

bool usbSerialTellsApart(const std::string& usbSerial, const std::vector<std::string>& attached) {
    return !usbSerial.empty() && std::count(attached.begin(), attached.end(), usbSerial) == 1;
}

std::string followingKey(const AttachedDevice& device,
                         const std::vector<AttachedDevice>& attached) {
    std::vector<std::string> serials;
    for (const AttachedDevice& each : attached) {
        serials.push_back(each.usbSerial);
    }
    if (usbSerialTellsApart(device.usbSerial, serials)) {
        return "usb " + device.usbSerial;
    }
    return "at " + device.where;
}

std::vector<AttachedDevice> devicesOn(const NumberedDevices& from) {
    std::vector<AttachedDevice> devices;
    std::uint32_t count = 0;
    if (from.library->SI_GetNumDevices(&count) != SiSuccess) {
        return devices;
    }
    for (std::uint32_t number = 0; number < count; ++number) {
        char serial[SiMaxDeviceStringLength] = {};
        if (from.library->SI_GetProductString(number, serial, SiReturnSerialNumber) != SiSuccess) {
            serial[0] = '\0';
        }
        Clock* clock = from.clockOf(number);
        if (!clock) {
            continue;  // gone since it was counted
        }
        devices.push_back({.usb = from.library,
                           .chosen = ChosenDevice{number, serial},
                           .clock = clock,
                           .ownClock = nullptr,
                           .where = from.whereOf(number, false),
                           .whereInEnglish = from.whereOf(number, true),
                           .usbSerial = serial,
                           .trace = nullptr});
    }
    return devices;
}

}  // namespace zelmark
