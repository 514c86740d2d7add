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

namespace {

// Every device the library lists, on the library that the program keeps and the devices share.
std::vector<BenchDevice> attachedBenchDevices(const std::shared_ptr<UsbXpress>& library,
                                              Clock& clock) {
    std::vector<BenchDevice> devices;
    for (LibraryDevice& listed : libraryDevices(*library, preferences::usersLanguage())) {
        BenchDevice device;
        device.where = std::move(listed.where);
        device.whereInEnglish = std::move(listed.whereInEnglish);
        device.usbSerial = listed.usbSerial;
        device.backend = library;
        device.chosen = ChosenDevice{listed.index, std::move(listed.usbSerial)};
        device.clock = &clock;
        devices.push_back(std::move(device));
    }
    return devices;
}

}  // namespace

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
    const std::shared_ptr<UsbXpress> library(&usb, [](UsbXpress*) {});
    BenchWindowCore::Settings settings;
    settings.findAttached = [library] { return attachedBenchDevices(library, clock); };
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
