/*
 * Maps the protocol's device 0 onto one device of the wrapped backend and hides the rest. current
 * resolves the choice afresh on each call: no choice means backend number 0, a choice without a
 * serial means its stored number, and one with a serial means the single backend number whose
 * serial matches. Counting, naming and opening all go through current, so a chosen device that was
 * renumbered is still found.
 */
#include "devicechoice.h"

#include <vector>

namespace zelmark {

std::uint32_t DeviceChoice::attachedCount() {
    std::uint32_t count = 0;
    if (inner().SI_GetNumDevices(&count) != SiSuccess) {
        // A failed count is taken as no devices, so every lookup above this finds nothing.
        return 0;
    }
    return count;
}

std::optional<std::uint32_t> DeviceChoice::current(SiStatus* why) {
    const std::uint32_t count = attachedCount();
    if (why) {
        *why = SiDeviceNotFound;
    }
    if (!chosen_) {
        return count > 0 ? std::optional<std::uint32_t>(0) : std::nullopt;
    }
    if (chosen_->usbSerial.empty()) {
        // Without a serial the stored number is used as it is: with 3 attached, index 2 is found;
        // with 2 attached, it is not.
        return count > chosen_->index ? std::optional<std::uint32_t>(chosen_->index) : std::nullopt;
    }
    std::vector<std::uint32_t> carrying;
    for (std::uint32_t index = 0; index < count; ++index) {
        char serial[SiMaxDeviceStringLength] = {};
        if (inner().SI_GetProductString(index, serial, SiReturnSerialNumber) == SiSuccess &&
            chosen_->usbSerial == serial) {
            carrying.push_back(index);
        }
    }
    if (carrying.size() > 1) {
        // Two bridges with one serial number: taking either would be a guess.
        if (why) {
            *why = SiNotDistinct;
        }
        return std::nullopt;
    }
    return carrying.empty() ? std::nullopt : std::optional<std::uint32_t>(carrying.front());
}

SiStatus DeviceChoice::SI_GetNumDevices(std::uint32_t* numDevices) {
    if (!chosen_) {
        const std::uint32_t count = attachedCount();
        if (numDevices) {
            *numDevices = count;
        }
        return count > 0 ? SiSuccess : SiDeviceNotFound;
    }
    const bool attached = current().has_value();
    if (numDevices) {
        *numDevices = attached ? 1 : 0;
    }
    return attached ? SiSuccess : SiDeviceNotFound;
}

SiStatus DeviceChoice::SI_GetProductString(std::uint32_t deviceNum, char* buffer,
                                           std::uint32_t options) {
    // Only number 0 exists above this layer; any other number is reported as not found rather than
    // passed on.
    const std::optional<std::uint32_t> device = deviceNum == 0 ? current() : std::nullopt;
    if (!device) {
        return SiDeviceNotFound;
    }
    return inner().SI_GetProductString(*device, buffer, options);
}

SiStatus DeviceChoice::SI_Open(std::uint32_t deviceNum, SiHandle* handle) {
    if (deviceNum != 0) {
        return SiDeviceNotFound;
    }
    if (!chosen_ && attachedCount() > 1) {
        return SiSeveralDevices;  // never guess which one the user means
    }
    SiStatus why = SiDeviceNotFound;
    const std::optional<std::uint32_t> device = current(&why);
    if (!device) {
        return why;
    }
    return inner().SI_Open(*device, handle);
}

}  // namespace zelmark
