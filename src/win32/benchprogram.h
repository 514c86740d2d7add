#pragma once

#include <windows.h>

// zelmark-updater.exe --bench: the service bench window on every Zelmark the device's USB library
// lists, one such window per user beside the wizard's.
namespace zelmark::win32 {

int runBenchWindow(HINSTANCE instance, int showCommand);

}  // namespace zelmark::win32
