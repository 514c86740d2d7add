#include "simulateddevice.h"

#include <functional>
#include <memory>

#include "flashtexts.h"
#include "virtualbus.h"
#include "zelmarkpresets.h"

namespace zelmark {

namespace {

// How long the virtual owner takes to pull the cable after an update, and to put it back.
constexpr std::uint64_t OwnerReconnectsAfterUs = 1'000'000;

RealClock& realClock() {
    static RealClock clock;
    return clock;
}

// The virtual devices on one bus, each on the clock clockFor gives it.
std::shared_ptr<VirtualBus> virtualBench(const FlashOptions& options,
                                         const std::function<Clock&()>& clockFor) {
    auto bus = std::make_shared<VirtualBus>();
    const std::vector<std::string> presets =
        options.presets.empty() ? std::vector<std::string>{options.preset} : options.presets;
    for (const std::string& preset : presets) {
        VirtualZelmark& device = bus->add(clockFor());
        const std::uint16_t serial = device.device().identity.serial;
        device.device().identity = *presetIdentity(preset);
        device.device().identity.serial = serial;
        device.reconnectAfterUpdateUs = OwnerReconnectsAfterUs;
    }
    return bus;
}

std::string where(const FlashOptions& options, std::size_t index, std::uint8_t language) {
    const std::vector<std::string>& presets = options.presets;
    if (presets.size() <= 1) {
        return flashtext::say(flashtext::VirtualDevice, language).arg(options.preset);
    }
    return flashtext::say(flashtext::VirtualBenchDevice, language).arg(index).arg(presets[index]);
}

}  // namespace

FlashDevice simulatedDevice(const FlashOptions& options, bool virtualTime) {
    FlashDevice device;
    if (virtualTime) {
        device.ownClock = std::make_shared<VirtualClock>();
    }
    Clock& clock = virtualTime ? *device.ownClock : realClock();
    device.usb = virtualBench(options, [&clock]() -> Clock& { return clock; });
    if (options.device) {
        device.chosen = ChosenDevice{*options.device, {}};
    }
    device.clock = &clock;
    const std::size_t shown =
        options.device.value_or(0) < options.presets.size() ? options.device.value_or(0) : 0;
    device.where = where(options, shown, options.language);
    device.whereInEnglish = where(options, shown, LangEnglish);
    return device;
}

std::vector<FlashDevice> simulatedDevices(const FlashOptions& options, bool virtualTime) {
    std::vector<std::shared_ptr<Clock>> clocks;
    const std::shared_ptr<VirtualBus> bus = virtualBench(options, [&]() -> Clock& {
        if (!virtualTime) {
            return realClock();
        }
        clocks.push_back(std::make_shared<VirtualClock>());
        return *clocks.back();
    });
    std::vector<FlashDevice> devices;
    for (std::size_t index = 0; index < bus->size(); ++index) {
        FlashDevice device;
        device.usb = bus;
        if (virtualTime) {
            device.ownClock = clocks[index];
        }
        device.usbSerial = bus->device(index).usbSerialNumber;
        device.chosen = ChosenDevice{static_cast<std::uint32_t>(index), device.usbSerial};
        device.clock = virtualTime ? clocks[index].get() : &realClock();
        device.where = where(options, index, options.language);
        device.whereInEnglish = where(options, index, LangEnglish);
        devices.push_back(std::move(device));
    }
    return devices;
}

}  // namespace zelmark
