// zelmark-updater.exe: the wizard window on the first Zelmark attached to this computer, through
// the device's USB library (SiUSBXp.dll). Without the library the window still opens and says
// what to install. zelmark-updater.exe --bench opens the service bench window instead.
#include <windows.h>
// after windows.h, which they need
#include <commctrl.h>
#include <shellapi.h>

#include <exception>
#include <string_view>

#include "benchprogram.h"

#include "devicestack.h"
#include "libraryproblemtext.h"
#include "scratchpath.h"
#include "singleinstance.h"
#include "siusbxplibrary.h"
#include "textcatalogue.h"
#include "updaterwindow.h"
#include "userpreferences.h"
#include "widetext.h"

namespace {

bool benchAsked() {
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    bool bench = false;
    for (int i = 1; arguments && i < count; ++i) {
        bench = bench || std::wstring_view(arguments[i]) == L"--bench";
    }
    LocalFree(arguments);
    return bench;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
    using namespace zelmark;
    restrictLibrarySearch();
    try {
        // Version 6 of the common controls (the manifest asks for it) draws the buttons and
        // group boxes in the system's current style.
        INITCOMMONCONTROLSEX controls{sizeof(controls),
                                      ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES};
        InitCommonControlsEx(&controls);
        if (benchAsked()) {
            return win32::runBenchWindow(instance, showCommand);
        }

        win32::SingleInstance single;
        if (single.alreadyRunning()) {
            win32::SingleInstance::activateRunning();
            return 0;
        }

        RealClock clock;
        SiUsbXpLibrary usb;
        DeviceStack stack(usb, clock,
                          {.chosen = std::nullopt,
                           .trace = nullptr,
                           .records = RecordFolder(defaultRecordsFolder()),
                           .program = "zelmark-updater"});
        win32::UpdaterWindow window(stack.usb(), clock, instance);
        window.core().setRecorder(stack.recorder());
        window.core().startIn(preferences::usersLanguage(), preferences::rememberLanguage);
        window.core().setScratchFilePath(win32::scratchFilePath());
        if (const auto problem = libraryProblemText(usb.loadProblem().kind)) {
            window.core().setStandingProblem(*problem);
        }
        window.show(showCommand);
        return window.run();
    } catch (const std::exception& error) {
        MessageBoxW(nullptr, toWide(error.what()).c_str(), toWide(ApplicationTitle).c_str(),
                    MB_OK | MB_ICONERROR);
        return 1;
    }
}
