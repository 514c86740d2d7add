/*
 * Turns a device's information record and a firmware image's header into the display strings of
 * the two boxes, with one field for each label and no choice of language.
 */
#include "boxtexts.h"

#include "imageheader.h"
#include "versiontext.h"

namespace zelmark {

namespace {

// A device that reports this current version has a damaged program.
constexpr const char* TextCorrupt = "Corrupt";
constexpr const char* TextTargetZelmark = "Zelmark";
constexpr const char* TextWithFirmware = " + Firmware";
constexpr const char* TextNoMainFirmware = "-----";

bool showsUpdaterVersion(std::uint8_t updaterVersion) {
    // Both bounds are inclusive: 99 and 255 give no text, and updaterVersion stays empty.
    return updaterVersion >= 100 && updaterVersion <= 254;
}

}  // namespace

DeviceBoxTexts deviceBoxTexts(const DeviceInfo& info) {
    DeviceBoxTexts box;
    box.model = ModelText(info.model);
    box.serialNumber = std::to_string(info.serial);
    box.currentVersion =
        info.currentVersion == CorruptVersion ? TextCorrupt : VersionText(info.currentVersion);
    if (showsUpdaterVersion(info.updaterVersion)) {
        box.updaterVersion = VersionText(info.updaterVersion);
    }
    return box;
}

FirmwareBoxTexts firmwareBoxTexts(ImageBytes image) {
    FirmwareBoxTexts box;
    box.model = ModelText(ModelCode(image));
    box.mainVersion = VersionText(MainVersion(image));
    // target starts empty, so an image for another target ends up as " + Firmware" alone, or as an
    // empty string.
    if (TargetCode(image) == ZelmarkTargetCode) {
        box.target = TextTargetZelmark;
    }
    const std::uint8_t mainFirmware = MainFirmwareVersion(image);
    if (namesMainFirmwareVersion(mainFirmware)) {
        box.mainFirmware = VersionText(mainFirmware);
        box.target += TextWithFirmware;
    } else {
        box.mainFirmware = TextNoMainFirmware;
    }
    return box;
}

}  // namespace zelmark
