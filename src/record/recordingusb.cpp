/*
 * Forwards every USB call to current(): the TracingUsb made by startTrace while a trace runs, and
 * the inner backend otherwise. The tracer writes through trace_, an ostream over SharedTextBuffer,
 * so each write lands in text_ under its mutex. traceSoFar copies that text from any thread, and
 * takeTrace ends tracing and hands the text over.
 */
#include "recordingusb.h"

#include <utility>

namespace zelmark {

// Copying under the lock means a reader never sees half of one xsputn append.
std::string SharedTextBuffer::copy() const {
    const std::lock_guard lock(mutex_);
    return text_;
}

// Moves the text out and leaves an empty string behind, so the next trace starts from nothing.
std::string SharedTextBuffer::take() {
    const std::lock_guard lock(mutex_);
    return std::exchange(text_, {});
}

// The stream calls this for each single character, because no put area is ever set. An eof
// argument appends nothing but still reports success.
SharedTextBuffer::int_type SharedTextBuffer::overflow(int_type c) {
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        const std::lock_guard lock(mutex_);
        text_.push_back(traits_type::to_char_type(c));
    }
    return traits_type::not_eof(c);
}

// A bulk write is appended in one locked step, and the whole count is always reported as written.
std::streamsize SharedTextBuffer::xsputn(const char* bytes, std::streamsize count) {
    const std::lock_guard lock(mutex_);
    text_.append(bytes, static_cast<std::size_t>(count));
    return count;
}

// The old text is dropped before the new tracer exists, so the fresh trace holds nothing from the
// one before.
void RecordingUsb::startTrace() {
    buffer_.take();
    tracer_ = std::make_unique<TracingUsb>(inner_, clock_, trace_);
}

std::string RecordingUsb::takeTrace() {
    // The tracer is dropped before the take, so nothing it writes lands afterwards; later calls go
    // straight to inner_.
    tracer_.reset();
    return buffer_.take();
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
