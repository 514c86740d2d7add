// The nine calls of the stand-in USB library, exported by plain name (siusbxp.def) with the
// vendor library's calling convention and status values, on one virtual Zelmark or a bench of
// them in real time. Its settings come from the environment: ZELMARK_STANDIN holds them,
// ZELMARK_STANDIN_FILE names a file holding more (standinconfig.h). The devices are made at the
// first call; a device's emulated flash is written when it is closed and when the library is
// unloaded. Calls may come from several threads at once, each on a device of its own: they wait
// for one another only where they meet on one device. Under library=strict they may not: a call
// that begins while another is still running fails with the status a failing device gives it.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>

#include "siusbxpapi.h"
#include "siusbxpstatus.h"
#include "standindevice.h"
#include "widetext.h"

using namespace zelmark;
using namespace zelmark::siusbxp;

namespace {

std::once_flag made;
StandInDevice* device = nullptr;  // kept until the library is unloaded

std::wstring environment(const wchar_t* name) {
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) {
        return {};
    }
    std::wstring value(size, L'\0');
    value.resize(GetEnvironmentVariableW(name, value.data(), size));
    return value;
}

StandInDevice& theDevice() {
    std::call_once(made, [] {
        device = new StandInDevice(toUtf8(environment(L"ZELMARK_STANDIN")),
                                   environment(L"ZELMARK_STANDIN_FILE"));
    });
    return *device;
}

// The library's handles are pointers; these are the virtual device's handles moved above 4 GiB,
// so that a caller that cut them to 32 bits would be caught.
constexpr std::uintptr_t HandleBase = std::uintptr_t{0x7A5E} << 32;

HANDLE toLibrary(SiHandle handle) {
    return reinterpret_cast<HANDLE>(HandleBase + handle);
}

SiHandle fromLibrary(HANDLE handle) {
    const auto value = reinterpret_cast<std::uintptr_t>(handle);
    if (value <= HandleBase || value - HandleBase > UINT32_MAX) {
        return 0;  // no handle of ours: the virtual device answers "invalid handle"
    }
    return static_cast<SiHandle>(value - HandleBase);
}

// How the library reports what the virtual device answered. A device that stopped answering is
// reported by each call in its own words.
DWORD libraryStatus(Call call, SiStatus status) {
    switch (status) {
        case SiSuccess:
            return LibSuccess;
        case SiDeviceNotFound:
            return LibDeviceNotFound;
        case SiInvalidHandle:
            return LibInvalidHandle;
        case SiInvalidParameter:
            return LibInvalidParameter;
        case SiWriteTimeout:
            return LibWriteTimedOut;
        default:
            break;
    }
    switch (call) {
        case Call::Read:
            return LibReadError;
        case Call::Write:
            return LibWriteError;
        default:
            return LibDeviceIoFailed;
    }
}

// The device a call concerns: the one a handle leads to, the one at a number on the bus, or every
// one for a call that names none.
auto byHandle(HANDLE handle) {
    return [handle](StandInDevice& standIn) { return standIn.deviceOf(fromLibrary(handle)); };
}
auto byNumber(DWORD deviceNum) {
    return [deviceNum](StandInDevice& standIn) { return standIn.deviceAt(deviceNum); };
}
std::optional<std::size_t> everyDevice(StandInDevice&) {
    return StandInDevice::EveryDevice;
}

// Serves one call of the library, after the exchange of a device that was set for it: under
// library=strict, one that begins while another is still running fails at once, as a call on a
// device that stopped answering does.
template <typename Concerns, typename Body>
DWORD served(Call call, Concerns concerns, Body body) {
    StandInDevice& standIn = theDevice();
    const char* name = callName(call);
    // Which device a call concerns is only looked for while an exchange waits: finding the device
    // at a number waits for every device's calls that run meanwhile.
    if (standIn.exchangeWaits()) {
        standIn.callComing(name, concerns(standIn));
    }
    const bool alone = standIn.beginCall(name);
    const DWORD status = alone ? body(standIn) : libraryStatus(call, SiIoFailed);
    standIn.endCall(name);
    return status;
}

}  // namespace

