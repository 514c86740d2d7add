#include "updaterecord.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/utsname.h>

#include <fstream>
#endif

// The system in one line: its name, version and machine, and on Linux the distribution, under
// wine also wine's version, so that support can tell the PCs apart.
namespace zelmark {

#ifdef _WIN32

std::string systemDescription() {
    // GetVersionEx answers what the program's manifest allows it to know; ntdll tells the truth.
    using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);
    using WineVersionFunction = const char*(CDECL*)();
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    std::string text = "Windows";
    if (ntdll == nullptr) {
        return text;
    }
    if (auto getVersion = reinterpret_cast<RtlGetVersionFunction>(
            reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")))) {
        OSVERSIONINFOW version{};
        version.dwOSVersionInfoSize = sizeof version;
        if (getVersion(&version) == 0) {
            text += " " + std::to_string(version.dwMajorVersion) + "." +
                    std::to_string(version.dwMinorVersion) + "." +
                    std::to_string(version.dwBuildNumber);
        }
    }
    if (auto wineVersion = reinterpret_cast<WineVersionFunction>(
            reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_version")))) {
        text += std::string(" (wine ") + wineVersion() + ")";
    }
    return text;
}

#else

std::string systemDescription() {
    std::string text = "Linux";
    utsname names{};
    if (::uname(&names) == 0) {
        text = std::string(names.sysname) + " " + names.release + " " + names.machine;
    }
    std::ifstream release("/etc/os-release");
    std::string line;
    while (std::getline(release, line)) {
        if (line.rfind("PRETTY_NAME=", 0) == 0) {
            std::string name = line.substr(12);
            if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
                name = name.substr(1, name.size() - 2);
            }
            text += " (" + name + ")";
        }
    }
    return text;
}

#endif

}  // namespace zelmark
