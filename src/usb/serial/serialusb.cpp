/*
 * Runs the backend interface on a POSIX serial-port file descriptor. candidates decides which
 * ports count as devices: the fixed path alone, or the matching ports (only those carrying the
 * followed serial when one is set), sorted by path. SI_Open opens one of them raw, locked and
 * exclusive, and stores its descriptor, path and a fresh handle. Every later call takes the mutex,
 * checks the handle and hang-up state through checkHandle, then uses the non-blocking descriptor,
 * waiting with poll up to the set time-outs.
 */
#include "serialusb.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace zelmark {

std::vector<SerialUsb::Candidate> SerialUsb::candidates() const {
    std::vector<Candidate> found;
    if (!fixedPath_.isEmpty()) {
        // Its USB serial number is looked up when asked for: finding it means going through
        // every serial port the system has.
        if (QFileInfo::exists(fixedPath_)) {
            // A fixed path counts as one device only while the file exists, with a fixed
            // description and an empty serial; the serial is filled in by SI_GetProductString.
            found.push_back({fixedPath_, QStringLiteral("Zelmark"), {}});
        }
        return found;
    }
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        if (info.hasVendorIdentifier() && info.hasProductIdentifier() &&
            info.vendorIdentifier() == ZelmarkUsbVendorId &&
            info.productIdentifier() == ZelmarkUsbProductId &&
            (followedSerial_.isEmpty() || info.serialNumber() == followedSerial_)) {
            found.push_back({info.systemLocation(), info.description(), info.serialNumber()});
        }
    }
    // Sorting by path keeps the numbers stable while the set of ports stays the same: with
    // /dev/ttyUSB1 and /dev/ttyUSB0 attached, number 0 is /dev/ttyUSB0.
    std::sort(found.begin(), found.end(),
              [](const Candidate& a, const Candidate& b) { return a.path < b.path; });
    return found;
}

std::unique_ptr<SerialUsb> SerialUsb::following(QString usbSerial) {
    auto usb = std::make_unique<SerialUsb>();
    usb->followedSerial_ = std::move(usbSerial);
    return usb;
}

QString SerialUsb::portPath() const {
    // While a port is open, its held path is returned even if a rescan would now order the ports
    // differently or no longer find it.
    if (open_) {
        return openPath_;
    }
    const auto found = candidates();
    return found.empty() ? fixedPath_ : found.front().path;
}

SiStatus SerialUsb::SI_GetNumDevices(std::uint32_t* numDevices) {
    const std::lock_guard lock(mutex_);
    auto found = candidates();
    // The port we hold counts as gone once the OS reported it failing (cable pulled).
    if (open_ && failed_) {
        // The erase matches by path, so with a fixed path the single entry is removed and the
        // count drops to 0.
        found.erase(std::remove_if(found.begin(), found.end(),
                                   [&](const Candidate& c) { return c.path == openPath_; }),
                    found.end());
    }
    if (numDevices) {
        *numDevices = static_cast<std::uint32_t>(found.size());
    }
    return found.empty() ? SiDeviceNotFound : SiSuccess;
}

SiStatus SerialUsb::SI_GetProductString(std::uint32_t deviceNum, char* buffer,
                                        std::uint32_t options) {
    const std::lock_guard lock(mutex_);
    const auto found = candidates();
    if (deviceNum >= found.size()) {
        return SiDeviceNotFound;
    }
    const Candidate& device = found[deviceNum];
    // A pseudo-terminal has no USB serial number; a real port given by its path has one.
    const QString usbSerial =
        fixedPath_.isEmpty() ? device.usbSerial : QSerialPortInfo(fixedPath_).serialNumber();
    const QByteArray text =
        (options == SiReturnSerialNumber ? usbSerial : device.description).toUtf8();
    // Longer text is cut to SiMaxDeviceStringLength - 1 bytes so that the terminating zero always
    // fits in the buffer.
    const std::size_t n = std::min<std::size_t>(text.size(), SiMaxDeviceStringLength - 1);
    std::memcpy(buffer, text.constData(), n);
    buffer[n] = '\0';
    return SiSuccess;
}

