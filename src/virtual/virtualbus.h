#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "clock.h"
#include "usbheader.h"
#include "virtualzelmark.h"

// Several virtual Zelmarks on one USB bus, each a device of its own with its own emulator: a
// service bench's hub. The bus numbers the devices whose cable is in from 0, in the order they
// were added, as the vendor's library numbers the devices it finds, so a device pulled out moves
// the ones after it down by one. Handles lead to the device that was opened, whatever happens to
// the numbers afterwards.
//
// Calls may come from several threads at once, one for each device of a bench: each device is
// used under a lock of its own, so that a device waiting for its bytes holds up no other.
namespace zelmark {

class VirtualBus final : public UsbXpress {
public:
    VirtualBus() = default;
    VirtualBus(const VirtualBus&) = delete;
    VirtualBus& operator=(const VirtualBus&) = delete;

    // A new Zelmark on the bus, its cable in, on the given clock. Each is told apart as real ones
    // are: its own serial number (4660, 4661, ...) and its bridge's USB serial number ("0001",
    // "0002", ...). Devices are added before the bus is used from several threads.
    VirtualZelmark& add(Clock& clock);
    // A Zelmark kept elsewhere, reached through access (the device itself, or a layer over it
    // such as a trace); taken as it is.
    void attach(VirtualZelmark& device, UsbXpress& access);

    std::size_t size() const { return slots_.size(); }
    // The device added as number index (not the bus's number, which counts plugged ones only).
    // Unlocked: for set-up, and for a look once no thread uses the bus.
    VirtualZelmark& device(std::size_t index) { return *slots_.at(index)->device; }
    // Acts on a device while threads use the bus: plugs or pulls its cable, say.
    void act(std::size_t index, const std::function<void(VirtualZelmark&)>& action);
    // The number (as added) of the device a handle leads to; none for a handle the bus did not
    // give out or has closed. Lets a layer over the bus tell the devices' traffic apart.
    std::optional<std::size_t> deviceOf(SiHandle handle);
    // The number (as added) of the bus's device deviceNum among the plugged ones now; none when
    // there is none.
    std::optional<std::size_t> deviceAt(std::uint32_t deviceNum);

    SiStatus SI_GetNumDevices(std::uint32_t* numDevices) override;
    SiStatus SI_GetProductString(std::uint32_t deviceNum, char* buffer,
                                 std::uint32_t options) override;
    SiStatus SI_Open(std::uint32_t deviceNum, SiHandle* handle) override;
    SiStatus SI_Close(SiHandle handle) override;
    SiStatus SI_SetBaudRate(SiHandle handle, std::uint32_t baudRate) override;
    // Takes no handle: as with the library, the values set last govern every device's later reads
    // and writes.
    SiStatus SI_SetTimeouts(std::uint32_t readTimeoutMs, std::uint32_t writeTimeoutMs) override;
    SiStatus SI_Write(SiHandle handle, const void* buffer, std::uint32_t bytesToWrite,
                      std::uint32_t* bytesWritten) override;
    SiStatus SI_CheckRXQueue(SiHandle handle, std::uint32_t* numBytesInQueue,
                             std::uint32_t* queueStatus) override;
    SiStatus SI_Read(SiHandle handle, void* buffer, std::uint32_t bytesToRead,
                     std::uint32_t* bytesReturned) override;
    SiStatus waitForReceive(SiHandle handle, std::uint32_t timeoutMs) override;

private:
    struct Slot {
        std::unique_ptr<VirtualZelmark> owned;
        VirtualZelmark* device = nullptr;
        UsbXpress* access = nullptr;  // every call goes this way
        std::mutex mutex;
    };
    struct Opened {
        Slot* slot;
        SiHandle inner;  // the device's own handle
    };

    // The slot of the bus's device number deviceNum among the plugged ones; null when there is
    // none.
    Slot* plugged(std::uint32_t deviceNum);
    // Runs call on the device a handle leads to; an unknown handle is SiInvalidHandle.
    SiStatus onHandle(SiHandle handle, const std::function<SiStatus(UsbXpress&, SiHandle)>& call);

    std::vector<std::unique_ptr<Slot>> slots_;
    std::mutex handlesMutex_;
    std::map<SiHandle, Opened> handles_;
    SiHandle nextHandle_ = 1;
};

}  // namespace zelmark
