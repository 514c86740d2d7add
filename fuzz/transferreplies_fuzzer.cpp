// The stream of replies during a transfer: the virtual Zelmark answers each frame as the input
// says (ACK, NAK, nothing, late, a byte that is neither, a damaged frame, stray bytes on the line,
// a write that takes half the frame). Whatever comes, the transfer writes no frame more often
// than its attempts allow, ends within the promised time of the device's last byte, and reports
// success only when the device's flash holds the image, however late the replies come.
//
// Input: a byte of settings (bit 0: strict reads; bits 1-2: how late a late reply is), then one
// byte per frame as the device counts them (resends included): its low three bits the fault,
// the rest its detail.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "campaignrun.h"
#include "drivenlink.h"
#include "faultybus.h"
#include "protocol.h"
#include "virtualbus.h"
#include "virtualzelmark.h"

using namespace zelmark;
using namespace zelmark::campaign;

namespace {

// How late a late reply is, on top of the device's programming time: up to the latest the
// campaign draws, and later still.
constexpr std::uint32_t LateMs[] = {200, 900, LongestLateDelayMs, 2900};
constexpr std::size_t MaxFrames = 200;

// The frames the input names are counted from 1 after the update command; the bus counts its
// writes from 1 with the update command.
FaultSchedule scheduleOf(const std::uint8_t* data, std::size_t size) {
    FaultSchedule s;
    s.readMode = (data[0] & 1) ? ReadMode::Strict : ReadMode::Early;
    s.transfer.lateDelayMs = LateMs[(data[0] >> 1) & 3];
    for (std::size_t i = 1; i < size && i <= MaxFrames; ++i) {
        const auto frame = static_cast<unsigned>(i);
        const std::uint8_t detail = data[i] >> 3;
        switch (data[i] & 7) {
            case 1:
                s.transfer.nak.atFrames.insert(frame);
                break;
            case 2:
                s.transfer.lostReply.atFrames.insert(frame);
                break;
            case 3:
                s.transfer.lateReply.atFrames.insert(frame);
                break;
            case 4:
                s.transfer.garbageReply.atFrames.insert(frame);
                break;
            case 5:
                s.transfer.corruptFrame.atFrames.insert(frame);
                break;
            case 6: {
                // A stray ACK cannot be told from the device's: never one of these.
                const std::uint8_t stray = detail == protocol::Ack ? protocol::Nak : detail;
                s.strays.push_back({frame + 1, std::uint64_t{detail} * 2000,
                                    std::vector<std::uint8_t>(1 + (detail & 3), stray)});
                break;
            }
            case 7:
                s.shortWrites.insert(frame + 1);
                break;
            default:
                break;
        }
    }
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const FaultSchedule schedule = scheduleOf(data, size);
    VirtualClock clock;
    VirtualBus devices;
    VirtualZelmark& device = devices.add(clock);
    device.readMode = schedule.readMode;
    device.device().faults = schedule.transfer;
    device.shortWrites = schedule.shortWrites;
    FaultyBus bus(devices, 0, FaultyBus::NoStranger, clock, schedule);
    DrivenLink link(bus, clock, embeddedImage());
    TransferObserver observer;
    link.open();  // as the device is held open from its check
    const TransferResult result = link.sendFirmware(observer);

    if (result.outcome == TransferOutcome::Completed && !device.flashEquals(embeddedImage())) {
        std::abort();  // success without the image in the device
    }
    if (bus.record().longestRepeat > protocol::MaxFrameAttempts) {
        std::abort();
    }
    if (clock.nowUs() - bus.record().lastHeardUs > HangLimitUs) {
        std::abort();
    }
    return 0;
}
