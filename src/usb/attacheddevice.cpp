/*
 * Builds attached-device records and the key each one is followed by: a device is known by its
 * bridge's USB serial number only when no other attached bridge carries it, and by its place
 * otherwise. devicesOn counts the library's devices, then for each number reads the serial and
 * asks for its clock and places, so every record shares the one library and picks out its device
 * through the chosen number and serial.
 */
#include "attacheddevice.h"

#include <algorithm>

namespace zelmark {

AttachedDevice attachedDevice(std::shared_ptr<UsbXpress> usb, std::optional<ChosenDevice> chosen,
                              Clock& clock, std::string where, std::string whereInEnglish,
                              std::string usbSerial) {
    return {.usb = std::move(usb),
            .chosen = std::move(chosen),
            .clock = &clock,
            .ownClock = nullptr,
            .where = std::move(where),
            .whereInEnglish = std::move(whereInEnglish),
            .usbSerial = std::move(usbSerial),
            .trace = nullptr};
}

bool usbSerialTellsApart(const std::string& usbSerial, const std::vector<std::string>& attached) {
    // An empty serial never tells a device apart, and the count must be exactly one, the device's
    // own entry: two bridges with the same serial give 2 and both fall back to their places.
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
        devices.push_back(attachedDevice(from.library, ChosenDevice{number, serial}, *clock,
                                         from.whereOf(number, false), from.whereOf(number, true),
                                         serial));
    }
    return devices;
}

}  // namespace zelmark
