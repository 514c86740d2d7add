#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "clock.h"
#include "firmwareimage.h"
#include "usbheader.h"
#include "zelmarkemulator.h"

// A Zelmark on a USB cable, inside the process: the UsbXpress calls on one side, the emulated
// device on the other, and between them a serial line whose timing runs on the clock. Every byte
// costs 10.85 us on the wire (921600 baud, 8N1) in each direction; the device's answers become
// readable when their last byte has arrived, as a USB packet does.
namespace zelmark {

struct WireStats {
    std::uint64_t bytesToDevice = 0;
    std::uint64_t bytesFromDevice = 0;
    // Time SI_Read spent waiting for bytes that had not arrived when it was called.
    std::uint64_t readWaitUs = 0;
};

// When a read comes back. The library's description says only that a read may return fewer
// bytes than asked for; a real library may take either reading.
enum class ReadMode {
    Early,   // as soon as anything has arrived (waiting up to the read time-out for a first byte)
    Strict,  // when the count asked for has arrived or the read time-out has passed
};
const char* readModeName(ReadMode mode);  // "early", "strict"

class VirtualZelmark final : public UsbXpress {
public:
    static constexpr std::uint64_t ByteTimeNs = 10851;  // 10 bits at 921600 baud

    explicit VirtualZelmark(Clock& clock);

    ZelmarkEmulator& device() { return device_; }
    const ZelmarkEmulator& device() const { return device_; }

    // The cable. A pulled cable makes every call fail and the device count read none.
    void plug();
    void unplug();
    bool plugged() const;

    // An owner who does as told once an update has completed: the cable is pulled this long after
    // the device took the new program's last block, and put back as long after that. Never when
    // not set.
    std::optional<std::uint64_t> reconnectAfterUpdateUs;

    // Knobs for what the OS would report.
    SiStatus openStatus = SiSuccess;  // what SI_Open answers while the cable is in
    bool productStringFails = false;  // the device does not answer the product-string request
    std::string productString = "Zelmark";
    std::string usbSerialNumber = "0001";  // the bridge's, with the serial-number option

    // How the library behaves where its description leaves it open.
    ReadMode readMode = ReadMode::Early;
    // These writes, counted from 1 since the device was opened, take only half of the bytes and
    // report success with that count.
    std::set<unsigned> shortWrites;
    // These reads, counted from 1 since the device was opened, report success with nothing read
    // although bytes are queued.
    std::set<unsigned> emptyReads;

    // Bytes on the line from the device's side that are no answer of its own (noise, a stray
    // byte): readable delayUs from now, in arrival order among the device's answers. Nothing
    // arrives while the cable is out.
    void strayFromDevice(std::vector<std::uint8_t> bytes, std::uint64_t delayUs);

    bool isOpen() const { return open_; }
    const WireStats& wireStats() const { return wire_; }
    bool flashEquals(ImageBytes image) const;

    // Called with each block frame the device has received (1-based, resends included), before
    // its answer is scheduled. Tests and the demo panel use it to act in the middle of a transfer.
    std::function<void(unsigned frame)> onBlockFrame;
    // Called with the code of each command frame the device has received, before its answer is
    // scheduled.
    std::function<void(std::uint8_t code)> onCommand;

    SiStatus SI_GetNumDevices(std::uint32_t* numDevices) override;
    SiStatus SI_GetProductString(std::uint32_t deviceNum, char* buffer,
                                 std::uint32_t options) override;
    SiStatus SI_Open(std::uint32_t deviceNum, SiHandle* handle) override;
    SiStatus SI_Close(SiHandle handle) override;
    SiStatus SI_SetBaudRate(SiHandle handle, std::uint32_t baudRate) override;
    SiStatus SI_SetTimeouts(std::uint32_t readTimeoutMs, std::uint32_t writeTimeoutMs) override;
    SiStatus SI_Write(SiHandle handle, const void* buffer, std::uint32_t bytesToWrite,
                      std::uint32_t* bytesWritten) override;
    SiStatus SI_CheckRXQueue(SiHandle handle, std::uint32_t* numBytesInQueue,
                             std::uint32_t* queueStatus) override;
    SiStatus SI_Read(SiHandle handle, void* buffer, std::uint32_t bytesToRead,
                     std::uint32_t* bytesReturned) override;
    SiStatus waitForReceive(SiHandle handle, std::uint32_t timeoutMs) override;

private:
    struct Packet {
        std::uint64_t readableAtUs;
        std::vector<std::uint8_t> bytes;
        std::size_t consumed = 0;
    };

    static std::uint64_t wireUs(std::uint64_t bytes) { return (bytes * ByteTimeNs + 999) / 1000; }
    SiStatus checkHandle(SiHandle handle) const;
    // Queues bytes from the device's side, in the order of their arrival.
    void arrive(Packet packet);
    std::uint32_t readableBytes() const;
    // When the next answer on its way becomes readable; Never when none is.
    std::uint64_t nextArrivalUs() const;
    // Sleeps until count bytes are readable, the cable is pulled, or timeoutMs has passed.
    void sleepUntilReadable(std::uint32_t timeoutMs, std::uint32_t count = 1);
    // Pulls or puts back the cable when the time for it has come: a pull scheduled at a frame,
    // or the owner's reconnection after an update.
    void noticeUnplug();
    void putCableIn();

    static constexpr std::uint64_t Never = std::numeric_limits<std::uint64_t>::max();

    Clock& clock_;
    ZelmarkEmulator device_;
    bool cableIn_ = true;
    std::uint64_t cablePulledAtUs_ = Never;
    std::uint64_t updatedAtUs_ = Never;  // the update's last block was taken
    bool open_ = false;
    bool handleLost_ = false;  // the device went away while open: the handle stays dead
    SiHandle handle_ = 0;
    SiHandle nextHandle_ = 1;
    unsigned writesSinceOpen_ = 0;
    unsigned readsSinceOpen_ = 0;
    std::uint32_t readTimeoutMs_ = 0;
    std::uint32_t writeTimeoutMs_ = 0;
    std::uint64_t lineFreeAtUs_ = 0;   // host to device
    std::uint64_t replyFreeAtUs_ = 0;  // device to host
    std::deque<Packet> received_;
    WireStats wire_;
};

}  // namespace zelmark
