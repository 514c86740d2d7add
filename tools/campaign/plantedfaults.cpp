/*
 * Forwards every call to the line's library and changes only what the planted faults ask for. Each
 * close is delayed on the clock. The first code block frame can be written several times, and
 * vector block frames can be dropped. With handleFollowsNumber, each opened handle is remembered
 * in followed_ together with its device number. After an I/O failure, onHandle opens that number
 * again and moves the program's handle onto the new device. Every call that takes a handle, except
 * open and close, goes through onHandle.
 */
#include "plantedfaults.h"

#include <algorithm>

#include "protocol.h"

namespace zelmark::campaign {

SiStatus PlantedLibrary::SI_Open(std::uint32_t deviceNum, SiHandle* handle) {
    const SiStatus status = inner().SI_Open(deviceNum, handle);
    if (status == SiSuccess && planted_.handleFollowsNumber) {
        // At first the handle leads to itself. It is redirected only after a reopen.
        followed_[*handle] = Followed{deviceNum, *handle};
    }
    return status;
}

SiStatus PlantedLibrary::SI_Close(SiHandle handle) {
    // The delay comes before every close, followed or not.
    clock_.sleepUs(planted_.closeTakesUs);
    const auto found = followed_.find(handle);
    if (found == followed_.end()) {
        return inner().SI_Close(handle);
    }
    const SiHandle now = found->second.inner;
    followed_.erase(found);
    // After a reopen the original handle underneath is closed as well. The status returned is that
    // of closing the current one.
    if (now != handle) {
        inner().SI_Close(handle);
    }
    return inner().SI_Close(now);
}

SiHandle PlantedLibrary::current(SiHandle handle) {
    const auto found = followed_.find(handle);
    return found == followed_.end() ? handle : found->second.inner;
}

template <typename Call>
SiStatus PlantedLibrary::onHandle(SiHandle handle, Call call) {
    SiStatus status = call(current(handle));
    const auto found = followed_.find(handle);
    // Only SiIoFailed on a followed handle leads to a reopen. Any other status is returned as it
    // is.
    if (status != SiIoFailed || found == followed_.end()) {
        return status;
    }
    SiHandle reopened = 0;
    // If no device answers on the number, the first failure is returned and the mapping stays the
    // same, so the next call tries again.
    if (inner().SI_Open(found->second.deviceNum, &reopened) != SiSuccess) {
        return status;
    }
    found->second.inner = reopened;
    // One retry only: its status is the result.
    return call(reopened);
}

SiStatus PlantedLibrary::SI_SetBaudRate(SiHandle handle, std::uint32_t baudRate) {
    return onHandle(handle, [&](SiHandle h) { return inner().SI_SetBaudRate(h, baudRate); });
}

SiStatus PlantedLibrary::SI_CheckRXQueue(SiHandle handle, std::uint32_t* numBytesInQueue,
                                         std::uint32_t* queueStatus) {
    return onHandle(handle, [&](SiHandle h) {
        return inner().SI_CheckRXQueue(h, numBytesInQueue, queueStatus);
    });
}

SiStatus PlantedLibrary::SI_Read(SiHandle handle, void* buffer, std::uint32_t bytesToRead,
                                 std::uint32_t* bytesReturned) {
    return onHandle(
        handle, [&](SiHandle h) { return inner().SI_Read(h, buffer, bytesToRead, bytesReturned); });
}

SiStatus PlantedLibrary::waitForReceive(SiHandle handle, std::uint32_t timeoutMs) {
    return onHandle(handle, [&](SiHandle h) { return inner().waitForReceive(h, timeoutMs); });
}

SiStatus PlantedLibrary::setDeviceTimeouts(SiHandle handle, std::uint32_t readTimeoutMs,
                                           std::uint32_t writeTimeoutMs) {
    return onHandle(handle, [&](SiHandle h) {
        return inner().setDeviceTimeouts(h, readTimeoutMs, writeTimeoutMs);
    });
}

SiStatus PlantedLibrary::SI_Write(SiHandle handle, const void* buffer, std::uint32_t bytesToWrite,
                                  std::uint32_t* bytesWritten) {
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    // A block frame is recognised by its size alone, and its first byte gives its kind.
    const bool block = bytesToWrite == protocol::BlockFrameSize;
    if (block && bytes[0] == protocol::VectorBlockKind && planted_.vectorBlockSwallowed) {
        *bytesWritten = bytesToWrite;
        return SiSuccess;
    }
    unsigned times = 1;
    // The flag is set on the first code block, so only that one frame is repeated. With
    // firstBlockWrittenTimes 3 the write is tried three times, stopping at the first failure. With
    // 0, max gives once.
    if (block && bytes[0] == protocol::CodeBlockKind && !firstBlockWritten_) {
        firstBlockWritten_ = true;
        times = std::max(1u, planted_.firstBlockWrittenTimes);
    }
    SiStatus status = SiSuccess;
    for (unsigned i = 0; i < times && status == SiSuccess; ++i) {
        status = onHandle(handle, [&](SiHandle h) {
            return inner().SI_Write(h, buffer, bytesToWrite, bytesWritten);
        });
    }
    return status;
}

}  // namespace zelmark::campaign
