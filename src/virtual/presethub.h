#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "attacheddevice.h"
#include "clock.h"
#include "virtualbus.h"

// Virtual Zelmarks with the presets' identities on one hub, as the demo's bench, zelmark-flash
// --simulate and the tests take them: each keeps its own serial number (4660, 4661, ...) and its
// bridge's ("0001", "0002", ...), and runs on a clock of its own (virtual time: a whole update
// takes milliseconds) or on the real one. Its devices are found as the vendor's library finds
// them: numbered among the plugged ones, each followed by its USB serial number.
namespace zelmark {

class PresetHub : public std::enable_shared_from_this<PresetHub> {
public:
    enum class Time { Real, Virtual };
    // Where a device is, by its number as added, in the user's words or in English.
    using WhereOf = std::function<std::string(std::size_t added, bool inEnglish)>;

    // ownerReconnectsAfterUs: how long each device's virtual owner takes to pull the cable after
    // an update and to put it back; 0: the owner never does.
    PresetHub(const std::vector<std::string>& presets, Time time,
              std::uint64_t ownerReconnectsAfterUs = 0);
    PresetHub(const PresetHub&) = delete;
    PresetHub& operator=(const PresetHub&) = delete;

    VirtualBus& bus() { return bus_; }
    std::size_t size() const { return bus_.size(); }
    VirtualZelmark& device(std::size_t added) { return bus_.device(added); }
    Clock& clock(std::size_t added) { return *clocks_.at(clocks_.size() == 1 ? 0 : added); }
    // The layer the programs reach the hub through: the bus itself unless a test puts one of its
    // own over it.
    void reachThrough(std::shared_ptr<UsbXpress> access) { access_ = std::move(access); }
    // The hub as a backend that keeps it alive: what its devices share.
    std::shared_ptr<UsbXpress> usb();
    // The devices plugged in now, in the library's order.
    std::vector<AttachedDevice> attached(const WhereOf& whereOf);

private:
    VirtualBus bus_;
    std::vector<std::unique_ptr<Clock>> clocks_;  // one per device, or the real one for all
    std::shared_ptr<UsbXpress> access_;
};

}  // namespace zelmark
