#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "benchlibrary.h"
#include "forwardingusb.h"
#include "virtualbus.h"
#include "zelmarkpresets.h"

// A hub of virtual Zelmarks for the bench window: each its own device on its own virtual clock,
// found as the vendor's library finds them (numbered among the plugged ones, followed by their
// USB serial numbers 0001, 0002, ...), serial numbers 4660, 4661, ...
struct VirtualHub {
    // The library as the programs use it, over the bus: it can hold a device's thread before one of
    // its block frames is written (outside the bus's locks, so that no other device waits).
    struct Library final : zelmark::ForwardingUsb {
        explicit Library(zelmark::VirtualBus& inner) : ForwardingUsb(inner), bus(inner) {}
        zelmark::SiStatus SI_Write(zelmark::SiHandle handle, const void* buffer,
                                   std::uint32_t bytesToWrite,
                                   std::uint32_t* bytesWritten) override {
            if (beforeBlockFrame && bytesToWrite == BlockFrameBytes) {
                unsigned frame = 0;
                {
                    const std::lock_guard lock(mutex);
                    frame = ++frames[handle];
                }
                if (const auto device = bus.deviceOf(handle)) {
                    beforeBlockFrame(*device, frame);
                }
            }
            return ForwardingUsb::SI_Write(handle, buffer, bytesToWrite, bytesWritten);
        }
        static constexpr std::uint32_t BlockFrameBytes = 518;
        zelmark::VirtualBus& bus;
        // Called with the device's number (as added) and the frame's, counted from 1 per handle.
        std::function<void(std::size_t device, unsigned frame)> beforeBlockFrame;
        std::mutex mutex;
        std::map<zelmark::SiHandle, unsigned> frames;
    };

    std::shared_ptr<zelmark::VirtualBus> bus = std::make_shared<zelmark::VirtualBus>();
    std::shared_ptr<Library> library = std::make_shared<Library>(*bus);
    std::vector<std::shared_ptr<zelmark::VirtualClock>> clocks;

    explicit VirtualHub(const std::vector<std::string>& presets) {
        for (const std::string& preset : presets) {
            clocks.push_back(std::make_shared<zelmark::VirtualClock>());
            zelmark::VirtualZelmark& device = bus->add(*clocks.back());
            const std::uint16_t serial = device.device().identity.serial;
            device.device().identity = *zelmark::presetIdentity(preset);
            device.device().identity.serial = serial;
        }
    }
    zelmark::VirtualZelmark& device(std::size_t index) { return bus->device(index); }

    std::vector<zelmark::BenchDevice> attached() {
        return zelmark::benchDevicesOn(
            {.library = library,
             .clockOf = [this](std::uint32_t number) -> zelmark::Clock* {
                 const auto added = bus->deviceAt(number);
                 return added ? clocks[*added].get() : nullptr;
             },
             .whereOf = [](std::uint32_t number,
                           bool) { return "hub port " + std::to_string(number); }});
    }
};
