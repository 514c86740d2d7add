#include "versioncheck.h"

#include "imageheader.h"

namespace zelmark {

using namespace protocol;

namespace {

enum class Wait { Reached, TimedOut, Stopped };

// Looks every ReconnectPollMs whether the device's presence is as wanted.
Wait waitForPresence(DeviceLink& link, Clock& clock, bool present, const LinkHooks& hooks) {
    const std::uint64_t giveUpUs = clock.nowUs() + std::uint64_t{ReconnectWaitMs} * 1000;
    for (;;) {
        if (hooks.stopRequested && hooks.stopRequested()) {
            return Wait::Stopped;
        }
        if (link.deviceAttached() == present) {
            return Wait::Reached;
        }
        if (clock.nowUs() >= giveUpUs) {
            return Wait::TimedOut;
        }
        if (hooks.pumpMessages) {
            hooks.pumpMessages();
        }
        clock.sleepMs(ReconnectPollMs);
    }
}

}  // namespace

VersionCheck checkNewVersion(DeviceLink& link, Clock& clock, ImageBytes image,
                             const LinkHooks& hooks) {
    VersionCheck check;
    for (const bool present : {false, true}) {
        switch (waitForPresence(link, clock, present, hooks)) {
            case Wait::Reached:
                break;
            case Wait::TimedOut:
                check.result = present ? VersionCheck::Result::NotReconnected
                                       : VersionCheck::Result::NotUnplugged;
                return check;
            case Wait::Stopped:
                check.result = VersionCheck::Result::Stopped;
                return check;
        }
    }
    clock.sleepMs(RestartPauseMs);
    check.reading = readDevice(link);
    if (hooks.stopRequested && hooks.stopRequested()) {
        check.result = VersionCheck::Result::Stopped;
    } else if (!check.reading.read()) {
        check.result = VersionCheck::Result::Unreadable;
    } else {
        check.result = check.reading.info.currentVersion == MainVersion(image)
                           ? VersionCheck::Result::Verified
                           : VersionCheck::Result::OtherVersion;
    }
    return check;
}

}  // namespace zelmark
