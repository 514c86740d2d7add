/*
 * Loads the vendor's USB library at run time, resolves its nine calls by name into a table of
 * function pointers, and serves UsbXpress through them. The constructor loads once; loaded() then
 * gates the calls that need no open device, and the rest need one of our handles, which only
 * SI_Open hands out. Every call into the library runs under mutex_ together with the handle-table
 * lookup. Before each write or read the device's own time-outs are set in the library if they
 * differ from those last accepted, and library statuses are mapped through toSiStatus.
 */
#include "siusbxplibrary.h"

#include <windows.h>
// windows.h first: the headers below need its definitions.
#include <timeapi.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>

#include "siusbxpapi.h"
#include "siusbxpstatus.h"
#include "widetext.h"

namespace zelmark {

using siusbxp::Call;
using siusbxp::toSiStatus;

// Filled by load; all null again when a call is missing, so no pointer outlives a freed module.
struct SiUsbXpLibrary::Calls {
    siusbxp::GetNumDevicesFn getNumDevices = nullptr;
    siusbxp::GetProductStringFn getProductString = nullptr;
    siusbxp::OpenFn open = nullptr;
    siusbxp::CloseFn close = nullptr;
    siusbxp::SetBaudRateFn setBaudRate = nullptr;
    siusbxp::SetTimeoutsFn setTimeouts = nullptr;
    siusbxp::WriteFn write = nullptr;
    siusbxp::CheckRXQueueFn checkRXQueue = nullptr;
    siusbxp::ReadFn read = nullptr;
};

namespace {

// GetModuleFileNameW returns the characters copied without the terminator, so the resize trims the
// buffer to the path; a failure returns 0 and gives an empty path.
std::wstring modulePath(HMODULE module) {
    std::wstring path(MAX_PATH, L'\0');
    const DWORD length = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    path.resize(length);
    return path;
}

// These three errors say the file is absent and map to FileMissing; every other load error means
// FileUnusable.
bool notFound(DWORD error) {
    return error == ERROR_MOD_NOT_FOUND || error == ERROR_FILE_NOT_FOUND ||
           error == ERROR_PATH_NOT_FOUND;
}

// GetProcAddress gives a generic function pointer; the call's own type is known from its name.
// The detour through void(*)() is the conversion compilers accept between function types.
template <typename Function>
bool resolve(HMODULE module, Call call, Function& target) {
    // The target is set even when the name is not exported, so a missing call leaves a null
    // pointer and the result reports it.
    const FARPROC address = GetProcAddress(module, siusbxp::callName(call));
    target = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
    return address != nullptr;
}

}  // namespace

// calls_ exists before load runs, since load fills it. The timer period is raised only for a
// loaded library and remembered, so the destructor lowers it only when raising succeeded.
SiUsbXpLibrary::SiUsbXpLibrary(const std::wstring& fileName) : calls_(std::make_unique<Calls>()) {
    load(fileName);
    if (loaded()) {
        // Sleep() would otherwise last a whole scheduler tick (15.6 ms by default) and every wait
        // for an ACK would be rounded up to it.
        timerRaised_ = timeBeginPeriod(1) == TIMERR_NOERROR;
    }
}

// Open handles are closed before FreeLibrary, because the close function lives in the module and
// cannot be called once it is unloaded.
SiUsbXpLibrary::~SiUsbXpLibrary() {
    if (loaded()) {
        const std::lock_guard lock(mutex_);
        for (const auto& [ours, device] : handles_) {
            calls_->close(device.theirs);
        }
    }
    if (module_) {
        FreeLibrary(static_cast<HMODULE>(module_));
    }
    if (timerRaised_) {
        timeEndPeriod(1);
    }
}

void restrictLibrarySearch() {
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    SetDllDirectoryW(L"");
}

void SiUsbXpLibrary::load(const std::wstring& fileName) {
    // Preset so that every early return below leaves a problem with the file name; loaded() stays
    // false until the last line of the success path clears it.
    problem_ = {LibraryProblem::FileMissing, toUtf8(fileName), 0};
    // No error box from the system for a file that will not load: the window says it.
    DWORD previousMode = 0;
    // The previous mode is restored right after the attempt, so the thread's error mode changes
    // only around LoadLibraryExW.
    SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previousMode);
    // Beside the program, else Windows' system folder, and nowhere else: never the current
    // folder or a folder on PATH, where anybody may have left a library of that name that would
    // then run inside the program. The library's own dependencies are looked for the same way.
    // A full path is loaded from there alone.
    const bool fullPath = std::filesystem::path(fileName).is_absolute();
    // LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR is accepted only with a full path, so a bare name such as
    // "SiUSBXp.dll" takes the application folder instead.
    const DWORD search = fullPath
                             ? LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32
                             : LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32;
    HMODULE module = LoadLibraryExW(fileName.c_str(), nullptr, search);
    // Read at once, before SetThreadErrorMode can change the thread's last error.
    const DWORD error = module ? 0 : GetLastError();
    SetThreadErrorMode(previousMode, nullptr);
    if (!module) {
        problem_.kind =
            notFound(error) ? LibraryProblem::FileMissing : LibraryProblem::FileUnusable;
        problem_.systemError = error;
        return;
    }

