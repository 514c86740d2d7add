/*
 * Builds a hub of emulated devices from preset names and hands it out as a USB backend. The
 * constructor adds one device per preset to the bus, each on a virtual clock of its own or all on
 * one real clock. usb() and attached() then expose the bus, or a layer set over it, by the numbers
 * the library uses for plugged devices, mapped back to the order of adding.
 */
#include "presethub.h"

#include "zelmarkpresets.h"

namespace zelmark {

PresetHub::PresetHub(const std::vector<std::string>& presets, Time time,
                     std::uint64_t ownerReconnectsAfterUs) {
    if (time == Time::Real) {
        clocks_.push_back(std::make_unique<RealClock>());
    }
    for (const std::string& preset : presets) {
        if (time == Time::Virtual) {
            clocks_.push_back(std::make_unique<VirtualClock>());
        }
        // Takes the clock pushed last: the one real clock, or this device's own virtual one.
        VirtualZelmark& device = bus_.add(*clocks_.back());
        // The preset's identity would overwrite the serial the bus gave (4660 plus the count added
        // before), so it is saved and put back; an unknown preset leaves the identity as it was.
        const std::uint16_t serial = device.device().identity.serial;
        device.device().identity = presetIdentity(preset).value_or(device.device().identity);
        device.device().identity.serial = serial;
        if (ownerReconnectsAfterUs > 0) {
            device.reconnectAfterUpdateUs = ownerReconnectsAfterUs;
        }
    }
}

std::shared_ptr<UsbXpress> PresetHub::usb() {
    // Aliasing constructor: the pointer shares ownership of the hub but points at the access
    // layer, so the backend keeps the hub, its bus and clocks alive; the hub must already be held
    // by a shared_ptr.
    return std::shared_ptr<UsbXpress>(shared_from_this(),
                                      access_ ? access_.get() : static_cast<UsbXpress*>(&bus_));
}

std::vector<AttachedDevice> PresetHub::attached(const WhereOf& whereOf) {
    return devicesOn({.library = usb(),
                      .clockOf = [this](std::uint32_t number) -> Clock* {
                          // With device 0's cable out, bus number 0 is added device 1, so it gets
                          // device 1's clock.
                          const auto added = bus_.deviceAt(number);
                          return added ? &clock(*added) : nullptr;
                      },
                      .whereOf =
                          [this, &whereOf](std::uint32_t number, bool inEnglish) {
                              // A number that no plugged device has now is passed on unchanged.
                              return whereOf(bus_.deviceAt(number).value_or(number), inEnglish);
                          }});
}

}  // namespace zelmark
