/*
 * Carries one device through check and update over a single DeviceLink. check reads and judges the
 * information record; the link keeps the device open only when the verdict is Ready, and a
 * successful read records who answered. update sends nothing until a check has succeeded. If the
 * held device was gone before any block was written, it rereads what is attached and resends only
 * to the same device. The identity and the USB serial persist across calls, and update compares
 * later readings against them.
 */
#include "checkeddevice.h"

#include "replystore.h"

namespace zelmark {

CheckedDevice::CheckedDevice(UsbXpress& usb, Clock& clock, ImageBytes image, LinkHooks hooks)
    : link_(usb, clock, image, std::move(hooks)), clock_(clock), image_(image) {}

CheckedDevice::~CheckedDevice() {
    release();
}

std::string CheckedDevice::usbSerialNow() {
    // Asked before the query opens the device; any failure returns an empty string, which
    // sameDevice treats as an unknown bridge.
    char serial[SiMaxDeviceStringLength] = {};
    if (link_.usb().SI_GetProductString(protocol::DeviceIndex, serial, SiReturnSerialNumber) !=
        SiSuccess) {
        return {};
    }
    return serial;
}

QueryOutcome CheckedDevice::check(ReplyStore& store) {
    release();
    usbSerial_ = usbSerialNow();
    const QueryOutcome outcome = link_.queryInformation(store, DeviceLink::AfterQuery::HoldIfFit);
    // A check that does not read leaves the previous identity in place.
    if (outcome == QueryOutcome::Read) {
        identity_ = DeviceIdentity::of(link_.deviceInfo(), usbSerial_);
    }
    return outcome;
}

DeviceReading CheckedDevice::read() {
    DeviceReading reading;
    MemoryReplyStore reply;
    QueryOutcome outcome = QueryOutcome::NotOpened;
    try {
        outcome = check(reply);
    } catch (const IoError&) {
        // The bytes captured before the error decide: none means NoAnswer, any means Unreadable.
        reading.replyBytes = reply.bytes().size();
        reading.result = reading.replyBytes == 0 ? DeviceReading::Result::NoAnswer
                                                 : DeviceReading::Result::Unreadable;
        return reading;
    }
    switch (outcome) {
        case QueryOutcome::NotOpened:
            reading.result = DeviceReading::Result::NotOpened;
            reading.openStatus = link_.lastOpenStatus();
            break;
        case QueryOutcome::DeviceGone:
            reading.result = DeviceReading::Result::Gone;
            break;
        case QueryOutcome::Read:
            reading.result = DeviceReading::Result::Read;
            reading.info = link_.deviceInfo();
            reading.verdict = link_.verdict();
            reading.usbSerial = usbSerial_;
            break;
    }
    return reading;
}

bool CheckedDevice::unplugged() {
    // While held, a dead handle counts as unplugged even if a device is attached again.
    return held() ? !stillHeld() : !link_.deviceAttached();
}

bool CheckedDevice::stillHeld() {
    if (held() && link_.deviceGone()) {
        release();
    }
    return held();
}

UpdateResult CheckedDevice::update(TransferObserver& observer, DeviceLink::AfterTransfer after) {
    UpdateResult result;
    if (!identity_) {
        return result;  // nothing was checked: nothing is sent
    }
    result.transfer = link_.sendFirmware(observer, after);
    // Only NotSent and NotOpened lead to a reread; any other outcome, including a failure midway,
    // is returned as it came.
    if (result.transfer.outcome != TransferOutcome::NotSent &&
        result.transfer.outcome != TransferOutcome::NotOpened) {
        return result;
    }
    // Copied first, because read runs check, which overwrites identity_.
    const DeviceIdentity checked = *identity_;
    DeviceReading again = read();
    result.answered = whoAnswered(again, checked);
    // The resend needs both the same device and a hold, which the link keeps only when the image
    // fits.
    if (result.answered == Answerer::Same && held()) {
        result.transfer = link_.sendFirmware(observer, after);
        return result;
    }
    // Any other answer is reported as NotSent with DeviceGone, together with the reading of what
    // answered.
    result.transfer = TransferResult{};
    result.transfer.outcome = TransferOutcome::NotSent;
    result.transfer.reason = FailureReason::DeviceGone;
    result.inItsPlace = std::move(again);
    return result;
}

}  // namespace zelmark
