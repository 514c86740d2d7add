#pragma once

#include <memory>
#include <string>
#include <vector>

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

// An attached Zelmark as a service bench takes it: followed by its bridge's USB serial number, so
// that it is found when it comes back under another port name (the version check after an
// update); bridges that share a serial number are told apart by their ports alone.
struct AttachedZelmark {
    SerialPortEntry port;
    std::shared_ptr<UsbXpress> usb;
};
std::vector<AttachedZelmark> attachedZelmarks();

}  // namespace zelmark
