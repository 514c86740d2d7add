/*
 * Emulates one device on its cable: writes feed bytes to the emulator and queue its answers, each
 * stamped with the time its last byte arrives, from the byte time and a line-free time kept for
 * each direction. Reads take only what is readable on the clock, sleeping on it when short. Cable
 * changes that fall due with time, a pull scheduled at a frame and the owner's pull and
 * reconnection after an update, are applied only when a call runs noticeUnplug(), so most calls
 * run it before checking the handle. A pull drops queued bytes and leaves an open handle dead
 * until it is closed and the device opened again.
 */
#include "virtualzelmark.h"

#include <algorithm>
#include <cstring>

#include "imageheader.h"

namespace zelmark {

const char* readModeName(ReadMode mode) {
    return mode == ReadMode::Strict ? "strict" : "early";
}

VirtualZelmark::VirtualZelmark(Clock& clock) : clock_(clock) {}

bool VirtualZelmark::plugged() const {
    // Goes false as soon as the clock reaches a scheduled pull, even before noticeUnplug() has
    // applied it.
    return cableIn_ && clock_.nowUs() < cablePulledAtUs_;
}

// With reconnectAfterUpdateUs at 500000 and an update taken at 1000000, the cable is pulled at
// 1500000 and put back at 2000000; a first call at 2100000 does both at once. Clearing
// updatedAtUs_ makes the cycle happen once per update.
void VirtualZelmark::noticeUnplug() {
    const std::uint64_t now = clock_.nowUs();
    if (cableIn_ && now >= cablePulledAtUs_) {
        unplug();
    }
    if (updatedAtUs_ != Never && reconnectAfterUpdateUs) {
        const std::uint64_t pullAtUs = updatedAtUs_ + *reconnectAfterUpdateUs;
        if (now >= pullAtUs + *reconnectAfterUpdateUs) {
            updatedAtUs_ = Never;
            if (cableIn_) {
                unplug();
            }
            putCableIn();
        } else if (now >= pullAtUs && cableIn_) {
            unplug();
        }
    }
}

void VirtualZelmark::plug() {
    // Applies a pull that has fallen due first; otherwise putCableIn() would see the cable still
    // in and do nothing, and the pending pull would later undo this plug.
    noticeUnplug();
    putCableIn();
}

void VirtualZelmark::putCableIn() {
    if (cableIn_) {
        return;
    }
    cableIn_ = true;
    // A cable put back drops any pull still scheduled and restarts the device.
    cablePulledAtUs_ = Never;
    device_.powerCycle();
}

void VirtualZelmark::unplug() {
    cableIn_ = false;
    // Clearing the scheduled pull leaves plugged() on cableIn_ alone; queued answers are lost with
    // the line.
    cablePulledAtUs_ = Never;
    received_.clear();
    if (open_) {
        handleLost_ = true;
    }
    device_.powerCycle();
}

bool VirtualZelmark::flashEquals(ImageBytes image) const {
    return flashHoldsImage(device_.flash().data(), image);
}

SiStatus VirtualZelmark::checkHandle(SiHandle handle) const {
    // A handle that is not the open one is invalid; the open one fails with SiIoFailed once the
    // cable went out, even if it is back.
    if (!open_ || handle != handle_) {
        return SiInvalidHandle;
    }
    if (handleLost_ || !plugged()) {
        return SiIoFailed;
    }
    return SiSuccess;
}

SiStatus VirtualZelmark::SI_GetNumDevices(std::uint32_t* numDevices) {
    noticeUnplug();
    const bool present = plugged();
    if (numDevices) {
        *numDevices = present ? 1 : 0;
    }
    return present ? SiSuccess : SiDeviceNotFound;
}

SiStatus VirtualZelmark::SI_GetProductString(std::uint32_t deviceNum, char* buffer,
                                             std::uint32_t options) {
    // Runs no noticeUnplug(), but plugged() still sees a pull whose time has come.
    if (deviceNum != 0 || !plugged()) {
        return SiDeviceNotFound;
    }
    if (productStringFails) {
        return SiIoFailed;
    }
    const std::string& text = options == SiReturnSerialNumber ? usbSerialNumber : productString;
    std::snprintf(buffer, SiMaxDeviceStringLength, "%s", text.c_str());
    return SiSuccess;
}

SiStatus VirtualZelmark::SI_Open(std::uint32_t deviceNum, SiHandle* handle) {
    noticeUnplug();
    if (deviceNum != 0 || !plugged()) {
        return SiDeviceNotFound;
    }
    // One open at a time, as with one real device.
    if (open_) {
        return SiDeviceBusy;
    }
    if (openStatus != SiSuccess) {
        return openStatus;
    }
    open_ = true;
    handleLost_ = false;
    // Handles grow with each open, so a handle kept from before a reopen is invalid.
    handle_ = nextHandle_++;
    *handle = handle_;
    received_.clear();
    // Resets the counts that shortWrites and emptyReads go by, and drops bytes left from an
    // earlier open.
    writesSinceOpen_ = 0;
    readsSinceOpen_ = 0;
    return SiSuccess;
}

SiStatus VirtualZelmark::SI_Close(SiHandle handle) {
    if (!open_ || handle != handle_) {
        return SiInvalidHandle;
    }
    open_ = false;
    handleLost_ = false;
    return SiSuccess;
}

SiStatus VirtualZelmark::SI_SetBaudRate(SiHandle handle, std::uint32_t baudRate) {
    if (baudRate == 0) {
        return SiInvalidParameter;
    }
    return checkHandle(handle);
}

SiStatus VirtualZelmark::SI_SetTimeouts(std::uint32_t readTimeoutMs, std::uint32_t writeTimeoutMs) {
    readTimeoutMs_ = readTimeoutMs;
    writeTimeoutMs_ = writeTimeoutMs;
    return SiSuccess;
}

SiStatus VirtualZelmark::SI_Write(SiHandle handle, const void* buffer, std::uint32_t bytesToWrite,
                                  std::uint32_t* bytesWritten) {
    *bytesWritten = 0;
    noticeUnplug();
    if (const SiStatus status = checkHandle(handle); status != SiSuccess) {
        return status;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    // Counted from 1: with 3 in shortWrites, the third write of 9 bytes takes and reports 4.
    if (shortWrites.count(++writesSinceOpen_) > 0) {
        bytesToWrite /= 2;
    }
    // Writes queue behind each other on the line: 100 bytes take (100 x 10851 + 999) / 1000 = 1086
    // us from when the line is free.
    const std::uint64_t startUs = std::max(clock_.nowUs(), lineFreeAtUs_);
    const std::uint64_t endUs = startUs + wireUs(bytesToWrite);
    lineFreeAtUs_ = endUs;
    wire_.bytesToDevice += bytesToWrite;
    *bytesWritten = bytesToWrite;

    // Stats taken before the write show what it changed: a new frame, a command, or the update
    // just completed.
    const bool updatedBefore = device_.stats().vectorsProgrammed;
    const unsigned framesBefore = device_.stats().framesReceived;
    const unsigned commandsBefore = device_.stats().commandsReceived;
    ReceiveResult result = device_.receive(bytes, bytesToWrite, startUs, endUs);
    if (onBlockFrame && device_.stats().framesReceived != framesBefore) {
        onBlockFrame(device_.stats().framesReceived);
    }
    if (onCommand && device_.stats().commandsReceived != commandsBefore) {
        // The command code is taken as the write's third byte, or 0 when it has no more than two.
        onCommand(bytesToWrite > 2 ? bytes[2] : 0);
    }
    if (!cableIn_) {
        return SiSuccess;  // a hook pulled the cable: the device answers nothing more
    }
    if (result.cablePulled) {
        // Answers that would arrive at or after this time are dropped below.
        cablePulledAtUs_ = endUs;
    }
    if (!updatedBefore && device_.stats().vectorsProgrammed) {
        // Only the write that completes the update starts the owner's timer.
        updatedAtUs_ = endUs;
    }
    for (const Emission& emission : result.emissions) {
        // Each answer leaves its delay after the write's end but not before the previous answer
        // has left: two 10-byte answers with no delay after a write ending at 5000 arrive at 5109
        // and 5218.
        const std::uint64_t sendUs = std::max(endUs + emission.delayUs, replyFreeAtUs_);
        const std::uint64_t arrivedUs = sendUs + wireUs(emission.bytes.size());
        replyFreeAtUs_ = arrivedUs;
        if (arrivedUs >= cablePulledAtUs_) {
            continue;
        }
        arrive(Packet{arrivedUs, emission.bytes});
    }
    return SiSuccess;
}

void VirtualZelmark::strayFromDevice(std::vector<std::uint8_t> bytes, std::uint64_t delayUs) {
    noticeUnplug();
    const std::uint64_t arrivedUs = clock_.nowUs() + delayUs;
    if (!plugged() || bytes.empty() || arrivedUs >= cablePulledAtUs_) {
        return;
    }
    arrive(Packet{arrivedUs, std::move(bytes)});
}

void VirtualZelmark::arrive(Packet packet) {
    wire_.bytesFromDevice += packet.bytes.size();
    // upper_bound keeps packets readable at the same time in the order they arrived.
    auto at = std::upper_bound(
        received_.begin(), received_.end(), packet,
        [](const Packet& a, const Packet& b) { return a.readableAtUs < b.readableAtUs; });
    received_.insert(at, std::move(packet));
}

std::uint32_t VirtualZelmark::readableBytes() const {
    std::uint32_t count = 0;
    const std::uint64_t now = clock_.nowUs();
    for (const Packet& packet : received_) {
        // The queue is sorted by time, so the first packet not yet readable ends the count.
        if (packet.readableAtUs > now) {
            break;
        }
        count += static_cast<std::uint32_t>(packet.bytes.size() - packet.consumed);
    }
    return count;
}

std::uint64_t VirtualZelmark::nextArrivalUs() const {
    const std::uint64_t now = clock_.nowUs();
    for (const Packet& packet : received_) {
        if (packet.readableAtUs > now) {
            return packet.readableAtUs;
        }
    }
    return Never;
}

void VirtualZelmark::sleepUntilReadable(std::uint32_t timeoutMs, std::uint32_t count) {
    const std::uint64_t deadline = clock_.nowUs() + std::uint64_t{timeoutMs} * 1000;
    while (readableBytes() < count && plugged()) {
        // Wakes at the earliest of deadline, next arrival and scheduled pull; a time-out of 0 puts
        // the deadline at now and returns at once.
        const std::uint64_t wakeAt = std::min({deadline, nextArrivalUs(), cablePulledAtUs_});
        if (wakeAt <= clock_.nowUs()) {
            break;
        }
        clock_.sleepUs(wakeAt - clock_.nowUs());
    }
    // A pull reached while sleeping is applied before the caller checks the handle.
    noticeUnplug();
}

SiStatus VirtualZelmark::SI_CheckRXQueue(SiHandle handle, std::uint32_t* numBytesInQueue,
                                         std::uint32_t* queueStatus) {
    *numBytesInQueue = 0;
    *queueStatus = 0;
    noticeUnplug();
    if (const SiStatus status = checkHandle(handle); status != SiSuccess) {
        return status;
    }
    *numBytesInQueue = readableBytes();
    *queueStatus = *numBytesInQueue > 0 ? 2 : 0;
    return SiSuccess;
}

SiStatus VirtualZelmark::SI_Read(SiHandle handle, void* buffer, std::uint32_t bytesToRead,
                                 std::uint32_t* bytesReturned) {
    *bytesReturned = 0;
    noticeUnplug();
    if (const SiStatus status = checkHandle(handle); status != SiSuccess) {
        return status;
    }
    // Counted from 1 like shortWrites; queued bytes stay for the next read.
    if (emptyReads.count(++readsSinceOpen_) > 0) {
        return SiSuccess;
    }
    // Early waits for one byte, then returns whatever has arrived; strict waits for the whole
    // count.
    const std::uint32_t awaited = readMode == ReadMode::Strict ? bytesToRead : 1;
    if (readableBytes() < awaited) {
        const std::uint64_t waitFromUs = clock_.nowUs();
        sleepUntilReadable(readTimeoutMs_, awaited);
        wire_.readWaitUs += clock_.nowUs() - waitFromUs;
        // The cable may have been pulled during the wait.
        if (const SiStatus status = checkHandle(handle); status != SiSuccess) {
            return status;
        }
    }
    auto* out = static_cast<std::uint8_t*>(buffer);
    const std::uint64_t now = clock_.nowUs();
    // Copies across packets; a packet read in part keeps its place with consumed moved on.
    while (*bytesReturned < bytesToRead && !received_.empty() &&
           received_.front().readableAtUs <= now) {
        Packet& packet = received_.front();
        const std::size_t n = std::min<std::size_t>(bytesToRead - *bytesReturned,
                                                    packet.bytes.size() - packet.consumed);
        std::memcpy(out + *bytesReturned, packet.bytes.data() + packet.consumed, n);
        packet.consumed += n;
        *bytesReturned += static_cast<std::uint32_t>(n);
        if (packet.consumed == packet.bytes.size()) {
            received_.pop_front();
        }
    }
    return SiSuccess;
}

SiStatus VirtualZelmark::waitForReceive(SiHandle handle, std::uint32_t timeoutMs) {
    noticeUnplug();
    if (const SiStatus status = checkHandle(handle); status != SiSuccess) {
        return status;
    }
    if (readableBytes() == 0) {
        sleepUntilReadable(timeoutMs);
    }
    // Checked again so that a pull during the wait reports SiIoFailed.
    return checkHandle(handle);
}

}  // namespace zelmark
