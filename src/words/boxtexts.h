#pragma once

#include <optional>
#include <string>

#include "deviceinfo.h"
#include "firmwareimage.h"

// What the window's two boxes show: the connected device's values from its information record,
// and the embedded image's from its header. The window core fills its labels with these, and
// zelmark-flash prints and reports the same values. They read the same in every language.
namespace zelmark {

struct DeviceBoxTexts {
    std::string model;           // Lap2: "Zelmark" for the product's code, else the number
    std::string serialNumber;    // Lap3
    std::string currentVersion;  // Lap4: "Corrupt" when the device's program is damaged
    // Lap6: only an updater version from 100 to 254 is shown; outside it the label keeps what it
    // showed.
    std::optional<std::string> updaterVersion;
};

DeviceBoxTexts deviceBoxTexts(const DeviceInfo& info);

struct FirmwareBoxTexts {
    std::string model;        // SW1
    std::string mainVersion;  // SW2
    // SW3: "Zelmark" for the target 0xB1, followed by " + Firmware" when the image names a main
    // firmware version (so " + Firmware" alone for another target).
    std::string target;
    std::string mainFirmware;  // SW6: the main firmware version, or "-----" when it names none
};

FirmwareBoxTexts firmwareBoxTexts(ImageBytes image);

}  // namespace zelmark
