/*
 * Wraps the forwarding USB layer so that each library call is named and counted, but only between
 * the check's command write and the first block frame after it. When the count reaches
 * exchangeBefore, the exchange callback fires before that call is forwarded, so the swap comes
 * just ahead of the named call. ExchangePlace puts two devices on one bus with B unplugged, and
 * its exchange unplugs index 0 and plugs in index 1 or index 0 again. otherGotNothing then tells
 * from B's stats whether anything reached it.
 */
#include "exchangingusb.h"

#include "zelmarkpresets.h"

using namespace zelmark;

void ExchangingUsb::call(const char* name) {
    // Calls before the check's command, and after the first block frame that follows it, are not
    // counted.
    if (!counting_ || done_) {
        return;
    }
    counted.emplace_back(name);
    // Equality makes the exchange fire exactly once, at the Nth counted call; with
    // exchangeBefore=1 it fires before the first call after the check command.
    if (counted.size() == exchangeBefore) {
        exchange_();
    }
}

SiStatus ExchangingUsb::SI_GetNumDevices(std::uint32_t* numDevices) {
    call("SI_GetNumDevices");
    return ForwardingUsb::SI_GetNumDevices(numDevices);
}

SiStatus ExchangingUsb::SI_GetProductString(std::uint32_t deviceNum, char* buffer,
                                            std::uint32_t options) {
    call("SI_GetProductString");
    return ForwardingUsb::SI_GetProductString(deviceNum, buffer, options);
}

SiStatus ExchangingUsb::SI_Open(std::uint32_t deviceNum, SiHandle* handle) {
    call("SI_Open");
    return ForwardingUsb::SI_Open(deviceNum, handle);
}

SiStatus ExchangingUsb::SI_Close(SiHandle handle) {
    call("SI_Close");
    return ForwardingUsb::SI_Close(handle);
}

SiStatus ExchangingUsb::SI_SetBaudRate(SiHandle handle, std::uint32_t baudRate) {
    call("SI_SetBaudRate");
    return ForwardingUsb::SI_SetBaudRate(handle, baudRate);
}

SiStatus ExchangingUsb::SI_SetTimeouts(std::uint32_t readTimeoutMs, std::uint32_t writeTimeoutMs) {
    call("SI_SetTimeouts");
    return ForwardingUsb::SI_SetTimeouts(readTimeoutMs, writeTimeoutMs);
}

SiStatus ExchangingUsb::setDeviceTimeouts(SiHandle handle, std::uint32_t readTimeoutMs,
                                          std::uint32_t writeTimeoutMs) {
    // Counted under the same name as SI_SetTimeouts, so one moment setting covers both entry
    // points.
    call("SI_SetTimeouts");
    return ForwardingUsb::setDeviceTimeouts(handle, readTimeoutMs, writeTimeoutMs);
}

SiStatus ExchangingUsb::SI_Write(SiHandle handle, const void* buffer, std::uint32_t bytesToWrite,
                                 std::uint32_t* bytesWritten) {
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    const bool blockFrame = bytesToWrite > 0 && (bytes[0] == 0xA1 || bytes[0] == 0xA2);
    // Named and counted before counting_ can turn on, so the check's own write is never counted.
    call(blockFrame ? "SI_Write (block frame)" : "SI_Write");
    const SiStatus status = ForwardingUsb::SI_Write(handle, buffer, bytesToWrite, bytesWritten);
    // Recognised by its length of 8 and its first three bytes, and only after forwarding. The
    // length test also guards the reads of bytes[1] and bytes[2].
    if (bytesToWrite == 8 && bytes[0] == 0x78 && bytes[1] == 0x87 && bytes[2] == 9) {
        counting_ = true;  // the check's command is out: its reply and all after it count
    }
    // The first block frame while counting is itself counted, since call ran first, but nothing
    // after it is. Block frames before the check do not end counting.
    done_ = done_ || (counting_ && blockFrame);
    return status;
}

SiStatus ExchangingUsb::SI_CheckRXQueue(SiHandle handle, std::uint32_t* numBytesInQueue,
                                        std::uint32_t* queueStatus) {
    call("SI_CheckRXQueue");
    return ForwardingUsb::SI_CheckRXQueue(handle, numBytesInQueue, queueStatus);
}

SiStatus ExchangingUsb::SI_Read(SiHandle handle, void* buffer, std::uint32_t bytesToRead,
                                std::uint32_t* bytesReturned) {
    call("SI_Read");
    return ForwardingUsb::SI_Read(handle, buffer, bytesToRead, bytesReturned);
}

SiStatus ExchangingUsb::waitForReceive(SiHandle handle, std::uint32_t timeoutMs) {
    call("waitForReceive");
    return ForwardingUsb::waitForReceive(handle, timeoutMs);
}

ExchangePlace::ExchangePlace(Clock& clock, Other kind)
    : a(bus.add(clock)), b(bus.add(clock)), other(kind), place(bus, [this] { exchange(); }) {
    // The other model keeps B's own serial, so only the identity's remaining fields differ.
    if (kind == Other::OtherModel) {
        const std::uint16_t serial = b.device().identity.serial;
        b.device().identity = *presetIdentity("other-model");
        b.device().identity.serial = serial;
    }
    // Starts with B unplugged, so only one device is on the bus until the exchange.
    b.unplug();
}

void ExchangePlace::exchange() {
    bus.act(0, [](VirtualZelmark& device) { device.unplug(); });
    // TheSameAgain plugs index 0 back in, while the other kinds bring in index 1.
    bus.act(other == Other::TheSameAgain ? 0 : 1, [](VirtualZelmark& device) { device.plug(); });
}

bool ExchangePlace::otherGotNothing() const {
    const EmulatorStats& stats = b.device().stats();
    return stats.updateCommands == 0 && stats.framesReceived == 0;
}

const char* otherName(ExchangePlace::Other other) {
    switch (other) {
        case ExchangePlace::Other::OtherModel:
            return "B of another model";
        case ExchangePlace::Other::FittingOtherSerial:
            return "a fitting B of another serial number";
        case ExchangePlace::Other::TheSameAgain:
            return "A plugged in again";
    }
    // Reached only for a value outside the three enumerators.
    return "";
}