    Calls& c = *calls_;
    const char* missing = nullptr;
    // Every call is resolved even after one fails, but only the first missing name is kept for the
    // message.
    auto need = [&](Call call, auto& target) {
        if (!resolve(module, call, target) && !missing) {
            missing = siusbxp::callName(call);
        }
    };
    need(Call::GetNumDevices, c.getNumDevices);
    need(Call::GetProductString, c.getProductString);
    need(Call::Open, c.open);
    need(Call::Close, c.close);
    need(Call::SetBaudRate, c.setBaudRate);
    need(Call::SetTimeouts, c.setTimeouts);
    need(Call::Write, c.write);
    need(Call::CheckRXQueue, c.checkRXQueue);
    need(Call::Read, c.read);
    // The table is cleared before the module is freed, and module_ stays null, so the destructor
    // frees nothing a second time.
    if (missing) {
        problem_ = {LibraryProblem::CallMissing, missing, 0};
        *calls_ = {};
        FreeLibrary(module);
        return;
    }
    // module_ is set only once all nine calls resolved; path_ records the file Windows actually
    // picked from the allowed folders.
    module_ = module;
    path_ = toUtf8(modulePath(module));
    problem_ = {};
}

std::string SiUsbXpLibrary::describeLoadProblem() const {
    switch (problem_.kind) {
        case LibraryProblem::None:
            return {};
        case LibraryProblem::FileMissing:
            return problem_.name + " was found neither beside the program nor in Windows' " +
                   "system folder";
        case LibraryProblem::FileUnusable:
            return problem_.name + " does not load (Windows error " +
                   std::to_string(problem_.systemError) + ")";
        case LibraryProblem::CallMissing:
            return "the USB library lacks the call " + problem_.name;
    }
    // Reached only for a kind value outside the enum.
    return {};
}

// The pointer is used only while the caller holds mutex_, which keeps SI_Close from erasing the
// entry meanwhile.
SiUsbXpLibrary::Opened* SiUsbXpLibrary::opened(SiHandle handle) {
    const auto found = handles_.find(handle);
    return found == handles_.end() ? nullptr : &found->second;
}

// Nothing is set for a device never given its own values, or when they match the values last
// accepted. Example: device A at {500, 500} and B at {1500, 500}: A's write sets 500, B's read
// sets 1500, A's next write sets 500 again, a second write by A sets nothing. A failed setting
// leaves inForce_ unknown, so the next call tries again.
SiStatus SiUsbXpLibrary::putInForce(const Opened& device) {
    if (!device.timeouts || device.timeouts == inForce_) {
        return SiSuccess;
    }
    const Timeouts wanted = *device.timeouts;
    const SiStatus status =
        toSiStatus(Call::SetTimeouts, calls_->setTimeouts(wanted.readMs, wanted.writeMs));
    inForce_ = status == SiSuccess ? std::optional(wanted) : std::nullopt;
    return status;
}