namespace {

using Steady = std::chrono::steady_clock;

speed_t speedOf(std::uint32_t baudRate) {
    switch (baudRate) {
        case 9600:
            return B9600;
        case 19200:
            return B19200;
        case 38400:
            return B38400;
        case 57600:
            return B57600;
        case 115200:
            return B115200;
        case 230400:
            return B230400;
        case 460800:
            return B460800;
        case 921600:
            return B921600;
        default:
            // B0 marks a rate with no termios constant; SI_SetBaudRate turns it into
            // SiInvalidParameter before any setting is applied.
            return B0;
    }
}

// Raw bytes, 8 data bits, no parity, one stop bit, no flow control: the bridge's line.
bool makeRaw(int fd) {
    termios settings{};
    if (::tcgetattr(fd, &settings) != 0) {
        return false;
    }
    ::cfmakeraw(&settings);
    settings.c_cflag |= CLOCAL | CREAD;
    settings.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS);
    settings.c_iflag &= ~(IXON | IXOFF | IXANY);
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    return ::tcsetattr(fd, TCSANOW, &settings) == 0;
}

}  // namespace

SiStatus SerialUsb::SI_Open(std::uint32_t deviceNum, SiHandle* handle) {
    const std::lock_guard lock(mutex_);
    // One port per backend: a second open on the same object is refused until SI_Close.
    if (open_) {
        return SiDeviceBusy;
    }
    const auto found = candidates();
    if (found.empty() || deviceNum >= found.size()) {
        return SiDeviceNotFound;
    }
    const QString path = found[deviceNum].path;
    const QByteArray native = path.toLocal8Bit();
    if (::access(native.constData(), R_OK | W_OK) != 0) {
        return SiAccessDenied;
    }
    // O_NONBLOCK makes later reads and writes return EAGAIN instead of blocking; O_NOCTTY keeps
    // the port from becoming the controlling terminal.
    const int fd = ::open(native.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return errno == EACCES || errno == EPERM ? SiAccessDenied
               : errno == EBUSY                  ? SiDeviceBusy
                                                 : SiIoFailed;
    }
    // One program at a time on the port: another one of ours holds it with the same lock, and
    // other programs that do not take it meet TIOCEXCL (the superuser excepted).
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return SiDeviceBusy;
    }
    ::ioctl(fd, TIOCEXCL);
    if (!makeRaw(fd)) {
        ::close(fd);
        return SiIoFailed;
    }
    ::tcflush(fd, TCIOFLUSH);
    fd_ = fd;
    open_ = true;
    failed_ = false;
    openPath_ = path;
    // Handles count up per backend, so a handle from an earlier open no longer matches after a
    // reopen.
    handle_ = nextHandle_++;
    *handle = handle_;
    return SiSuccess;
}

// Called from SI_Close under the mutex and from the destructor; it clears failed_ so that the next
// open starts fresh.
void SerialUsb::closePort() {
    if (fd_ >= 0) {
        ::ioctl(fd_, TIOCNXCL);
        ::close(fd_);  // the lock goes with it
    }
    fd_ = -1;
    open_ = false;
    failed_ = false;
}

SerialUsb::~SerialUsb() {
    closePort();
}

SiStatus SerialUsb::SI_Close(SiHandle handle) {
    const std::lock_guard lock(mutex_);
    if (!open_ || handle != handle_) {
        return SiInvalidHandle;
    }
    closePort();
    return SiSuccess;
}

SiStatus SerialUsb::checkHandle(SiHandle handle) {
    if (!open_ || handle != handle_) {
        return SiInvalidHandle;
    }
    if (!failed_) {
        // A pulled cable shows as a hang-up on the port.
        pollfd watched{fd_, 0, 0};
        // With no events requested and a zero time-out, this is a pure check: poll reports
        // hang-ups and errors even when they are not asked for.
        if (::poll(&watched, 1, 0) > 0 && (watched.revents & (POLLHUP | POLLERR | POLLNVAL))) {
            failed_ = true;
        }
    }
    // failed_ sticks: once it is set, every call that goes through checkHandle returns SiIoFailed
    // until the port is closed.
    return failed_ ? SiIoFailed : SiSuccess;
}

bool SerialUsb::waitFor(short events, std::uint32_t timeoutMs) {
    const auto deadline = Steady::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // The time left is recomputed and rounded up on each round, so a poll interrupted by a
        // signal resumes with what remains; a passed deadline gives 0, one last check.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Steady::now());
        pollfd watched{fd_, events, 0};
        const int ready =
            ::poll(&watched, 1, static_cast<int>(std::max<long long>(0, left.count())));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready > 0 && (watched.revents & (POLLHUP | POLLERR | POLLNVAL))) {
            failed_ = true;
            return false;
        }
        return ready > 0;
    }
}

