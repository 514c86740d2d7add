/*
 * Builds virtual devices from a PresetHub of the chosen presets, on a real or a virtual clock. It
 * also names each device in the user's language and in English.
 */
#include "simulateddevice.h"

#include <memory>

#include "flashtexts.h"
#include "presethub.h"

namespace zelmark {

namespace {

// How long the virtual owner takes to pull the cable after an update, and to put it back.
constexpr std::uint64_t OwnerReconnectsAfterUs = 1'000'000;

std::shared_ptr<PresetHub> presetHub(const FlashOptions& options, bool virtualTime) {
    // Without a list of presets, the single --preset one is used. Each call makes a hub of its
    // own.
    return std::make_shared<PresetHub>(
        options.presets.empty() ? std::vector<std::string>{options.preset} : options.presets,
        virtualTime ? PresetHub::Time::Virtual : PresetHub::Time::Real, OwnerReconnectsAfterUs);
}

std::string where(const FlashOptions& options, std::size_t index, std::uint8_t language) {
    const std::vector<std::string>& presets = options.presets;
    // With one preset or none, the name shows --preset and no index. With presets {a,b,c}, index 2
    // is named with 2 and c.
    if (presets.size() <= 1) {
        return flashtext::say(flashtext::VirtualDevice, language).arg(options.preset);
    }
    return flashtext::say(flashtext::VirtualBenchDevice, language).arg(index).arg(presets[index]);
}

}  // namespace

AttachedDevice simulatedDevice(const FlashOptions& options, bool virtualTime) {
    const std::shared_ptr<PresetHub> hub = presetHub(options, virtualTime);
    // A --device number past the hub's size falls back to device 0 for the clock and the names.
    // The choice itself is still passed on unchanged.
    const std::size_t shown =
        options.device && *options.device < hub->size() ? std::size_t{*options.device} : 0;
    return attachedDevice(
        hub->usb(),
        options.device ? std::optional(ChosenDevice{*options.device, {}}) : std::nullopt,
        hub->clock(shown), where(options, shown, options.language),
        where(options, shown, LangEnglish));
}

std::vector<AttachedDevice> simulatedDevices(const FlashOptions& options, bool virtualTime) {
    return presetHub(options, virtualTime)->attached([&options](std::size_t added, bool inEnglish) {
        return where(options, added, inEnglish ? std::uint8_t{LangEnglish} : options.language);
    });
}

}  // namespace zelmark
