/*
 * Runs one information query through the link, catching the reply in memory, and turns its outcome
 * or an IoError into a DeviceReading; sameDevice compares two records.
 */
#include "devicereading.h"

#include "replystore.h"

namespace zelmark {

DeviceReading readDevice(DeviceLink& link) {
    DeviceReading reading;
    MemoryReplyStore reply;
    QueryOutcome outcome = QueryOutcome::NotOpened;
    try {
        outcome = link.queryInformation(reply);
    } catch (const IoError&) {
        // An IoError means the reply held no whole record, so the bytes the store kept separate
        // silence (NoAnswer) from an Unreadable reply.
        reading.replyBytes = reply.bytes().size();
        reading.result = reading.replyBytes == 0 ? DeviceReading::Result::NoAnswer
                                                 : DeviceReading::Result::Unreadable;
        return reading;
    }
    switch (outcome) {
        case QueryOutcome::NotOpened:
            reading.result = DeviceReading::Result::NotOpened;
            reading.openStatus = link.lastOpenStatus();
            break;
        case QueryOutcome::DeviceGone:
            reading.result = DeviceReading::Result::Gone;
            break;
        case QueryOutcome::Read:
            reading.result = DeviceReading::Result::Read;
            // Info and verdict are taken only after a Read.
            reading.info = link.deviceInfo();
            reading.verdict = link.verdict();
            break;
    }
    return reading;
}

bool sameDevice(const DeviceInfo& a, const DeviceInfo& b) {
    // Only model, submodel and serial count; other record fields may differ.
    return a.model == b.model && a.submodel == b.submodel && a.serial == b.serial;
}

}  // namespace zelmark
