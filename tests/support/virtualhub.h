#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "attacheddevice.h"
#include "forwardingusb.h"
#include "presethub.h"
#include "virtualbus.h"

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
        zelmark::SiStatus SI_Open(std::uint32_t deviceNum, zelmark::SiHandle* handle) override {
            if (beforeOpen) {
                beforeOpen(deviceNum);
            }
            return ForwardingUsb::SI_Open(deviceNum, handle);
        }
        static constexpr std::uint32_t BlockFrameBytes = 518;
        zelmark::VirtualBus& bus;
        // Called with the device's number (as added) and the frame's, counted from 1 per handle.
        std::function<void(std::size_t device, unsigned frame)> beforeBlockFrame;
        // Called with the bus's number of the device about to be opened.
        std::function<void(std::uint32_t deviceNum)> beforeOpen;
        std::mutex mutex;
        std::map<zelmark::SiHandle, unsigned> frames;
    };

    std::shared_ptr<zelmark::PresetHub> hub;
    zelmark::VirtualBus* bus;
    std::shared_ptr<Library> library;

    explicit VirtualHub(const std::vector<std::string>& presets)
        : hub(std::make_shared<zelmark::PresetHub>(presets, zelmark::PresetHub::Time::Virtual)),
          bus(&hub->bus()),
          library(std::make_shared<Library>(hub->bus())) {
        hub->reachThrough(library);
    }
    zelmark::VirtualZelmark& device(std::size_t index) { return hub->device(index); }

    std::vector<zelmark::AttachedDevice> attached() {
        return hub->attached(
            [](std::size_t added, bool) { return "hub port " + std::to_string(added); });
    }
};
