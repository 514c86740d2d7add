#pragma once

#include "devicelink.h"

// For tests, benchmarks and fuzz targets alone: the protocol driven step by step (open, command,
// capture, query, transfer), as no program may. A program reaches a device through
// CheckedDevice, which holds it from its check to its last frame; no file under src/ includes
// this header.
namespace zelmark {

class DrivenLink final : public DeviceLink {
public:
    using DeviceLink::DeviceLink;

    using DeviceLink::CaptureReply;
    using DeviceLink::close;
    using DeviceLink::open;
    using DeviceLink::queryInformation;
    using DeviceLink::SendCommand;
    using DeviceLink::sendFirmware;
    using DeviceLink::setTimeouts;
    using DeviceLink::usb;
};

}  // namespace zelmark
