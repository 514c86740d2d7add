/*
 * Opens the service bench window unless this user already has one, which is brought to the front
 * instead. The core's settings are built around a clock and USB library that last as long as the
 * process. The window then runs its message loop, and that loop's exit code is returned.
 */
#include "benchprogram.h"

#include <memory>
#include <vector>

#include "benchcontrolids.h"
#include "benchwindow.h"
#include "librarydevices.h"
#include "libraryproblemtext.h"
#include "recordfolder.h"
#include "singleinstance.h"
#include "siusbxplibrary.h"
#include "userpreferences.h"

namespace zelmark::win32 {

int runBenchWindow(HINSTANCE instance, int showCommand) {
    const InstanceKey key{bench::MutexName, bench::WindowClassName};
    SingleInstance single(key);
    if (single.alreadyRunning()) {
        SingleInstance::activateRunning(key);
        return 0;
    }
    static RealClock clock;
    // Loaded for the life of the program: the bench's threads may use it until the window's core
    // has ended them.
    static SiUsbXpLibrary usb;
    // The deleter does nothing: the static library stays the owner, and the shared pointer only
    // hands it to the device lookup.
    const std::shared_ptr<UsbXpress> library(&usb, [](UsbXpress*) {});
    BenchWindowCore::Settings settings;
    settings.findAttached = [library] {
        return libraryDevices(library, clock, preferences::usersLanguage());
    };
    settings.clock = &clock;
    settings.records = RecordFolder(defaultRecordsFolder());
    settings.program = "zelmark-updater";
    settings.language = preferences::usersLanguage();
    settings.rememberLanguage = preferences::rememberLanguage;
    settings.standingProblem = libraryProblemText(usb.loadProblem().kind);
    BenchWindow window(std::move(settings), instance);
    window.show(showCommand);
    return window.run();
}

}  // namespace zelmark::win32
