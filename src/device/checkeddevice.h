#pragma once

#include <optional>

#include <functional>

#include "deviceidentity.h"
#include "devicelink.h"
#include "devicereading.h"
#include "versioncheck.h"

// One Zelmark on its road: checked (its information read and judged against the image), then
// updated, then, when asked, its new version read once it has been connected again. Every
// program's update takes this road, for one device and for each device of a bench: the window
// core, the bench's stations, and through them zelmark-flash.
//
// The device that answered its check is held open from the check to its last frame. A pulled
// cable ends the handle, so a device put in the checked one's place can never be reached through
// it: it gets neither the update command nor a block frame. Who the device is (its identity) is
// kept from the check on; whether a device that answers later is the one that was checked is
// decided by whoAnswered (devicereading.h) alone. Nothing else of a program reaches the link.
namespace zelmark {

struct UpdateResult {
    TransferResult transfer;
    // What answered where the checked device was: the same device (which got the transfer), or,
    // when nothing was sent (TransferOutcome::NotSent), nothing, or another device (which is now
    // the device of the last check).
    Answerer answered = Answerer::Same;
    // When nothing was sent: what was read in the checked device's place.
    std::optional<DeviceReading> inItsPlace;
};

class CheckedDevice {
public:
    CheckedDevice(UsbXpress& usb, Clock& clock, ImageBytes image, LinkHooks hooks = {});
    ~CheckedDevice();  // lets go of a device still held
    CheckedDevice(const CheckedDevice&) = delete;
    CheckedDevice& operator=(const CheckedDevice&) = delete;

    // The information query, the reply in the given store: a device the image fits is held open
    // for its transfer, any other is closed. A reply without a whole record raises IoError, the
    // device closed first.
    QueryOutcome check(ReplyStore& store);
    // The same with the reply kept in memory, and every outcome told in the reading.
    DeviceReading read();

    // The device of the last check that was answered; none before one was.
    const std::optional<DeviceIdentity>& identity() const { return identity_; }
    // The information the last check read, and what SI_Open answered at the last open (why a
    // device did not open).
    DeviceInfo deviceInfo() const { return link_.deviceInfo(); }
    Verdict verdict() const { return link_.verdict(); }
    SiStatus lastOpenStatus() const { return link_.lastOpenStatus(); }
    // The bus, as every program asks it: whether a Zelmark is attached, how many are, and
    // whether the one attached answers.
    bool deviceAttached() { return link_.deviceAttached(); }
    std::uint32_t attachedCount() { return link_.attachedCount(); }
    bool deviceAnswers() { return link_.deviceAnswers(); }
    // Whether the device of the last check is held open for its transfer.
    bool held() const { return link_.isOpen(); }
    // Whether the device held since its check is still there. One whose cable was pulled (its
    // handle dead, whatever is attached since) is let go of.
    bool stillHeld();
    // Lets go of the held device: on its removal or refusal, when the program is done with it.
    void release() { link_.close(); }

    // The one place a transfer starts. The image goes to the device held since its check, over
    // the handle it answered on. When that device went away before the first block (or is no
    // longer held), what is in its place is read: the same device, plugged in again, is updated;
    // any other gets nothing, and the result says what answered. That device is then the device
    // of the last check, held when the image fits it: the window offers it UPDATE anew, the bench
    // lets go of it.
    UpdateResult update(TransferObserver& observer,
                        DeviceLink::AfterTransfer after = DeviceLink::AfterTransfer::Close);
    // After a completed update held open: whether its cable has been pulled since (its handle
    // dead, whatever is attached now), or, when not held, whether no device is attached.
    bool unplugged();

    // After an update: waits (up to protocol::ReconnectWaitMs for each) for the updated device to
    // go and come back, then asks it who it is and which version it runs. Another Zelmark that
    // comes instead is told to otherConnected, and the wait goes on. The hooks keep the program
    // alive during the waits and tell when to stop.
    VersionCheck checkNewVersion(
        const LinkHooks& hooks,
        const std::function<void(const DeviceReading&)>& otherConnected = {});

private:
    // The USB serial number of the device the protocol would open now; empty when none is known.
    std::string usbSerialNow();

    DeviceLink link_;
    Clock& clock_;
    ImageBytes image_;
    std::optional<DeviceIdentity> identity_;
    std::string usbSerial_;  // of the device the last check opened
};

}  // namespace zelmark
