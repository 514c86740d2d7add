#pragma once

#include <optional>

#include "deviceidentity.h"
#include "devicereading.h"

// After an update: the device restarts into its new program once it has been unplugged and
// connected again, and then reports the new program's version. The check
// (CheckedDevice::checkNewVersion) waits for both and reads the version of the device that was
// updated, known by its identity wherever it comes back; another Zelmark connected meanwhile is
// named and waited past.
namespace zelmark {

struct VersionCheck {
    enum class Result {
        Verified,        // the device reports the image's version
        OtherVersion,    // it reports another (the old one, say): reading.info says which
        NotUnplugged,    // the device was not unplugged in time
        NotReconnected,  // it was unplugged, but not connected again in time
        Unreadable,      // it came back, but its information could not be read: reading says why
        Stopped,         // the user stopped the wait
    };
    Result result = Result::Stopped;
    DeviceReading reading;
    // The last Zelmark that was connected in the updated one's place and was not it.
    std::optional<DeviceIdentity> other;
};

}  // namespace zelmark
