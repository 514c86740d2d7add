#include "versioncheck.h"

#include "checkeddevice.h"

#include "imageheader.h"

namespace zelmark {

using namespace protocol;

namespace {

enum class Wait { Reached, TimedOut, Stopped };

// Looks every ReconnectPollMs, until giveUpUs, whether what is waited for has come.
Wait waitUntil(const std::function<bool()>& reached, Clock& clock, std::uint64_t giveUpUs,
               const LinkHooks& hooks) {
    for (;;) {
        if (hooks.stopRequested && hooks.stopRequested()) {
            return Wait::Stopped;
        }
        if (reached()) {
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

VersionCheck CheckedDevice::checkNewVersion(
    const LinkHooks& hooks, const std::function<void(const DeviceReading&)>& otherConnected) {
    VersionCheck check;
    const std::optional<DeviceIdentity> updated = identity_;
    auto waitFor = [&](const std::function<bool()>& reached, std::uint64_t giveUpUs,
                       VersionCheck::Result late) {
        switch (waitUntil(reached, clock_, giveUpUs, hooks)) {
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
    auto attached = [&] { return deviceAttached(); };
    // The device updated and still held goes away when its handle dies, even when another is
    // plugged in at once in its place.
    const bool gone = waitFor([&] { return unplugged(); }, inReconnectWait(clock_),
                              VersionCheck::Result::NotUnplugged);
    release();
    if (!gone) {
        return check;
    }
    const std::uint64_t giveUpUs = inReconnectWait(clock_);
    for (;;) {
        if (!waitFor(attached, giveUpUs, VersionCheck::Result::NotReconnected)) {
            return check;
        }
        clock_.sleepMs(RestartPauseMs);
        DeviceReading reading = read();  // held when the image fits it
        if (hooks.stopRequested && hooks.stopRequested()) {
            release();
            check.result = VersionCheck::Result::Stopped;
            return check;
        }
        if (updated && whoAnswered(reading, *updated) == Answerer::Another) {
            // Not the device that was updated: named, and waited past until it goes (its handle
            // dies, when it is held).
            check.other = reading.identity();
            if (otherConnected) {
                otherConnected(reading);
            }
            const bool left = waitFor([&] { return unplugged(); }, giveUpUs,
                                      VersionCheck::Result::NotReconnected);
            release();
            if (!left) {
                return check;
            }
            continue;
        }
        release();
        check.reading = std::move(reading);
        break;
    }
    if (!check.reading.read()) {
        check.result = VersionCheck::Result::Unreadable;
    } else {
        check.result = check.reading.info.currentVersion == MainVersion(image_)
                           ? VersionCheck::Result::Verified
                           : VersionCheck::Result::OtherVersion;
    }
    return check;
}

}  // namespace zelmark
