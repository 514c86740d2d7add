#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "usbheader.h"

// The device through the vendor's USB library on Windows, SiUSBXp.dll, which the device's driver
// installation provides. The library is loaded at run time, from beside the program, else from
// Windows' system folder, never from anywhere else, and its nine calls are resolved by name.
// Without it (or with one that lacks a call) the program still runs: it finds no device and can say
// what is missing.
//
// A service bench calls it from several threads at once, each on a device of its own. The
// library's description does not say that its calls may run at the same time, so none do: one
// lock is held for each call into the library, whatever the device, and for the table of our
// handles with it. No call holds it long: the protocol reads only what SI_CheckRXQueue reported
// queued, so a read never waits for bytes inside the library, and a wait for bytes polls the
// queue with the lock taken for each look alone, sleeping without it, so that another device's
// ACK is read while this one waits.
//
// SI_SetTimeouts takes no handle: in the library the values set last govern every device. Each
// handle therefore keeps its own values (setDeviceTimeouts), which are put in force, under the
// same lock, right before each call on that handle whose behaviour depends on them (SI_Write,
// SI_Read), and only when the values in force differ; a plain SI_SetTimeouts sets the values in
// force for whatever call comes next. So one device's information query (1500 ms) never
// stretches or cuts another device's transfer (500 ms).
namespace zelmark {

enum class LibraryProblem {
    None,
    FileMissing,   // no such library beside the program or in Windows' system folder
    FileUnusable,  // a file by that name exists but does not load (a 32-bit or damaged library)
    CallMissing,   // the library loaded but does not export one of the nine calls
};

struct LibraryLoadProblem {
    LibraryProblem kind = LibraryProblem::None;
    std::string name;               // the library's file name, or the missing call's name
    std::uint32_t systemError = 0;  // Windows' error code from loading the file (0: none)
};

// Called first thing at start-up: every library the process loads from then on, by whatever
// call, comes from the program's folder or Windows' system folder, never the current folder or
// a folder on PATH.
void restrictLibrarySearch();

class SiUsbXpLibrary final : public UsbXpress {
public:
    static constexpr const wchar_t* DefaultFileName = L"SiUSBXp.dll";
    // Waits poll the receive queue with pauses this long: short against the device's answers
    // (an ACK comes a few milliseconds after a block), long enough not to keep a core busy.
    static constexpr std::uint32_t PollPauseMs = 1;

    // fileName: a name looked for in the two places above, or a full path loaded from there alone.
    explicit SiUsbXpLibrary(const std::wstring& fileName = DefaultFileName);
    ~SiUsbXpLibrary() override;
    SiUsbXpLibrary(const SiUsbXpLibrary&) = delete;
    SiUsbXpLibrary& operator=(const SiUsbXpLibrary&) = delete;

    bool loaded() const { return problem_.kind == LibraryProblem::None; }
    const LibraryLoadProblem& loadProblem() const { return problem_; }
    // In English, for logs and tests: "SiUSBXp.dll lacks the call SI_Read". The window words
    // its own message from loadProblem().
    std::string describeLoadProblem() const;
    // The file that was loaded, in UTF-8; empty when none was.
    const std::string& libraryPath() const { return path_; }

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
    SiStatus setDeviceTimeouts(SiHandle handle, std::uint32_t readTimeoutMs,
                               std::uint32_t writeTimeoutMs) override;

private:
    struct Calls;
    struct Timeouts {
        std::uint32_t readMs = 0;
        std::uint32_t writeMs = 0;
        bool operator==(const Timeouts&) const = default;
    };
    struct Opened {
        void* theirs = nullptr;            // the library's handle
        std::optional<Timeouts> timeouts;  // the device's own, once it has been given them
    };

    void load(const std::wstring& fileName);
    // The open device behind one of our handles; null when ours is not open. Under mutex_.
    Opened* opened(SiHandle handle);
    // Puts the device's own time-outs in force when the library's differ. Under mutex_.
    SiStatus putInForce(const Opened& device);

    std::unique_ptr<Calls> calls_;
    void* module_ = nullptr;
    bool timerRaised_ = false;
    LibraryLoadProblem problem_;
    std::string path_;
    // Held for every call into the library, and for what follows under it.
    std::mutex mutex_;
    // The library's handles are pointer-sized, ours 32 bits: ours are numbers handed out here.
    std::map<SiHandle, Opened> handles_;
    SiHandle nextHandle_ = 1;
    // The time-outs the library last accepted; none when unknown (none set yet, or the last
    // setting failed).
    std::optional<Timeouts> inForce_;
};

}  // namespace zelmark
