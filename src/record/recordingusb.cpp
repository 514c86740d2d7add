#include "recordingusb.h"

namespace zelmark {

void RecordingUsb::startTrace() {
    trace_.str({});
    tracer_ = std::make_unique<TracingUsb>(inner_, clock_, trace_);
}

std::string RecordingUsb::takeTrace() {
    tracer_.reset();
    std::string trace = trace_.str();
    trace_.str({});
    return trace;
}

SiStatus RecordingUsb::SI_GetNumDevices(std::uint32_t* numDevices) {
    return current().SI_GetNumDevices(numDevices);
}

SiStatus RecordingUsb::SI_GetProductString(std::uint32_t deviceNum, char* buffer,
                                           std::uint32_t options) {
    return current().SI_GetProductString(deviceNum, buffer, options);
}

SiStatus RecordingUsb::SI_Open(std::uint32_t deviceNum, SiHandle* handle) {
    return current().SI_Open(deviceNum, handle);
}

SiStatus RecordingUsb::SI_Close(SiHandle handle) {
    return current().SI_Close(handle);
}

SiStatus RecordingUsb::SI_SetBaudRate(SiHandle handle, std::uint32_t baudRate) {
    return current().SI_SetBaudRate(handle, baudRate);
}

SiStatus RecordingUsb::SI_SetTimeouts(std::uint32_t readTimeoutMs, std::uint32_t writeTimeoutMs) {
    return current().SI_SetTimeouts(readTimeoutMs, writeTimeoutMs);
}

SiStatus RecordingUsb::SI_Write(SiHandle handle, const void* buffer, std::uint32_t bytesToWrite,
                                std::uint32_t* bytesWritten) {
    return current().SI_Write(handle, buffer, bytesToWrite, bytesWritten);
}

SiStatus RecordingUsb::SI_CheckRXQueue(SiHandle handle, std::uint32_t* numBytesInQueue,
                                       std::uint32_t* queueStatus) {
    return current().SI_CheckRXQueue(handle, numBytesInQueue, queueStatus);
}

SiStatus RecordingUsb::SI_Read(SiHandle handle, void* buffer, std::uint32_t bytesToRead,
                               std::uint32_t* bytesReturned) {
    return current().SI_Read(handle, buffer, bytesToRead, bytesReturned);
}

SiStatus RecordingUsb::waitForReceive(SiHandle handle, std::uint32_t timeoutMs) {
    return current().waitForReceive(handle, timeoutMs);
}

SiStatus RecordingUsb::setDeviceTimeouts(SiHandle handle, std::uint32_t readTimeoutMs,
                                std::uint32_t writeTimeoutMs) {
    return current().setDeviceTimeouts(handle, readTimeoutMs, writeTimeoutMs);
}

}  // namespace zelmark