SiStatus SerialUsb::SI_SetBaudRate(SiHandle handle, std::uint32_t baudRate) {
    const std::lock_guard lock(mutex_);
    if (const SiStatus status = checkHandle(handle); status != SiSuccess) {
        return status;
    }
    const speed_t speed = speedOf(baudRate);
    termios settings{};
    // The rate is checked before the port is touched, so 14400, or any other rate not in speedOf,
    // leaves the line as it was.
    if (speed == B0 || ::tcgetattr(fd_, &settings) != 0) {
        return SiInvalidParameter;
    }
    ::cfsetispeed(&settings, speed);
    ::cfsetospeed(&settings, speed);
    return ::tcsetattr(fd_, TCSANOW, &settings) == 0 ? SiSuccess : SiInvalidParameter;
}

SiStatus SerialUsb::SI_SetTimeouts(std::uint32_t readTimeoutMs, std::uint32_t writeTimeoutMs) {
    const std::lock_guard lock(mutex_);
    readTimeoutMs_ = readTimeoutMs;
    writeTimeoutMs_ = writeTimeoutMs;
    return SiSuccess;
}

// Returns once every byte has been handed to the OS, or the write time-out has passed.
SiStatus SerialUsb::SI_Write(SiHandle handle, const void* buffer, std::uint32_t bytesToWrite,
                             std::uint32_t* bytesWritten) {
    const std::lock_guard lock(mutex_);
    *bytesWritten = 0;
    if (const SiStatus status = checkHandle(handle); status != SiSuccess) {
        return status;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    // One deadline covers the whole buffer, not each chunk: with a 500 ms time-out, after 300 ms
    // of waiting for room, 200 ms are left for the rest.
    const auto deadline = Steady::now() + std::chrono::milliseconds(writeTimeoutMs_);
    while (*bytesWritten < bytesToWrite) {
        const ssize_t n = ::write(fd_, bytes + *bytesWritten, bytesToWrite - *bytesWritten);
        if (n > 0) {
            *bytesWritten += static_cast<std::uint32_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // EAGAIN means the OS buffer is full and goes on to the wait; any other error marks the
        // port as failed.
        if (n < 0 && errno != EAGAIN) {
            failed_ = true;
            return SiIoFailed;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Steady::now());
        if (left.count() <= 0 || !waitFor(POLLOUT, static_cast<std::uint32_t>(left.count()))) {
            return failed_ ? SiIoFailed : SiWriteTimeout;
        }
    }
    return SiSuccess;
}

std::uint32_t SerialUsb::arrivedBytes() {
    int inOs = 0;
    if (::ioctl(fd_, FIONREAD, &inOs) != 0 || inOs < 0) {
        inOs = 0;
    }
    return static_cast<std::uint32_t>(inOs);
}

SiStatus SerialUsb::SI_CheckRXQueue(SiHandle handle, std::uint32_t* numBytesInQueue,
                                    std::uint32_t* queueStatus) {
    const std::lock_guard lock(mutex_);
    *numBytesInQueue = 0;
    *queueStatus = 0;
    if (const SiStatus status = checkHandle(handle); status != SiSuccess) {
        return status;
    }
    *numBytesInQueue = arrivedBytes();
    return SiSuccess;
}

// Returns what has arrived, up to bytesToRead; waits up to the read time-out for the first byte.
SiStatus SerialUsb::SI_Read(SiHandle handle, void* buffer, std::uint32_t bytesToRead,
                            std::uint32_t* bytesReturned) {
    const std::lock_guard lock(mutex_);
    *bytesReturned = 0;
    if (const SiStatus status = checkHandle(handle); status != SiSuccess) {
        return status;
    }
    // A read time-out is not an error: it returns success with bytesReturned at 0, and the caller
    // tells silence by that count.
    if (arrivedBytes() == 0 && !waitFor(POLLIN, readTimeoutMs_)) {
        return failed_ ? SiIoFailed : SiSuccess;
    }
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, bytesToRead);
        if (n > 0) {
            *bytesReturned = static_cast<std::uint32_t>(n);
            return SiSuccess;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno == EAGAIN) {
            return SiSuccess;
        }
        // The end of the file, or an error: the port hung up.
        failed_ = true;
        return SiIoFailed;
    }
}

SiStatus SerialUsb::waitForReceive(SiHandle handle, std::uint32_t timeoutMs) {
    const std::lock_guard lock(mutex_);
    if (const SiStatus status = checkHandle(handle); status != SiSuccess) {
        return status;
    }
    if (arrivedBytes() == 0) {
        waitFor(POLLIN, timeoutMs);
    }
    // The handle is checked again after the wait, so a hang-up noted by waitFor is reported as
    // SiIoFailed and a plain time-out as success.
    return checkHandle(handle);
}

}  // namespace zelmark
