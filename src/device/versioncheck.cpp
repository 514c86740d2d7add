#include "versioncheck.h"

#include "imageheader.h"

namespace zelmark {

using namespace protocol;

namespace {

enum class Wait { Reached, TimedOut, Stopped };

// Looks every ReconnectPollMs, until giveUpUs, whether the device's presence is as wanted.
Wait waitForPresence(DeviceLink& link, Clock& clock, bool present, std::uint64_t giveUpUs,
                     const LinkHooks& hooks) {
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

std::uint64_t inReconnectWait(Clock& clock) {
    return clock.nowUs() + std::uint64_t{ReconnectWaitMs} * 1000;
}

}  // namespace

VersionCheck checkNewVersion(CheckedDevice& device, Clock& clock, ImageBytes image,
                             const LinkHooks& hooks,
                             const std::function<void(const DeviceReading&)>& otherConnected) {
    VersionCheck check;
    const std::optional<DeviceIdentity> updated = device.identity();
    DeviceLink& link = device.link();
    auto waitFor = [&](bool present, std::uint64_t giveUpUs, VersionCheck::Result late) {
        switch (waitForPresence(link, clock, present, giveUpUs, hooks)) {
            case Wait::Reached:
                return true;
            case Wait::TimedOut:
                check.result = late;
                return false;
            case Wait::Stopped:
                check.result = VersionCheck::Result::Stopped;
                return false;
        }
        return false;
    };
    if (!waitFor(false, inReconnectWait(clock), VersionCheck::Result::NotUnplugged)) {
        return check;
    }
    const std::uint64_t giveUpUs = inReconnectWait(clock);
    for (;;) {
        if (!waitFor(true, giveUpUs, VersionCheck::Result::NotReconnected)) {
            return check;
        }
        clock.sleepMs(RestartPauseMs);
        DeviceReading reading = device.read();
        device.release();
        if (hooks.stopRequested && hooks.stopRequested()) {
            check.result = VersionCheck::Result::Stopped;
            return check;
        }
        if (reading.read() && updated && !sameDevice(reading.identity(), *updated)) {
            // Not the device that was updated: named, and waited past until it goes.
            check.other = reading.identity();
            if (otherConnected) {
                otherConnected(reading);
            }
            if (!waitFor(false, giveUpUs, VersionCheck::Result::NotReconnected)) {
                return check;
            }
            continue;
        }
        check.reading = std::move(reading);
        break;
    }
    if (!check.reading.read()) {
        check.result = VersionCheck::Result::Unreadable;
    } else {
        check.result = check.reading.info.currentVersion == MainVersion(image)
                           ? VersionCheck::Result::Verified
                           : VersionCheck::Result::OtherVersion;
    }
    return check;
}

}  // namespace zelmark
