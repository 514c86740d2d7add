#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "forwardingusb.h"

// Which of the attached Zelmarks a program talks to, decided here for every program: both
// windows, the demo and zelmark-flash reach their backend through this layer alone.
//
// The protocol always opens device 0. Without a choice, the backend's device 0 is that device,
// but with more than one Zelmark attached nothing is opened (SiSeveralDevices): a program that
// simply took the first one would guess which device the user means, and could send the image to
// the wrong one. A chosen device (zelmark-flash --device N, or one device of a bench) becomes the
// protocol's device 0 and is the only one counted.
namespace zelmark {

struct ChosenDevice {
    std::uint32_t index = 0;  // the backend's number of the device when it was chosen
    // When not empty, the device is followed by its bridge's USB serial number: the backend
    // numbers the devices it finds afresh each time, so on a bench where another device is
    // pulled out the chosen one moves down by one. Where several attached devices carry this
    // serial number, none of them can be told to be the chosen one: none is opened
    // (SiNotDistinct).
    std::string usbSerial;
};

class DeviceChoice final : public ForwardingUsb {
public:
    explicit DeviceChoice(UsbXpress& backend, std::optional<ChosenDevice> chosen = std::nullopt)
        : ForwardingUsb(backend), chosen_(std::move(chosen)) {}

    // Without a choice: the backend's count. With one: 1 while the chosen device is attached.
    SiStatus SI_GetNumDevices(std::uint32_t* numDevices) override;
    SiStatus SI_GetProductString(std::uint32_t deviceNum, char* buffer,
                                 std::uint32_t options) override;
    SiStatus SI_Open(std::uint32_t deviceNum, SiHandle* handle) override;

private:
    std::uint32_t attachedCount();
    // The backend's number of the device meant now; none when it is not attached, and
    // SiNotDistinct in why when it cannot be told from another.
    std::optional<std::uint32_t> current(SiStatus* why = nullptr);

    std::optional<ChosenDevice> chosen_;
};

}  // namespace zelmark
