#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>

#include "clock.h"
#include "tracingusb.h"
#include "usbheader.h"

// Passes every call through to another backend. While an exchange is being recorded it also
// keeps the exchange's wire trace in memory, as --trace writes it and stamped from the exchange's
// start: nothing is written to a file while the device is talking.
//
// The exchange runs on one thread; another may take a copy of the trace so far at any time (a
// program that must end at once writes the records of the exchanges still running).
namespace zelmark {

// A text buffer that one thread writes and others may copy, each write and copy whole.
class SharedTextBuffer final : public std::streambuf {
public:
    std::string copy() const;
    std::string take();

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* bytes, std::streamsize count) override;

private:
    mutable std::mutex mutex_;
    std::string text_;
};

class RecordingUsb final : public UsbXpress {
public:
    RecordingUsb(UsbXpress& inner, Clock& clock) : inner_(inner), clock_(clock) {}

    // Starts a fresh trace, its time 0 now.
    void startTrace();
    // The trace since startTrace; tracing stops until the next start.
    std::string takeTrace();
    // The trace so far, from any thread; tracing goes on.
    std::string traceSoFar() const { return buffer_.copy(); }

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
    SharedTextBuffer buffer_;
    std::ostream trace_{&buffer_};
    std::unique_ptr<TracingUsb> tracer_;
};

}  // namespace zelmark
