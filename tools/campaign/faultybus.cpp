/*
 * Sits between the window core and a VirtualBus, passing every call through and changing only
 * writes to the schedule's device. Each write first feeds the repeat count, then marks its target
 * as asked if it is an information command. Writes to the schedule's device go through
 * writeToFaulty, which may cut them at the pull byte, silence them or follow them with stray
 * bytes; writes to other devices are only recorded by noteOther. The exchange swaps the schedule's
 * device for the stranger at most once, from SI_Write or from outside, and reads only stamp when a
 * byte last arrived.
 */
#include "faultybus.h"

#include <algorithm>

#include "protocol.h"

namespace zelmark::campaign {

namespace {

// Judged on the size asked for, so a block frame that the pull cuts short still counts as one.
bool isBlockFrame(const std::uint8_t* bytes, std::uint32_t size) {
    return size == protocol::BlockFrameSize &&
           (bytes[0] == protocol::CodeBlockKind || bytes[0] == protocol::VectorBlockKind);
}

bool isCommand(const std::uint8_t* bytes, std::uint32_t size, std::uint8_t command) {
    return size == protocol::CommandFrameSize && bytes[2] == command;
}

}  // namespace

FaultyBus::FaultyBus(VirtualBus& bus, std::size_t faulty, std::size_t stranger, Clock& clock,
                     const FaultSchedule& schedule)
    : ForwardingUsb(bus),
      bus_(bus),
      faulty_(faulty),
      stranger_(stranger),
      clock_(clock),
      schedule_(schedule),
      asked_(bus.size(), false) {}

void FaultyBus::exchange() {
    // A second call, from SI_Write or from outside, leaves the bus alone; with no stranger there
    // is nothing to swap in.
    if (record_.exchanged || stranger_ == NoStranger) {
        return;
    }
    record_.exchanged = true;
    bus_.act(faulty_, [](VirtualZelmark& device) { device.unplug(); });
    bus_.act(stranger_, [](VirtualZelmark& device) { device.plug(); });
}

void FaultyBus::noteOther(std::size_t device, const std::uint8_t* bytes, std::uint32_t size) {
    const bool block = isBlockFrame(bytes, size);
    // Unchecked means the update command or a block frame to a device never asked for its
    // information; the stranger has every block frame counted, other devices only unchecked ones.
    const bool unchecked =
        !asked_[device] && (block || isCommand(bytes, size, protocol::CommandUpdate));
    if (device == stranger_) {
        record_.blockFramesToStranger += block ? 1 : 0;
        record_.uncheckedWrites += unchecked ? 1 : 0;
    } else {
        record_.blockFramesToOthers += (block && unchecked) ? 1 : 0;
    }
}

// Counted as the program would count them, at the moment it acts.
bool FaultyBus::severalAttached() const {
    std::uint32_t attached = 0;
    bus_.SI_GetNumDevices(&attached);
    return attached > 1;
}

SiStatus FaultyBus::SI_Open(std::uint32_t deviceNum, SiHandle* handle) {
    const SiStatus status = bus_.SI_Open(deviceNum, handle);
    if (status == SiSuccess) {
        // A fresh opening restarts the repeat count, so longestRepeat covers runs within one
        // opening.
        lastFrame_.clear();
        repeat_ = 0;
        // Counted only after a successful open, from the bus's count at that moment.
        if (severalAttached()) {
            ++record_.opensAmongSeveral;
        }
    }
    return status;
}

void FaultyBus::noteRepeat(const std::uint8_t* bytes, std::uint32_t size) {
    // Example: one frame written three times in a row leaves repeat_ at 3; a different frame
    // resets it to 1. Writes to every device count here.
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
    noteRepeat(bytes, bytesToWrite);
    const bool block = isBlockFrame(bytes, bytesToWrite);
    const std::optional<std::size_t> device = bus_.deviceOf(handle);
    // Marked before the exchange check, so the information command itself never brings on the
    // exchange.
    if (device && isCommand(bytes, bytesToWrite, protocol::CommandInformation)) {
        asked_[*device] = true;
        record_.lastAsked = device;
    }
    // An empty optional, for a handle the bus does not know, compares unequal and the write goes
    // straight through.
    if (device == faulty_) {
        const Exchange& exchange = schedule_.exchange;
        if (isCommand(bytes, bytesToWrite, protocol::CommandInformation)) {
            // Restarting here makes beforeWrite 1 the first write after the information command.
            writesSinceAsked_ = 0;
        } else if (++writesSinceAsked_ == exchange.beforeWrite &&
                   exchange.with != ExchangeWith::Nobody &&
                   exchange.moment == ExchangeMoment::BeforeWrite) {
            // The exchanging write skips writeToFaulty: writes_ does not number it, no block frame
            // is counted and it meets none of the schedule's faults.
            this->exchange();
            // The handle led to the device that is gone.
            return bus_.SI_Write(handle, buffer, bytesToWrite, bytesWritten);
        }
        record_.blockFramesWritten += block ? 1 : 0;
        return writeToFaulty(handle, bytes, bytesToWrite, bytesWritten);
    }
    if (device) {
        noteOther(*device, bytes, bytesToWrite);
    }
    return bus_.SI_Write(handle, buffer, bytesToWrite, bytesWritten);
}

SiStatus FaultyBus::writeToFaulty(SiHandle handle, const std::uint8_t* bytes,
                                  std::uint32_t bytesToWrite, std::uint32_t* bytesWritten) {
    // Strays and silentFromWrite are matched against this count, from 1, of writes to the
    // schedule's device.
    const unsigned write = ++writes_;
    std::uint32_t passed = bytesToWrite;
    bool pulled = false;
    // Example: with 100 bytes sent and pullAtByte 150, a 64-byte write passes 50 and fails;
    // bytesSent_ then sits at 150, so the pull happens once.
    if (schedule_.pullAtByte != 0 && bytesSent_ < schedule_.pullAtByte &&
        bytesSent_ + bytesToWrite >= schedule_.pullAtByte) {
        passed = static_cast<std::uint32_t>(schedule_.pullAtByte - bytesSent_);
        pulled = true;
    }
    bytesSent_ += passed;

    SiStatus status = SiSuccess;
    // The device gets a zero-byte write, yet the caller is told every passed byte went.
    if (schedule_.silentFromWrite != 0 && write >= schedule_.silentFromWrite) {
        // The bytes leave the host, but the device hears none of them.
        status = bus_.SI_Write(handle, bytes, 0, bytesWritten);
        *bytesWritten = status == SiSuccess ? passed : 0;
    } else {
        status = bus_.SI_Write(handle, bytes, passed, bytesWritten);
    }
    if (pulled) {
        bus_.act(faulty_, [](VirtualZelmark& device) { device.unplug(); });
        return SiIoFailed;
    }
    // Stray bytes come between the device's replies. Inside the information reply they would
    // change the record itself, which carries no check of its own: no program could see them.
    const bool asksForInformation =
        bytesToWrite == protocol::CommandFrameSize && bytes[2] == protocol::CommandInformation;
    // A write that failed or asked for information brings none of its strays; they are not
    // delivered later.
    if (status == SiSuccess && !asksForInformation) {
        for (const StrayBytes& stray : schedule_.strays) {
            if (stray.afterWrite == write) {
                bus_.act(faulty_, [&](VirtualZelmark& device) {
                    device.strayFromDevice(stray.bytes, stray.delayUs);
                });
            }
        }
    }
    return status;
}

SiStatus FaultyBus::SI_Read(SiHandle handle, void* buffer, std::uint32_t bytesToRead,
                            std::uint32_t* bytesReturned) {
    const SiStatus status = bus_.SI_Read(handle, buffer, bytesToRead, bytesReturned);
    // Stamped for a byte from any device, not only the schedule's.
    if (status == SiSuccess && *bytesReturned > 0) {
        record_.lastHeardUs = clock_.nowUs();
    }
    return status;
}

}  // namespace zelmark::campaign
