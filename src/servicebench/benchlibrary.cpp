/*
 * Turns every device the library counts into a bench device, in the library's numbering, all
 * sharing that library as backend and each chosen by its number and USB serial number. A failed
 * count gives no devices.
 */
#include "benchlibrary.h"

namespace zelmark {

std::vector<BenchDevice> benchDevicesOn(const LibraryDevices& from) {
    std::vector<BenchDevice> devices;
    std::uint32_t count = 0;
    if (from.library->SI_GetNumDevices(&count) != SiSuccess) {
        return devices;
    }
    for (std::uint32_t number = 0; number < count; ++number) {
        char serial[SiMaxDeviceStringLength] = {};
        if (from.library->SI_GetProductString(number, serial, SiReturnSerialNumber) != SiSuccess) {
            serial[0] = '\0';
        }
        // A device without a clock is skipped, so positions can differ from numbers: counting 3
        // with number 1 gone returns numbers 0 and 2 at positions 0 and 1.
        Clock* clock = from.clockOf(number);
        if (!clock) {
            continue;  // gone since it was counted
        }
        devices.push_back({.where = from.whereOf(number, false),
                           .whereInEnglish = from.whereOf(number, true),
                           .usbSerial = serial,
                           .backend = from.library,
                           .chosen = ChosenDevice{number, serial},
                           .clock = clock,
                           .trace = nullptr});
    }
    return devices;
}

}  // namespace zelmark
