/*
 * Lists and names the USB library's devices, giving each the same clock and a numbered name in the
 * chosen language.
 */
#include "librarydevices.h"

#include "words.h"

namespace zelmark {

std::string libraryDeviceName(std::uint32_t index, std::uint8_t language) {
    return words::say(LibraryDeviceName, language).arg(index).str();
}

std::vector<AttachedDevice> libraryDevices(const std::shared_ptr<UsbXpress>& library, Clock& clock,
                                           std::uint8_t language) {
    // The lambda holds the clock by address, so the clock must outlive any use of clockOf. Every
    // device number gets that same clock.
    return devicesOn({.library = library,
                      .clockOf = [&clock](std::uint32_t) { return &clock; },
                      .whereOf =
                          [language](std::uint32_t number, bool inEnglish) {
                              return libraryDeviceName(
                                  number, inEnglish ? std::uint8_t{LangEnglish} : language);
                          }});
}

AttachedDevice libraryDevice(const std::shared_ptr<UsbXpress>& library, Clock& clock,
                             std::optional<std::uint32_t> number, std::uint8_t language) {
    // Without a number no device is chosen, and both names read device 0.
    const std::uint32_t shown = number.value_or(0);
    return attachedDevice(library, number ? std::optional(ChosenDevice{*number, {}}) : std::nullopt,
                          clock, libraryDeviceName(shown, language),
                          libraryDeviceName(shown, LangEnglish));
}

}  // namespace zelmark
