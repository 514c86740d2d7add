#pragma once

#include <windows.h>

// One updater window per user session, as on Linux: a second start brings the running window to
// the front and ends, so two windows never run the wizard against one device. The service bench
// window is one per user too, under a key of its own: the wizard and the bench may both be open.
namespace zelmark::win32 {

// The session-wide name a window's instance holds, and the class its window is found by.
struct InstanceKey {
    const wchar_t* mutexName;
    const wchar_t* windowClass;
};

// The wizard's.
extern const InstanceKey UpdaterInstance;

class SingleInstance {
public:
    explicit SingleInstance(const InstanceKey& key = UpdaterInstance);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    bool alreadyRunning() const { return alreadyRunning_; }
    // Shows the running instance's window (restored if minimized) in front.
    static void activateRunning(const InstanceKey& key = UpdaterInstance);

private:
    HANDLE mutex_ = nullptr;
    bool alreadyRunning_ = false;
};

}  // namespace zelmark::win32
