/*
 * Wraps another UsbXpress backend, forwards every call to it, and writes a time-stamped line to
 * the trace for opens, closes, baud rates, writes, reads that bring bytes and failed reads.
 * Written frames are named from their first bytes by describeWrite, replies by their first byte
 * alone, and code blocks are numbered as they pass, so that a resent block keeps its number. A
 * write that expects an answer sets awaitingReply_ and its time; the next write or the close
 * reports it as unanswered unless a read brought bytes in between. Device counts, product strings,
 * queue checks, waits and time-out settings pass through without a line.
 */
#include "tracingusb.h"

#include <cstdio>
#include <string>

namespace zelmark {

namespace {

// Only the first byte of a reply is compared with these two.
constexpr std::uint8_t Ack = 0x06;
constexpr std::uint8_t Nak = 0x15;
// A code block written to this address restarts the numbering, so a second transfer in the same
// session counts from block 1 again.
constexpr std::uint16_t FirstCodeAddress = 0x4000;

// Zero-padded upper-case hex, for example hex(0x6000, 4) gives "6000" and hex(6, 2) gives "06"; a
// value wider than digits is printed in full.
std::string hex(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

// Names a reply by its first byte only, so a longer reply that starts with the ACK byte still
// reads "ACK".
std::string describeReply(const std::uint8_t* bytes, std::uint32_t size) {
    if (size == 0) {
        return "nothing";
    }
    if (bytes[0] == Ack)
        return "ACK";
    if (bytes[0] == Nak)
        return "NAK";
    return "reply";
}

}  // namespace

// startUs_ is taken here, so every stamp counts from the wrapper's construction and not from the
// first call.
TracingUsb::TracingUsb(UsbXpress& inner, Clock& clock, std::ostream& trace)
    : inner_(inner), clock_(clock), trace_(trace), startUs_(clock.nowUs()) {}

// Static so that it can name a frame without a wrapper, and it keeps no state. An eight-byte frame
// opening with the two marker bytes is named by its third byte, so a third byte of 9 gives
// "command 9".
std::string TracingUsb::describeWrite(const std::uint8_t* bytes, std::uint32_t size,
                                      unsigned blockNumber) {
    if (size == 8 && bytes[0] == 0x78 && bytes[1] == 0x87) {
        return "command " + std::to_string(bytes[2]);
    }
    if (size >= 6 && (bytes[0] == 0xA1 || bytes[0] == 0xA2)) {
        // Little-endian: bytes[4] = 0x00 and bytes[5] = 0x60 give 0x6000, so with blockNumber 17
        // the result is "block 17 at 0x6000".
        const unsigned address = bytes[4] | (bytes[5] << 8);
        if (bytes[0] == 0xA2) {
            return "vector block at 0x" + hex(address, 4);
        }
        return "block " + std::to_string(blockNumber) + " at 0x" + hex(address, 4);
    }
    return "data";
}

// Microseconds since construction, printed as milliseconds in a ten-character field: 1234567 us
// gives "  1234.567 ms".
std::string TracingUsb::stamp() const {
    char text[32];
    std::snprintf(text, sizeof text, "%10.3f ms",
                  static_cast<double>(clock_.nowUs() - startUs_) / 1000.0);
    return text;
}

// One line per transfer: stamp, arrow, count with the singular "byte" for exactly one, the
// description, then each byte as two hex digits.
void TracingUsb::line(const char* direction, const std::uint8_t* bytes, std::uint32_t size,
                      const std::string& what) {
    trace_ << stamp() << ' ' << direction << ' ' << size << (size == 1 ? " byte, " : " bytes, ")
           << what << ':';
    for (std::uint32_t i = 0; i < size; ++i) {
        trace_ << ' ' << hex(bytes[i], 2);
    }
    trace_ << '\n';
}

// Four spaces stand where a transfer line has its arrow, so events line up below the transfers.
void TracingUsb::event(const std::string& what, SiStatus status) {
    trace_ << stamp() << "    " << what;
    if (status != SiSuccess) {
        trace_ << " failed: " << statusName(status);
    }
    trace_ << '\n';
}

// Called before the next write (the frame goes again: a time-out) and at the close (the exchange
// ends without the answer): the write before them went unanswered.
void TracingUsb::noteUnanswered(const char* what) {
    // Clearing the flag here means one unanswered write is reported once, even if both the next
    // write and the close follow it.
    if (awaitingReply_) {
        char text[96];
        std::snprintf(text, sizeof text, "%s: no reply in %.0f ms", what,
                      static_cast<double>(clock_.nowUs() - lastWriteUs_) / 1000.0);
        trace_ << stamp() << "    " << text << '\n';
        awaitingReply_ = false;
    }
}

SiStatus TracingUsb::SI_GetNumDevices(std::uint32_t* numDevices) {
    return inner_.SI_GetNumDevices(numDevices);
}

SiStatus TracingUsb::SI_GetProductString(std::uint32_t deviceNum, char* buffer,
                                         std::uint32_t options) {
    return inner_.SI_GetProductString(deviceNum, buffer, options);
}

SiStatus TracingUsb::SI_Open(std::uint32_t deviceNum, SiHandle* handle) {
    const SiStatus status = inner_.SI_Open(deviceNum, handle);
    event("open device " + std::to_string(deviceNum), status);
    return status;
}

SiStatus TracingUsb::SI_Close(SiHandle handle) {
    noteUnanswered("closed");
    const SiStatus status = inner_.SI_Close(handle);
    event("close", status);
    return status;
}

SiStatus TracingUsb::SI_SetBaudRate(SiHandle handle, std::uint32_t baudRate) {
    const SiStatus status = inner_.SI_SetBaudRate(handle, baudRate);
    event("baud rate " + std::to_string(baudRate), status);
    return status;
}

SiStatus TracingUsb::SI_SetTimeouts(std::uint32_t readTimeoutMs, std::uint32_t writeTimeoutMs) {
    return inner_.SI_SetTimeouts(readTimeoutMs, writeTimeoutMs);
}

SiStatus TracingUsb::SI_Write(SiHandle handle, const void* buffer, std::uint32_t bytesToWrite,
                              std::uint32_t* bytesWritten) {
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    // Only 0xA1 frames are counted, so vector blocks never change the numbering. A resend has the
    // same address as the last block and keeps its number: blocks at 0x4000, 0x4000 again, then
    // another address are numbered 1, 1, 2.
    if (bytesToWrite >= 6 && bytes[0] == 0xA1) {
        const std::uint16_t address = static_cast<std::uint16_t>(bytes[4] | (bytes[5] << 8));
        if (address == FirstCodeAddress) {
            blocksWritten_ = 0;
        }
        if (blocksWritten_ == 0 || address != lastBlockAddress_) {
            ++blocksWritten_;
            lastBlockAddress_ = address;
        }
    }
    // Runs before the inner write, so the time-out note for the earlier frame appears in the trace
    // ahead of the line for this one.
    noteUnanswered("time-out");
    const SiStatus status = inner_.SI_Write(handle, buffer, bytesToWrite, bytesWritten);
    // Command 23 is not answered; the frames after it and the information request are.
    const std::string kind = describeWrite(bytes, bytesToWrite, blocksWritten_);
    // The find matches both "block N at ..." and "vector block at ...", so every block frame
    // expects an answer; only command 9 among the commands does.
    awaitingReply_ = kind == "command 9" || kind.find("block") != std::string::npos;
    // Taken after the inner write returns, so the reported wait counts from when the bytes left,
    // not from when the write began.
    lastWriteUs_ = clock_.nowUs();
    std::string what = kind;
    if (status != SiSuccess) {
        what += std::string(", failed: ") + statusName(status);
    }
    // Prints only the bytes that actually went out, while the description is taken from the whole
    // buffer.
    line("->", bytes, *bytesWritten, what);
    return status;
}

SiStatus TracingUsb::SI_CheckRXQueue(SiHandle handle, std::uint32_t* numBytesInQueue,
                                     std::uint32_t* queueStatus) {
    return inner_.SI_CheckRXQueue(handle, numBytesInQueue, queueStatus);
}

SiStatus TracingUsb::SI_Read(SiHandle handle, void* buffer, std::uint32_t bytesToRead,
                             std::uint32_t* bytesReturned) {
    const SiStatus status = inner_.SI_Read(handle, buffer, bytesToRead, bytesReturned);
    // A successful read that returns nothing, as when a poll finds no byte, leaves no line and
    // keeps awaitingReply_ set.
    if (*bytesReturned > 0) {
        awaitingReply_ = false;
        const auto* bytes = static_cast<const std::uint8_t*>(buffer);
        line("<-", bytes, *bytesReturned, describeReply(bytes, *bytesReturned));
    } else if (status != SiSuccess) {
        event("read", status);
    }
    return status;
}

SiStatus TracingUsb::waitForReceive(SiHandle handle, std::uint32_t timeoutMs) {
    return inner_.waitForReceive(handle, timeoutMs);
}

SiStatus TracingUsb::setDeviceTimeouts(SiHandle handle, std::uint32_t readTimeoutMs,
                                std::uint32_t writeTimeoutMs) {
    return inner_.setDeviceTimeouts(handle, readTimeoutMs, writeTimeoutMs);
}

}  // namespace zelmark
