#pragma once

#include <cstdint>
#include <vector>

#include "clock.h"
#include "faultschedule.h"
#include "usbheader.h"
#include "virtualzelmark.h"

// The bus of one campaign run: the virtual Zelmark behind the nine calls, with what the schedule
// adds that the device itself does not do (a second device, the cable pulled at a byte, a device
// that hears nothing, stray bytes on the line), and a record of what went over it that the
// campaign's rules are checked against.
namespace zelmark::campaign {

struct BusRecord {
    unsigned blockFramesWritten = 0;  // writes of a block frame, whole or not
    // The longest run of writes of one and the same frame within one opening of the device.
    unsigned longestRepeat = 0;
    // When the program last read a byte from the device; 0 when it never did.
    std::uint64_t lastHeardUs = 0;
};

class FaultyBus final : public UsbXpress {
public:
    FaultyBus(VirtualZelmark& device, Clock& clock, const FaultSchedule& schedule);

    const BusRecord& record() const { return record_; }
    bool secondDeviceAttached() const { return secondAttached_; }
    void attachSecondDevice() { secondAttached_ = true; }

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

private:
    void noteRepeat(const std::uint8_t* bytes, std::uint32_t size);

    VirtualZelmark& device_;
    Clock& clock_;
    const FaultSchedule& schedule_;
    bool secondAttached_ = false;
    unsigned writes_ = 0;
    std::uint64_t bytesSent_ = 0;
    std::vector<std::uint8_t> lastFrame_;
    unsigned repeat_ = 0;
    BusRecord record_;
};

}  // namespace zelmark::campaign