extern "C" {

DWORD WINAPI SI_GetNumDevices(LPDWORD numDevices) {
    *numDevices = 0;
    return served(Call::GetNumDevices, everyDevice, [&](StandInDevice& standIn) -> DWORD {
        standIn.followSettingsFile();
        std::uint32_t count = 0;
        standIn.usb().SI_GetNumDevices(&count);
        *numDevices = count;  // none attached is a count of 0, not a failure
        return LibSuccess;
    });
}

DWORD WINAPI SI_GetProductString(DWORD deviceNum, LPVOID deviceString, DWORD options) {
    return served(Call::GetProductString, byNumber(deviceNum), [&](StandInDevice& standIn) {
        return libraryStatus(Call::GetProductString,
                             standIn.usb().SI_GetProductString(
                                 deviceNum, static_cast<char*>(deviceString), options));
    });
}

DWORD WINAPI SI_Open(DWORD deviceNum, HANDLE* handle) {
    return served(Call::Open, byNumber(deviceNum), [&](StandInDevice& standIn) {
        SiHandle ours = 0;
        const SiStatus status = standIn.usb().SI_Open(deviceNum, &ours);
        if (status == SiSuccess) {
            *handle = toLibrary(ours);
        }
        return libraryStatus(Call::Open, status);
    });
}

DWORD WINAPI SI_Close(HANDLE handle) {
    return served(Call::Close, byHandle(handle), [&](StandInDevice& standIn) {
        const SiHandle ours = fromLibrary(handle);
        const std::optional<std::size_t> closed = standIn.deviceOf(ours);
        const SiStatus status = standIn.usb().SI_Close(ours);
        if (closed) {
            standIn.save(*closed);
        }
        return libraryStatus(Call::Close, status);
    });
}

DWORD WINAPI SI_SetBaudRate(HANDLE handle, DWORD baudRate) {
    return served(Call::SetBaudRate, byHandle(handle), [&](StandInDevice& standIn) {
        return libraryStatus(Call::SetBaudRate,
                             standIn.usb().SI_SetBaudRate(fromLibrary(handle), baudRate));
    });
}

DWORD WINAPI SI_SetTimeouts(DWORD readTimeoutMs, DWORD writeTimeoutMs) {
    return served(Call::SetTimeouts, everyDevice, [&](StandInDevice& standIn) {
        return libraryStatus(Call::SetTimeouts, standIn.setTimeouts(readTimeoutMs, writeTimeoutMs));
    });
}

DWORD WINAPI SI_Write(HANDLE handle, LPVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten,
                      LPOVERLAPPED /*overlapped*/) {
    *bytesWritten = 0;
    return served(Call::Write, byHandle(handle), [&](StandInDevice& standIn) {
        const std::uint64_t startUs = standIn.nowUs();
        std::uint32_t written = 0;
        const SiStatus status =
            standIn.usb().SI_Write(fromLibrary(handle), buffer, bytesToWrite, &written);
        standIn.takeWriteTime(startUs, written);
        *bytesWritten = written;
        return libraryStatus(Call::Write, status);
    });
}

DWORD WINAPI SI_CheckRXQueue(HANDLE handle, LPDWORD numBytesInQueue, LPDWORD queueStatus) {
    *numBytesInQueue = 0;
    *queueStatus = 0;
    return served(Call::CheckRXQueue, byHandle(handle), [&](StandInDevice& standIn) {
        std::uint32_t queued = 0;
        std::uint32_t state = 0;
        const SiStatus status = standIn.usb().SI_CheckRXQueue(fromLibrary(handle), &queued, &state);
        *numBytesInQueue = queued;
        *queueStatus = state;
        return libraryStatus(Call::CheckRXQueue, status);
    });
}

DWORD WINAPI SI_Read(HANDLE handle, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesReturned,
                     LPOVERLAPPED /*overlapped*/) {
    *bytesReturned = 0;
    return served(Call::Read, byHandle(handle), [&](StandInDevice& standIn) {
        std::uint32_t read = 0;
        const SiStatus status =
            standIn.usb().SI_Read(fromLibrary(handle), buffer, bytesToRead, &read);
        *bytesReturned = read;
        return libraryStatus(Call::Read, status);
    });
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID processEnds) {
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(instance);
    } else if (reason == DLL_PROCESS_DETACH && device) {
        device->save();
        if (!processEnds) {  // unloaded by FreeLibrary: the next load starts afresh
            delete device;
            device = nullptr;
        }
    }
    return TRUE;
}

}  // extern "C"

// The exports have exactly the types the backend resolves them as.
static_assert(std::is_same_v<decltype(&SI_GetNumDevices), GetNumDevicesFn>);
static_assert(std::is_same_v<decltype(&SI_GetProductString), GetProductStringFn>);
static_assert(std::is_same_v<decltype(&SI_Open), OpenFn>);
static_assert(std::is_same_v<decltype(&SI_Close), CloseFn>);
static_assert(std::is_same_v<decltype(&SI_SetBaudRate), SetBaudRateFn>);
static_assert(std::is_same_v<decltype(&SI_SetTimeouts), SetTimeoutsFn>);
static_assert(std::is_same_v<decltype(&SI_Write), WriteFn>);
static_assert(std::is_same_v<decltype(&SI_CheckRXQueue), CheckRXQueueFn>);
static_assert(std::is_same_v<decltype(&SI_Read), ReadFn>);
