#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "clock.h"
#include "forwardingusb.h"
#include "virtualbus.h"
#include "virtualzelmark.h"

// A Zelmark's place where, just before a chosen call of the device interface, the device is
// exchanged for another: A's cable pulled, B's plugged in at the same place. The calls are
// counted from the one after the first information command (the device's check) to the first
// block frame, so that a test can make the exchange just before each of them in turn.
class ExchangingUsb final : public zelmark::ForwardingUsb {
public:
    ExchangingUsb(zelmark::UsbXpress& inner, std::function<void()> exchange)
        : ForwardingUsb(inner), exchange_(std::move(exchange)) {}

    // The exchange comes just before this call of the count (from 1; 0: never).
    unsigned exchangeBefore = 0;
    // The calls counted, by name, up to and with the first block frame's write.
    std::vector<std::string> counted;
    // Whether the exchange has been made.
    bool exchanged() const { return exchangeBefore != 0 && counted.size() >= exchangeBefore; }

    zelmark::SiStatus SI_GetNumDevices(std::uint32_t* numDevices) override;
    zelmark::SiStatus SI_GetProductString(std::uint32_t deviceNum, char* buffer,
                                          std::uint32_t options) override;
    zelmark::SiStatus SI_Open(std::uint32_t deviceNum, zelmark::SiHandle* handle) override;
    zelmark::SiStatus SI_Close(zelmark::SiHandle handle) override;
    zelmark::SiStatus SI_SetBaudRate(zelmark::SiHandle handle, std::uint32_t baudRate) override;
    zelmark::SiStatus SI_SetTimeouts(std::uint32_t readTimeoutMs,
                                     std::uint32_t writeTimeoutMs) override;
    zelmark::SiStatus SI_Write(zelmark::SiHandle handle, const void* buffer,
                               std::uint32_t bytesToWrite, std::uint32_t* bytesWritten) override;
    zelmark::SiStatus SI_CheckRXQueue(zelmark::SiHandle handle, std::uint32_t* numBytesInQueue,
                                      std::uint32_t* queueStatus) override;
    zelmark::SiStatus SI_Read(zelmark::SiHandle handle, void* buffer, std::uint32_t bytesToRead,
                              std::uint32_t* bytesReturned) override;
    zelmark::SiStatus waitForReceive(zelmark::SiHandle handle, std::uint32_t timeoutMs) override;
    zelmark::SiStatus setDeviceTimeouts(zelmark::SiHandle handle, std::uint32_t readTimeoutMs,
                                        std::uint32_t writeTimeoutMs) override;

private:
    // Counts the call and makes the exchange when its turn has come.
    void call(const char* name);

    std::function<void()> exchange_;
    bool counting_ = false;
    bool done_ = false;  // the first block frame has been written
};

// Two Zelmarks for one place on a virtual bus: A, which fits and is plugged in, and B, another
// one (of another model, or fitting with another serial number) waiting beside it unplugged. Or
// the owner pulls A's cable and plugs A in again.
struct ExchangePlace {
    enum class Other { OtherModel, FittingOtherSerial, TheSameAgain };

    ExchangePlace(zelmark::Clock& clock, Other other);
    // A's cable pulled, B's plugged in (or A's again).
    void exchange();
    // B was told neither to take an image nor given a block frame.
    bool otherGotNothing() const;

    zelmark::VirtualBus bus;
    zelmark::VirtualZelmark& a;
    zelmark::VirtualZelmark& b;
    Other other;
    ExchangingUsb place;
};

// What each row of the tables puts in A's place.
inline constexpr ExchangePlace::Other EveryOther[] = {ExchangePlace::Other::OtherModel,
                                                      ExchangePlace::Other::FittingOtherSerial,
                                                      ExchangePlace::Other::TheSameAgain};
const char* otherName(ExchangePlace::Other other);

// The rows of an exchange table: each other device, exchanged just before each of the road's
// calls in turn, with a trace that names both.
template <typename Row>
void forEveryExchange(const std::vector<std::string>& calls, Row row) {
    for (const ExchangePlace::Other other : EveryOther) {
        for (unsigned before = 1; before <= calls.size(); ++before) {
            SCOPED_TRACE(std::string(otherName(other)) + ", exchanged just before call " +
                         std::to_string(before) + ", " + calls[before - 1]);
            row(other, before);
        }
    }
}
