/*
 * Passes each call of the backend interface unchanged to the backend it wraps, so a layer such as
 * the device choice overrides only the calls it alters and inherits the rest. The wrapped backend
 * is held by reference and not owned, so it has to outlive the layer.
 */
#pragma once

#include "usbheader.h"

// A layer over another backend that passes every call on as it is: a layer that changes or
// watches a few calls derives from it and overrides those alone.
namespace zelmark {

class ForwardingUsb : public UsbXpress {
public:
    // Binds to the caller's backend without taking ownership; the caller keeps it alive for as
    // long as this layer is used.
    explicit ForwardingUsb(UsbXpress& inner) : inner_(inner) {}

    SiStatus SI_GetNumDevices(std::uint32_t* numDevices) override {
        return inner_.SI_GetNumDevices(numDevices);
    }
    SiStatus SI_GetProductString(std::uint32_t deviceNum, char* buffer,
                                 std::uint32_t options) override {
        return inner_.SI_GetProductString(deviceNum, buffer, options);
    }
    SiStatus SI_Open(std::uint32_t deviceNum, SiHandle* handle) override {
        return inner_.SI_Open(deviceNum, handle);
    }
    SiStatus SI_Close(SiHandle handle) override { return inner_.SI_Close(handle); }
    SiStatus SI_SetBaudRate(SiHandle handle, std::uint32_t baudRate) override {
        return inner_.SI_SetBaudRate(handle, baudRate);
    }
    SiStatus SI_SetTimeouts(std::uint32_t readTimeoutMs, std::uint32_t writeTimeoutMs) override {
        return inner_.SI_SetTimeouts(readTimeoutMs, writeTimeoutMs);
    }
    SiStatus SI_Write(SiHandle handle, const void* buffer, std::uint32_t bytesToWrite,
                      std::uint32_t* bytesWritten) override {
        return inner_.SI_Write(handle, buffer, bytesToWrite, bytesWritten);
    }
    SiStatus SI_CheckRXQueue(SiHandle handle, std::uint32_t* numBytesInQueue,
                             std::uint32_t* queueStatus) override {
        return inner_.SI_CheckRXQueue(handle, numBytesInQueue, queueStatus);
    }
    SiStatus SI_Read(SiHandle handle, void* buffer, std::uint32_t bytesToRead,
                     std::uint32_t* bytesReturned) override {
        return inner_.SI_Read(handle, buffer, bytesToRead, bytesReturned);
    }
    SiStatus waitForReceive(SiHandle handle, std::uint32_t timeoutMs) override {
        return inner_.waitForReceive(handle, timeoutMs);
    }
    SiStatus setDeviceTimeouts(SiHandle handle, std::uint32_t readTimeoutMs,
                               std::uint32_t writeTimeoutMs) override {
        return inner_.setDeviceTimeouts(handle, readTimeoutMs, writeTimeoutMs);
    }

protected:
    // Lets a derived layer reach the backend directly, past its own overrides: the device choice
    // relies on this to count the backend's real devices rather than its own filtered count of at
    // most one.
    UsbXpress& inner() { return inner_; }

private:
    // A reference, so a layer stays bound to the one backend it was constructed on.
    UsbXpress& inner_;
};

}  // namespace zelmark
