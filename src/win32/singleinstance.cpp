#include "singleinstance.h"

#include "controlids.h"

namespace zelmark::win32 {

// In the session's namespace: one window per logged-in user, as the Linux program keeps it.
const InstanceKey UpdaterInstance{L"Local\\Tarvik.ZelmarkUpdater", WindowClassName};

SingleInstance::SingleInstance(const InstanceKey& key) {
    mutex_ = CreateMutexW(nullptr, FALSE, key.mutexName);
    alreadyRunning_ = mutex_ && GetLastError() == ERROR_ALREADY_EXISTS;
}

SingleInstance::~SingleInstance() {
    if (mutex_) {
        CloseHandle(mutex_);
    }
}

void SingleInstance::activateRunning(const InstanceKey& key) {
    // The window may not be there yet when the first instance is still starting: then the first
    // comes up in front by itself.
    HWND window = FindWindowW(key.windowClass, nullptr);
    if (!window) {
        return;
    }
    if (IsIconic(window)) {
        ShowWindow(window, SW_RESTORE);
    }
    SetForegroundWindow(window);
}

}  // namespace zelmark::win32
