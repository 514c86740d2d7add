/*
 * Plays a scripted device: every call but waitForReceive is logged by name, each write is kept and
 * may report fewer bytes, and replies are handed out chunk by chunk. A write marks when its bytes
 * will have crossed the wire at 921600 baud. Until then, queue checks report nothing and reads
 * wait on the shared clock, so no reply arrives sooner than a real device could send it. onWrite
 * lets a test queue the answer to each write.
 */
#include "scriptedusb.h"

#include <algorithm>
#include <cstring>

using namespace zelmark;

namespace {

// A byte on the device's line: 10 bits at 921600 baud.
std::uint64_t wireUs(std::uint64_t bytes) {
    // Rounded up: 64 bytes take 640,000,000 / 921,600 = 694.4, so 695 µs.
    return (bytes * 10 * 1'000'000 + 921'599) / 921'600;
}

}  // namespace

int ScriptedUsb::count(const std::string& call) const {
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

SiStatus ScriptedUsb::SI_GetNumDevices(std::uint32_t* numDevices) {
    calls.push_back("SI_GetNumDevices");
    // Only this output may be null; the other methods write theirs unchecked.
    if (numDevices) {
        *numDevices = 1;
    }
    return SiSuccess;
}

SiStatus ScriptedUsb::SI_GetProductString(std::uint32_t, char* buffer, std::uint32_t) {
    calls.push_back("SI_GetProductString");
    std::strcpy(buffer, "Zelmark");
    return SiSuccess;
}

SiStatus ScriptedUsb::SI_Open(std::uint32_t, SiHandle* handle) {
    calls.push_back("SI_Open");
    *handle = 7;
    return SiSuccess;
}

SiStatus ScriptedUsb::SI_Close(SiHandle) {
    calls.push_back("SI_Close");
    return SiSuccess;
}

SiStatus ScriptedUsb::SI_SetBaudRate(SiHandle, std::uint32_t rate) {
    calls.push_back("SI_SetBaudRate");
    baudRate = rate;
    return SiSuccess;
}

SiStatus ScriptedUsb::SI_SetTimeouts(std::uint32_t readMs, std::uint32_t writeMs) {
    calls.push_back("SI_SetTimeouts");
    readTimeoutMs = readMs;
    writeTimeoutMs = writeMs;
    return SiSuccess;
}

SiStatus ScriptedUsb::SI_Write(SiHandle, const void* buffer, std::uint32_t size,
                               std::uint32_t* written) {
    calls.push_back("SI_Write");
    // Each write restarts the wire time from now, not from when the previous write ends.
    wireFreeAtUs_ = clock_.nowUs() + wireUs(size);
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    writes.emplace_back(bytes, bytes + size);
    *written = size;
    // writeCounts is used up one entry per write, and once it is empty each write reports all its
    // bytes: with {5, 0}, a 10-byte write reports 5 and the next reports all.
    if (!writeCounts.empty()) {
        if (writeCounts.front() != 0) {
            *written = writeCounts.front();
        }
        writeCounts.pop_front();
    }
    // onWrite runs after the write is recorded, so a reply it queues waits for the wire time set
    // above.
    if (onWrite) {
        onWrite(writes.back());
    }
    return SiSuccess;
}

SiStatus ScriptedUsb::SI_CheckRXQueue(SiHandle, std::uint32_t* queued, std::uint32_t* status) {
    calls.push_back("SI_CheckRXQueue");
    *status = 0;
    // onTheWire is true once the last write's bytes have all crossed the wire.
    const bool onTheWire = clock_.nowUs() >= wireFreeAtUs_;
    *queued =
        replies.empty() || !onTheWire ? 0 : static_cast<std::uint32_t>(replies.front().size());
    // A failing queueStatus reports nothing queued and returns that failure.
    if (queueStatus != SiSuccess) {
        *queued = 0;
    }
    return queueStatus;
}

SiStatus ScriptedUsb::SI_Read(SiHandle, void* buffer, std::uint32_t size, std::uint32_t* read) {
    calls.push_back("SI_Read");
    *read = 0;
    // With no replies, the whole read time-out passes on the clock and the read returns zero bytes
    // as a success.
    if (replies.empty()) {
        clock_.sleepMs(readTimeoutMs);
        return SiSuccess;
    }
    waitForTheWire(readTimeoutMs);
    if (clock_.nowUs() < wireFreeAtUs_) {
        return SiSuccess;  // the read time-out passed first
    }
    std::vector<std::uint8_t>& chunk = replies.front();
    // A read smaller than the chunk leaves the rest at the front for the next read.
    const std::size_t n = std::min<std::size_t>(size, chunk.size());
    std::memcpy(buffer, chunk.data(), n);
    *read = static_cast<std::uint32_t>(n);
    chunk.erase(chunk.begin(), chunk.begin() + static_cast<long>(n));
    if (chunk.empty()) {
        replies.pop_front();
    }
    return SiSuccess;
}

// Not logged in calls; it returns queueStatus whether or not anything is queued.
SiStatus ScriptedUsb::waitForReceive(SiHandle, std::uint32_t timeoutMs) {
    if (replies.empty()) {
        clock_.sleepMs(timeoutMs);
    } else {
        waitForTheWire(timeoutMs);
    }
    return queueStatus;
}

void ScriptedUsb::waitForTheWire(std::uint32_t timeoutMs) {
    const std::uint64_t now = clock_.nowUs();
    if (now < wireFreeAtUs_) {
        // Sleeps the lesser of the wire time left and the time-out: with 695 µs left and a 1 ms
        // time-out, 695 µs.
        clock_.sleepUs(
            std::min<std::uint64_t>(wireFreeAtUs_ - now, std::uint64_t{timeoutMs} * 1000));
    }
}