// The count is zeroed first, so a caller sees 0 on every failure path, including an unloaded
// library.
SiStatus SiUsbXpLibrary::SI_GetNumDevices(std::uint32_t* numDevices) {
    if (numDevices) {
        *numDevices = 0;
    }
    if (!loaded()) {
        return SiDeviceNotFound;
    }
    DWORD count = 0;
    SiStatus status = SiSuccess;
    {
        const std::lock_guard lock(mutex_);
        status = toSiStatus(Call::GetNumDevices, calls_->getNumDevices(&count));
    }
    if (status != SiSuccess) {
        return status;
    }
    if (numDevices) {
        *numDevices = count;
    }
    // Our callers read success as "a device is attached".
    return count > 0 ? SiSuccess : SiDeviceNotFound;
}

SiStatus SiUsbXpLibrary::SI_GetProductString(std::uint32_t deviceNum, char* buffer,
                                             std::uint32_t options) {
    if (!loaded()) {
        return SiDeviceNotFound;
    }
    // Room to spare, zeroed, so that a string the library does not end is ended all the same.
    std::array<char, 4 * SiMaxDeviceStringLength> text{};
    SiStatus status = SiSuccess;
    {
        const std::lock_guard lock(mutex_);
        status = toSiStatus(Call::GetProductString,
                            calls_->getProductString(deviceNum, text.data(), options));
    }
    if (status != SiSuccess) {
        return status;
    }
    // A string of 300 characters is cut to 255 and ended; if the library wrote no zero at all,
    // strnlen stops at the end of the 1024-byte array.
    const std::size_t length =
        std::min<std::size_t>(strnlen(text.data(), text.size()), SiMaxDeviceStringLength - 1);
    std::copy_n(text.data(), length, buffer);
    buffer[length] = '\0';
    return SiSuccess;
}

SiStatus SiUsbXpLibrary::SI_Open(std::uint32_t deviceNum, SiHandle* handle) {
    if (!loaded()) {
        return SiDeviceNotFound;
    }
    // The lock spans the library's open and the table insert, so no other thread sees the handle
    // before its entry exists.
    const std::lock_guard lock(mutex_);
    HANDLE theirs = nullptr;
    const SiStatus status = toSiStatus(Call::Open, calls_->open(deviceNum, &theirs));
    if (status != SiSuccess) {
        return status;
    }
    // The counter is only 0 after it has wrapped past 0xFFFFFFFF, and 0 is skipped.
    if (nextHandle_ == 0) {
        nextHandle_ = 1;  // 0 is no handle
    }
    const SiHandle ours = nextHandle_++;
    handles_[ours] = Opened{theirs, std::nullopt};
    *handle = ours;
    return SiSuccess;
}

// Needs no loaded() check: the table gains entries only through SI_Open, which has one. The entry
// is erased before the library's close, so our handle is gone even when that close fails.
SiStatus SiUsbXpLibrary::SI_Close(SiHandle handle) {
    const std::lock_guard lock(mutex_);
    const auto found = handles_.find(handle);
    if (found == handles_.end()) {
        return SiInvalidHandle;
    }
    void* theirs = found->second.theirs;
    handles_.erase(found);
    return toSiStatus(Call::Close, calls_->close(theirs));
}

// Puts no time-outs in force: only SI_Write and SI_Read depend on them.
SiStatus SiUsbXpLibrary::SI_SetBaudRate(SiHandle handle, std::uint32_t baudRate) {
    const std::lock_guard lock(mutex_);
    const Opened* device = opened(handle);
    if (!device) {
        return SiInvalidHandle;
    }
    return toSiStatus(Call::SetBaudRate, calls_->setBaudRate(device->theirs, baudRate));
}

// Records the values as in force, so a device whose own values match needs no new setting;
// devices' own values are untouched and return at their next write or read.
SiStatus SiUsbXpLibrary::SI_SetTimeouts(std::uint32_t readTimeoutMs, std::uint32_t writeTimeoutMs) {
    if (!loaded()) {
        return SiDeviceNotFound;
    }
    const std::lock_guard lock(mutex_);
    const SiStatus status =
        toSiStatus(Call::SetTimeouts, calls_->setTimeouts(readTimeoutMs, writeTimeoutMs));
    inForce_ =
        status == SiSuccess ? std::optional(Timeouts{readTimeoutMs, writeTimeoutMs}) : std::nullopt;
    return status;
}

