#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "clock.h"
#include "faultschedule.h"
#include "forwardingusb.h"
#include "virtualbus.h"

// The line of one campaign run: a bus of virtual Zelmarks behind the nine calls, with what the
// schedule adds to the traffic of the schedule's own device that the device itself does not do
// (the cable pulled at a byte, a device that hears nothing, stray bytes on the line), and a
// record of what went over it that the campaign's rules are checked against. Any other device
// on the bus is left as it is: what the program sends it is only recorded. The bus also holds
// the Zelmark that the schedule's exchange puts in the device's place.
namespace zelmark::campaign {

struct BusRecord {
    unsigned blockFramesWritten = 0;  // writes of a block frame to the schedule's device
    // The longest run of writes of one and the same frame within one opening of a device.
    unsigned longestRepeat = 0;
    // When the program last read a byte from any device; 0 when it never did.
    std::uint64_t lastHeardUs = 0;
    // What the program did while more than one Zelmark was attached. No program here chooses a
    // device, so it may open none of them then, let alone send one a block.
    unsigned opensAmongSeveral = 0;
    // Writes of a block frame, whole or not, to the second Zelmark beside the schedule's before
    // it was asked for its information (once the schedule's device is gone, the second one may
    // be read and updated in its place).
    unsigned blockFramesToOthers = 0;
    // The device (as added) last asked for its information.
    std::optional<std::size_t> lastAsked;

    // The exchange: whether it happened, the block frames the Zelmark put in the device's place
    // got, and the update commands and block frames it got before it was ever asked for its
    // information (a device that was not checked).
    bool exchanged = false;
    unsigned blockFramesToStranger = 0;
    unsigned uncheckedWrites = 0;
};

class FaultyBus final : public ForwardingUsb {
public:
    // faulty: the bus's number (as added) of the schedule's device; stranger: that of the
    // Zelmark the exchange puts in its place, or NoStranger on a bus that has none (the
    // schedule then exchanges nothing).
    static constexpr std::size_t NoStranger = ~std::size_t{0};
    FaultyBus(VirtualBus& bus, std::size_t faulty, std::size_t stranger, Clock& clock,
              const FaultSchedule& schedule);

    const BusRecord& record() const { return record_; }
    // The schedule's device pulled out and the stranger plugged in: under the same device number
    // as long as no other device is plugged in or pulled out meanwhile.
    void exchange();

    SiStatus SI_Open(std::uint32_t deviceNum, SiHandle* handle) override;
    SiStatus SI_Write(SiHandle handle, const void* buffer, std::uint32_t bytesToWrite,
                      std::uint32_t* bytesWritten) override;
    SiStatus SI_Read(SiHandle handle, void* buffer, std::uint32_t bytesToRead,
                     std::uint32_t* bytesReturned) override;

private:
    bool severalAttached() const;
    void noteRepeat(const std::uint8_t* bytes, std::uint32_t size);
    // A write on the schedule's device, with the schedule's faults.
    SiStatus writeToFaulty(SiHandle handle, const std::uint8_t* bytes, std::uint32_t bytesToWrite,
                           std::uint32_t* bytesWritten);

    // A write to a device other than the schedule's, recorded.
    void noteOther(std::size_t device, const std::uint8_t* bytes, std::uint32_t size);

    VirtualBus& bus_;
    std::size_t faulty_;
    std::size_t stranger_;
    Clock& clock_;
    const FaultSchedule& schedule_;
    std::vector<bool> asked_;        // by device (as added): asked for its information
    unsigned writesSinceAsked_ = 0;  // to the schedule's device, after its information command
    unsigned writes_ = 0;            // to the schedule's device
    std::uint64_t bytesSent_ = 0;
    std::vector<std::uint8_t> lastFrame_;
    unsigned repeat_ = 0;
    BusRecord record_;
};

}  // namespace zelmark::campaign
