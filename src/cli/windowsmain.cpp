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
    zelmark::FlashEnvironment env{
        .out = streams.out,
        .err = streams.err,
        .in = streams.in,
        .inIsTerminal = streams.inIsConsole,
        .outIsTerminal = streams.outIsConsole,
        .errIsTerminal = streams.errIsConsole,
        .terminalMovesCursor = zelmark::console::movesCursor(),
        .openDevice =
            [](const zelmark::FlashOptions& options) {
                return zelmark::libraryDevice(sharedLibrary(), realClock, options.device,
                                              options.language);
            },
        .attachedDevices =
            [](const zelmark::FlashOptions& options) {
                return zelmark::libraryDevices(sharedLibrary(), realClock, options.language);
            },
        .libraryProblem = [] { return zelmark::libraryProblemText(library().loadProblem().kind); },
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
