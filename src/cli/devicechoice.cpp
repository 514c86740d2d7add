/*
 * Puts one backend device at protocol index 0. Counting, the product string and opening are
 * remapped here, while every other call is forwarded unchanged. Without an index, the count is
 * passed on as it is and opening refuses when several devices are attached.
 */
#include "devicechoice.h"

namespace zelmark {

std::uint32_t DeviceChoice::attachedCount() {
    std::uint32_t count = 0;
    // A failed backend count is taken as zero devices.
    if (backend_->SI_GetNumDevices(&count) != SiSuccess) {
        return 0;
    }
    return count;
}

SiStatus DeviceChoice::SI_GetNumDevices(std::uint32_t* numDevices) {
    const std::uint32_t count = attachedCount();
    // Index 2 needs at least 3 backend devices; without an index, any device counts. An attached
    // chosen device is counted as exactly 1.
    const bool attached = count > index_.value_or(0);
    if (numDevices) {
        *numDevices = index_ ? (attached ? 1 : 0) : count;
    }
    return attached ? SiSuccess : SiDeviceNotFound;
}

SiStatus DeviceChoice::SI_GetProductString(std::uint32_t deviceNum, char* buffer,
                                           std::uint32_t options) {
    if (deviceNum != 0) {
        return SiDeviceNotFound;
    }
    return backend_->SI_GetProductString(index_.value_or(0), buffer, options);
}

SiStatus DeviceChoice::SI_Open(std::uint32_t deviceNum, SiHandle* handle) {
    if (deviceNum != 0) {
        return SiDeviceNotFound;
    }
    // Without a choice, a single device opens as the backend's device 0.
    if (!index_ && attachedCount() > 1) {
        return SiSeveralDevices;
    }
    return backend_->SI_Open(index_.value_or(0), handle);
}

}  // namespace zelmark
