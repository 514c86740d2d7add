#pragma once

#include <functional>
#include <optional>

#include "checkeddevice.h"
#include "devicereading.h"
#include "firmwareimage.h"

// After an update: the device restarts into its new program once it has been unplugged and
// connected again, and then reports the new program's version. The check waits for both and
// reads the version of the device that was updated, known by its identity wherever it comes
// back; another Zelmark connected meanwhile is named and waited past.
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

// Waits (up to protocol::ReconnectWaitMs for each) for the updated device to go and come back,
// then asks it who it is. Another Zelmark that comes instead is told to otherConnected and the
// wait goes on. The hooks keep the program alive during the waits and tell when to stop.
VersionCheck checkNewVersion(CheckedDevice& device, Clock& clock, ImageBytes image,
                             const LinkHooks& hooks,
                             const std::function<void(const DeviceReading&)>& otherConnected = {});

}  // namespace zelmark
