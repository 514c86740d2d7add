#pragma once

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "clock.h"
#include "tracingusb.h"
#include "usbheader.h"

// Passes every call through to another backend. While an exchange is being recorded it also
// keeps the exchange's wire trace in memory, as --trace writes it and stamped from the exchange's
// start: nothing is written to a file while the device is talking.
namespace zelmark {

class RecordingUsb final : public UsbXpress {
public:
    RecordingUsb(UsbXpress& inner, Clock& clock) : inner_(inner), clock_(clock) {}

    // Starts a fresh trace, its time 0 now.
    void startTrace();
    // The trace since startTrace; tracing stops until the next start.
    std::string takeTrace();

    SiStatus SI_GetNumDevices(std::uint32_t* numDevices) override;
    SiStatus SI_GetProductString(std::uint32_t deviceNum, char* buffer,
                                 std::uint32_t options) override;
    SiStatus SI_Open(std::uint32_t deviceNum, SiHandle* handle) override;
    SiStatus SI_Close(SiHandle handle) override;
    SiStatus SI_SetBaudRate(SiHandle handle, std::uint32_t baudRate) override;
    SiStatus SI_SetTimeouts(std::uint32_t readTimeoutMs, std::uint32_t writeTimeoutMs) override;
    SiStatus SI_Write(SiHandle handle, const void* buffer, std::uint32_t bytesToWrite,
                      std::uint32_t* bytesWritten) override;
    SiStatus SI_CheckRXQueue(SiHandle handle, std::uint32_t* numBytesInQueue,
                             std::uint32_t* queueStatus) override;
    SiStatus SI_Read(SiHandle handle, void* buffer, std::uint32_t bytesToRead,
                     std::uint32_t* bytesReturned) override;
    SiStatus waitForReceive(SiHandle handle, std::uint32_t timeoutMs) override;
    SiStatus setDeviceTimeouts(SiHandle handle, std::uint32_t readTimeoutMs,
                               std::uint32_t writeTimeoutMs) override;

private:
    UsbXpress& current() { return tracer_ ? *tracer_ : inner_; }

    UsbXpress& inner_;
    Clock& clock_;
    std::ostringstream trace_;
    std::unique_ptr<TracingUsb> tracer_;
};

}  // namespace zelmark
