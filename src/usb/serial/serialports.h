#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "attacheddevice.h"
#include "clock.h"
#include "usbheader.h"

// The serial backend for code that includes no Qt (zelmark-flash): the Zelmarks attached as
// serial ports, and the backend on one of them or on the one found.
namespace zelmark {

struct SerialPortEntry {
    std::string path;          // /dev/ttyUSB0
    std::string serialNumber;  // the USB serial number of the bridge; empty when it has none
};

// The attached Zelmarks (USB 10C4:EA61) in the order of their device index.
std::vector<SerialPortEntry> zelmarkSerialPorts();

// The backend on the port at portPath, or (empty) on the Zelmark it finds.
std::unique_ptr<UsbXpress> makeSerialUsb(const std::string& portPath = {});
// The backend on the Zelmark whose bridge carries this USB serial number, on whichever port it is
// attached: found by its identity when it comes back under another name.
std::unique_ptr<UsbXpress> makeSerialUsbFollowing(const std::string& usbSerial);

// Every attached Zelmark, each on a port of its own (the serial backend holds one device open at a
// time) and on the clock given: followed by its bridge's USB serial number where that tells it
// apart, so that it is found when it comes back under another port name (the version check after
// an update); bridges that share a serial number are told apart by their ports alone.
std::vector<AttachedDevice> attachedZelmarks(Clock& clock);
// The Zelmark on the port at path alone.
AttachedDevice zelmarkOnPort(const std::string& path, Clock& clock);
// The one attached or, with a number, the one the port list numbers so. Which of several attached
// devices may be opened is the device choice's to decide, above the backend.
AttachedDevice attachedZelmark(std::optional<std::uint32_t> number, Clock& clock);

}  // namespace zelmark
