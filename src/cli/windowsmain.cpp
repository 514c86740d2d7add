// zelmark-flash.exe: the updater for service benches and scripts on Windows, on the vendor's USB
// library (SiUSBXp.dll) that the Zelmark's driver installation provides.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "endsessionwindow.h"
#include "flashtexts.h"
#include "flashtool.h"
#include "librarydevices.h"
#include "libraryproblemtext.h"
#include "recordfolder.h"
#include "siusbxplibrary.h"
#include "userpreferences.h"
#include "widetext.h"
#include "windowsconsole.h"

namespace {

zelmark::RealClock realClock;

// Loaded once, at the first command that needs a device, and kept for the life of the program.
zelmark::SiUsbXpLibrary& library() {
    static zelmark::SiUsbXpLibrary loaded;
    return loaded;
}

// The library stays the program's; the devices share it without owning it.
std::shared_ptr<zelmark::UsbXpress> sharedLibrary() {
    return std::shared_ptr<zelmark::UsbXpress>(&library(), [](zelmark::UsbXpress*) {});
}

// The attached one, or with --device N the library's device N. Which of several attached devices
// may be opened is the device choice's to decide, above the library.
zelmark::FlashDevice openDevice(const zelmark::FlashOptions& options) {
    zelmark::FlashDevice device;
    device.clock = &realClock;
    device.usb = sharedLibrary();
    if (options.device) {
        device.chosen = zelmark::ChosenDevice{*options.device, {}};
    }
    device.where = zelmark::libraryDeviceName(options.device.value_or(0), options.language);
    device.whereInEnglish =
        zelmark::libraryDeviceName(options.device.value_or(0), zelmark::LangEnglish);
    device.libraryProblem = zelmark::libraryProblemText(library().loadProblem().kind);
    return device;
}

// Each device is followed by its USB serial number: the library numbers the devices afresh when
// one of them is pulled out.
std::vector<zelmark::FlashDevice> attachedDevices(const zelmark::FlashOptions& options) {
    if (const auto problem = zelmark::libraryProblemText(library().loadProblem().kind)) {
        zelmark::FlashDevice unusable;
        unusable.libraryProblem = problem;
        return {unusable};
    }
    std::vector<zelmark::FlashDevice> devices;
    for (zelmark::LibraryDevice& listed : zelmark::libraryDevices(library(), options.language)) {
        zelmark::FlashDevice device;
        device.usb = sharedLibrary();
        device.chosen = zelmark::ChosenDevice{listed.index, listed.usbSerial};
        device.clock = &realClock;
        device.where = std::move(listed.where);
        device.whereInEnglish = std::move(listed.whereInEnglish);
        device.usbSerial = std::move(listed.usbSerial);
        devices.push_back(std::move(device));
    }
    return devices;
}

}  // namespace

// wmain: the arguments as typed, in UTF-16; main's own would be in the system's code page, which
// may not hold a file name's letters.
int wmain(int argc, wchar_t** argv) {
    zelmark::restrictLibrarySearch();
    // Kept past the end of wmain: the console's handler and the session's window may still use it.
    auto& endAtOnce = *new zelmark::EndAtOnce;
    zelmark::console::catchInterrupt(endAtOnce);
    zelmark::console::watchSessionEnd(endAtOnce);
    const zelmark::console::Streams streams = zelmark::console::standardStreams();
    zelmark::FlashEnvironment env{.out = streams.out,
                                  .err = streams.err,
                                  .in = streams.in,
                                  .inIsTerminal = streams.inIsConsole,
                                  .outIsTerminal = streams.outIsConsole,
                                  .errIsTerminal = streams.errIsConsole,
                                  .terminalMovesCursor = zelmark::console::movesCursor(),
                                  .openDevice = openDevice,
                                  .attachedDevices = attachedDevices,
                                  .interrupted = zelmark::console::interrupted,
                                  .endAtOnce = &endAtOnce,
                                  .columns = zelmark::console::columns,
                                  .language = zelmark::preferences::usersLanguage(),
                                  .recordsFolder = zelmark::defaultRecordsFolder()};
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        args.push_back(zelmark::toUtf8(argv[i]));
    }
    const int code = zelmark::runFlash(args, env);
    streams.out.flush();
    streams.err.flush();
    return code;
}
