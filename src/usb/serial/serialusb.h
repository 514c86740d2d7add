#pragma once

#include <QString>
#include <QtGlobal>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "usbheader.h"

// The Zelmark's USB bridge (a CP210x, 10C4:EA61) as the OS's serial port. Device index N is the
// N-th such port in name order; a port path given at construction is used instead of the search
// (pseudo-terminals in tests, --port on the command line), or the ports of one bridge followed by
// its USB serial number (a device of a service bench). Which device a program may open among
// several is not decided here but in the device choice above every backend (devicechoice.h).
//
// One device is open at a time. The port is held open from a device's check through its transfer
// and its version check, and a bench reads a device on one thread and updates it on another: so
// the port is the OS's file descriptor itself, which any thread may use, and not a QSerialPort,
// which belongs to the thread that made it and its event loop. One call at a time goes to it.
namespace zelmark {

inline constexpr quint16 ZelmarkUsbVendorId = 0x10C4;
inline constexpr quint16 ZelmarkUsbProductId = 0xEA61;

class SerialUsb final : public UsbXpress {
public:
    SerialUsb() = default;
    explicit SerialUsb(QString portPath) : fixedPath_(std::move(portPath)) {}
    ~SerialUsb() override;
    SerialUsb(const SerialUsb&) = delete;
    SerialUsb& operator=(const SerialUsb&) = delete;
    // The Zelmark whose bridge carries this USB serial number, on whichever port it is attached
    // now: a device that is unplugged and plugged in again may come back under another name.
    static std::unique_ptr<SerialUsb> following(QString usbSerial);

    // The path of the port that SI_Open opened or would open, for messages to the user.
    QString portPath() const;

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
    struct Candidate {
        QString path;
        QString description;
        QString usbSerial;
    };
    std::vector<Candidate> candidates() const;
    SiStatus checkHandle(SiHandle handle);
    // Bytes that have arrived and wait in the OS.
    std::uint32_t arrivedBytes();
    // Waits up to timeoutMs for bytes to read (POLLIN) or room to write (POLLOUT); notes a
    // hang-up (the cable pulled) as the port failing. Whether the port is ready.
    bool waitFor(short events, std::uint32_t timeoutMs);
    void closePort();

    QString fixedPath_;
    QString followedSerial_;  // when not empty: only the ports of the bridge with this number
    QString openPath_;
    std::mutex mutex_;
    int fd_ = -1;  // while open
    bool open_ = false;
    bool failed_ = false;
    SiHandle handle_ = 0;
    SiHandle nextHandle_ = 1;
    std::uint32_t readTimeoutMs_ = 500;
    std::uint32_t writeTimeoutMs_ = 500;
};

}  // namespace zelmark
