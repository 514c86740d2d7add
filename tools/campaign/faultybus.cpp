#include "faultybus.h"

#include <algorithm>
#include <cstdio>

#include "protocol.h"

namespace zelmark::campaign {

FaultyBus::FaultyBus(VirtualZelmark& device, Clock& clock, const FaultSchedule& schedule)
    : device_(device), clock_(clock), schedule_(schedule) {
    secondAttached_ = schedule.neighbours == Neighbours::SecondFromStart;
}

// A second Zelmark counts on the bus. With both attached the program may not guess which one is
// meant; the second one alone is held by another program and does not open.
SiStatus FaultyBus::SI_GetNumDevices(std::uint32_t* numDevices) {
    std::uint32_t ours = 0;
    const SiStatus status = device_.SI_GetNumDevices(&ours);
    if (!secondAttached_) {
        if (numDevices) {
            *numDevices = ours;
        }
        return status;
    }
    if (numDevices) {
        *numDevices = ours + 1;
    }
    return SiSuccess;
}

SiStatus FaultyBus::SI_GetProductString(std::uint32_t deviceNum, char* buffer,
                                        std::uint32_t options) {
    if (secondAttached_ && !device_.plugged()) {
        // The second Zelmark answers as any does.
        std::snprintf(buffer, SiMaxDeviceStringLength, "%s", device_.productString.c_str());
        return SiSuccess;
    }
    return device_.SI_GetProductString(deviceNum, buffer, options);
}

SiStatus FaultyBus::SI_Open(std::uint32_t deviceNum, SiHandle* handle) {
    if (secondAttached_) {
        return device_.plugged() ? SiSeveralDevices : SiDeviceBusy;
    }
    lastFrame_.clear();
    repeat_ = 0;
    return device_.SI_Open(deviceNum, handle);
}

SiStatus FaultyBus::SI_Close(SiHandle handle) {
    return device_.SI_Close(handle);
}

SiStatus FaultyBus::SI_SetBaudRate(SiHandle handle, std::uint32_t baudRate) {
    return device_.SI_SetBaudRate(handle, baudRate);
}

SiStatus FaultyBus::SI_SetTimeouts(std::uint32_t readTimeoutMs, std::uint32_t writeTimeoutMs) {
    return device_.SI_SetTimeouts(readTimeoutMs, writeTimeoutMs);
}

void FaultyBus::noteRepeat(const std::uint8_t* bytes, std::uint32_t size) {
    if (lastFrame_.size() == size && std::equal(lastFrame_.begin(), lastFrame_.end(), bytes)) {
        ++repeat_;
    } else {
        lastFrame_.assign(bytes, bytes + size);
        repeat_ = 1;
    }
    record_.longestRepeat = std::max(record_.longestRepeat, repeat_);
}

SiStatus FaultyBus::SI_Write(SiHandle handle, const void* buffer, std::uint32_t bytesToWrite,
                             std::uint32_t* bytesWritten) {
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    const unsigned write = ++writes_;
    noteRepeat(bytes, bytesToWrite);
    if (bytesToWrite == protocol::BlockFrameSize &&
        (bytes[0] == protocol::CodeBlockKind || bytes[0] == protocol::VectorBlockKind)) {
        ++record_.blockFramesWritten;
    }

    std::uint32_t passed = bytesToWrite;
    bool pulled = false;
    if (schedule_.pullAtByte != 0 && bytesSent_ < schedule_.pullAtByte &&
        bytesSent_ + bytesToWrite >= schedule_.pullAtByte) {
        passed = static_cast<std::uint32_t>(schedule_.pullAtByte - bytesSent_);
        pulled = true;
    }
    bytesSent_ += passed;

    SiStatus status = SiSuccess;
    if (schedule_.silentFromWrite != 0 && write >= schedule_.silentFromWrite) {
        // The bytes leave the host, but the device hears none of them.
        status = device_.SI_Write(handle, buffer, 0, bytesWritten);
        *bytesWritten = status == SiSuccess ? passed : 0;
    } else {
        status = device_.SI_Write(handle, buffer, passed, bytesWritten);
    }
    if (pulled) {
        device_.unplug();
        return SiIoFailed;
    }
    // Stray bytes come between the device's replies. Inside the information reply they would
    // change the record itself, which carries no check of its own: no program could see them.
    const bool asksForInformation =
        bytesToWrite == protocol::CommandFrameSize && bytes[2] == protocol::CommandInformation;
    if (status == SiSuccess && !asksForInformation) {
        for (const StrayBytes& stray : schedule_.strays) {
            if (stray.afterWrite == write) {
                device_.strayFromDevice(stray.bytes, stray.delayUs);
            }
        }
    }
    return status;
}

SiStatus FaultyBus::SI_CheckRXQueue(SiHandle handle, std::uint32_t* numBytesInQueue,
                                    std::uint32_t* queueStatus) {
    return device_.SI_CheckRXQueue(handle, numBytesInQueue, queueStatus);
}

SiStatus FaultyBus::SI_Read(SiHandle handle, void* buffer, std::uint32_t bytesToRead,
                            std::uint32_t* bytesReturned) {
    const SiStatus status = device_.SI_Read(handle, buffer, bytesToRead, bytesReturned);
    if (status == SiSuccess && *bytesReturned > 0) {
        record_.lastHeardUs = clock_.nowUs();
    }
    return status;
}

SiStatus FaultyBus::waitForReceive(SiHandle handle, std::uint32_t timeoutMs) {
    return device_.waitForReceive(handle, timeoutMs);
}

}  // namespace zelmark::campaign
