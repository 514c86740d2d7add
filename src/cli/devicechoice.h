#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "usbheader.h"

// The protocol always opens device 0. With several Zelmarks on a service bench the user picks one
// with --device N: this makes the backend's device N the protocol's device 0. Without a choice it
// refuses to open when more than one is attached (SiSeveralDevices), as a library that simply
// opens the first one would guess.
namespace zelmark {

class DeviceChoice final : public UsbXpress {
public:
    DeviceChoice(std::shared_ptr<UsbXpress> backend, std::optional<std::uint32_t> index)
        : backend_(std::move(backend)), index_(index) {}

    // The one device chosen counts: attached when the backend has one at that index.
    SiStatus SI_GetNumDevices(std::uint32_t* numDevices) override;
    SiStatus SI_GetProductString(std::uint32_t deviceNum, char* buffer,
                                 std::uint32_t options) override;
    SiStatus SI_Open(std::uint32_t deviceNum, SiHandle* handle) override;
    SiStatus SI_Close(SiHandle handle) override { return backend_->SI_Close(handle); }
    SiStatus SI_SetBaudRate(SiHandle handle, std::uint32_t baudRate) override {
        return backend_->SI_SetBaudRate(handle, baudRate);
    }
    SiStatus SI_SetTimeouts(std::uint32_t readTimeoutMs, std::uint32_t writeTimeoutMs) override {
        return backend_->SI_SetTimeouts(readTimeoutMs, writeTimeoutMs);
    }
    SiStatus SI_Write(SiHandle handle, const void* buffer, std::uint32_t bytesToWrite,
                      std::uint32_t* bytesWritten) override {
        return backend_->SI_Write(handle, buffer, bytesToWrite, bytesWritten);
    }
    SiStatus SI_CheckRXQueue(SiHandle handle, std::uint32_t* numBytesInQueue,
                             std::uint32_t* queueStatus) override {
        return backend_->SI_CheckRXQueue(handle, numBytesInQueue, queueStatus);
    }
    SiStatus SI_Read(SiHandle handle, void* buffer, std::uint32_t bytesToRead,
                     std::uint32_t* bytesReturned) override {
        return backend_->SI_Read(handle, buffer, bytesToRead, bytesReturned);
    }
    SiStatus waitForReceive(SiHandle handle, std::uint32_t timeoutMs) override {
        return backend_->waitForReceive(handle, timeoutMs);
    }

private:
    std::uint32_t attachedCount();

    std::shared_ptr<UsbXpress> backend_;
    std::optional<std::uint32_t> index_;
};

}  // namespace zelmark
