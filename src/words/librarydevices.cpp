#include "librarydevices.h"

#include "words.h"

namespace zelmark {

std::string libraryDeviceName(std::uint32_t index, std::uint8_t language) {
    return words::say(LibraryDeviceName, language).arg(index).str();
}

std::vector<LibraryDevice> libraryDevices(UsbXpress& library, std::uint8_t language) {
    std::vector<LibraryDevice> devices;
    std::uint32_t count = 0;
    if (library.SI_GetNumDevices(&count) != SiSuccess) {
        return devices;
    }
    for (std::uint32_t index = 0; index < count; ++index) {
        char serial[SiMaxDeviceStringLength] = {};
        if (library.SI_GetProductString(index, serial, SiReturnSerialNumber) != SiSuccess) {
            serial[0] = '\0';
        }
        devices.push_back({.index = index,
                           .usbSerial = serial,
                           .where = libraryDeviceName(index, language),
                           .whereInEnglish = libraryDeviceName(index, LangEnglish)});
    }
    return devices;
}

}  // namespace zelmark