// Only stores the values; the library sees them at the next write or read on this handle, and a
// refused value shows up as that call's status.
SiStatus SiUsbXpLibrary::setDeviceTimeouts(SiHandle handle, std::uint32_t readTimeoutMs,
                                           std::uint32_t writeTimeoutMs) {
    const std::lock_guard lock(mutex_);
    Opened* device = opened(handle);
    if (!device) {
        return SiInvalidHandle;
    }
    device->timeouts = Timeouts{readTimeoutMs, writeTimeoutMs};
    return SiSuccess;
}

SiStatus SiUsbXpLibrary::SI_Write(SiHandle handle, const void* buffer, std::uint32_t bytesToWrite,
                                  std::uint32_t* bytesWritten) {
    *bytesWritten = 0;
    const std::lock_guard lock(mutex_);
    const Opened* device = opened(handle);
    if (!device) {
        return SiInvalidHandle;
    }
    // A failed time-out setting returns before any byte is sent, with bytesWritten still 0.
    if (const SiStatus status = putInForce(*device); status != SiSuccess) {
        return status;
    }
    DWORD written = 0;
    // The library's buffer parameter is not const, but it only reads from it.
    const SiStatus status = toSiStatus(
        Call::Write,
        calls_->write(device->theirs, const_cast<void*>(buffer), bytesToWrite, &written, nullptr));
    *bytesWritten = written;
    return status;
}

// Puts no time-outs in force, since a look at the queue does not wait.
SiStatus SiUsbXpLibrary::SI_CheckRXQueue(SiHandle handle, std::uint32_t* numBytesInQueue,
                                         std::uint32_t* queueStatus) {
    *numBytesInQueue = 0;
    *queueStatus = 0;
    const std::lock_guard lock(mutex_);
    const Opened* device = opened(handle);
    if (!device) {
        return SiInvalidHandle;
    }
    DWORD queued = 0;
    DWORD state = 0;
    const SiStatus status =
        toSiStatus(Call::CheckRXQueue, calls_->checkRXQueue(device->theirs, &queued, &state));
    *numBytesInQueue = queued;
    *queueStatus = state;
    return status;
}

SiStatus SiUsbXpLibrary::SI_Read(SiHandle handle, void* buffer, std::uint32_t bytesToRead,
                                 std::uint32_t* bytesReturned) {
    *bytesReturned = 0;
    const std::lock_guard lock(mutex_);
    const Opened* device = opened(handle);
    if (!device) {
        return SiInvalidHandle;
    }
    if (const SiStatus status = putInForce(*device); status != SiSuccess) {
        return status;
    }
    DWORD read = 0;
    const SiStatus status =
        toSiStatus(Call::Read, calls_->read(device->theirs, buffer, bytesToRead, &read, nullptr));
    *bytesReturned = std::min<std::uint32_t>(read, bytesToRead);
    return status;
}

// Each look at the queue takes the lock for that call alone; the pause between looks is slept
// without it, so that the other devices' calls go on meanwhile.
SiStatus SiUsbXpLibrary::waitForReceive(SiHandle handle, std::uint32_t timeoutMs) {
    using Clock = std::chrono::steady_clock;
    // With timeoutMs 0 the queue is looked at once; the check comes before the deadline test, so a
    // byte already queued at the deadline still counts.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        std::uint32_t queued = 0;
        std::uint32_t state = 0;
        if (const SiStatus status = SI_CheckRXQueue(handle, &queued, &state); status != SiSuccess) {
            return status;
        }
        if (queued > 0 || Clock::now() >= deadline) {
            return SiSuccess;
        }
        // Lasts about 1 ms only when the constructor raised the timer period; otherwise it rounds
        // up to a scheduler tick.
        Sleep(PollPauseMs);
    }
}

}  // namespace zelmark
