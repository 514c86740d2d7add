/*
 * Finds the serial ports whose USB vendor and product identifiers are the Zelmark's and builds
 * backends and attached-device records on them. Each entry point first calls ensureQtCore so that
 * the Qt serial classes have an application to run under. attachedZelmarks gives each port its own
 * backend, bound to the bridge's serial number when that serial is unique among the ports, and to
 * the port path otherwise.
 */
#include "serialports.h"

#include <QCoreApplication>
#include <QSerialPortInfo>
#include <algorithm>

#include "serialusb.h"

namespace zelmark {

namespace {

// Qt's serial port watches its file descriptor through the thread's event dispatcher, which a
// QCoreApplication provides; a program without Qt of its own gets one here, made once.
void ensureQtCore() {
    // An application the program already made is used as it is; a second one is never made.
    if (QCoreApplication::instance()) {
        return;
    }
    static int argc = 1;
    static char name[] = "zelmark-flash";
    static char* argv[] = {name, nullptr};
    // Static, so it is made on the first call and lives until the program ends; argc and argv are
    // static as well because the application keeps referring to them.
    static QCoreApplication application(argc, argv);
}

}  // namespace

std::vector<SerialPortEntry> zelmarkSerialPorts() {
    ensureQtCore();
    std::vector<SerialPortEntry> found;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        if (info.hasVendorIdentifier() && info.hasProductIdentifier() &&
            info.vendorIdentifier() == ZelmarkUsbVendorId &&
            info.productIdentifier() == ZelmarkUsbProductId) {
            found.push_back(
                {info.systemLocation().toStdString(), info.serialNumber().toStdString()});
        }
    }
    // The backend's order: device index 0 is the first port by name.
    std::sort(found.begin(), found.end(),
              [](const SerialPortEntry& a, const SerialPortEntry& b) { return a.path < b.path; });
    return found;
}

std::unique_ptr<UsbXpress> makeSerialUsb(const std::string& portPath) {
    ensureQtCore();
    if (portPath.empty()) {
        return std::make_unique<SerialUsb>();
    }
    return std::make_unique<SerialUsb>(QString::fromStdString(portPath));
}

std::unique_ptr<UsbXpress> makeSerialUsbFollowing(const std::string& usbSerial) {
    ensureQtCore();
    return SerialUsb::following(QString::fromStdString(usbSerial));
}

AttachedDevice zelmarkOnPort(const std::string& path, Clock& clock) {
    return attachedDevice(makeSerialUsb(path), std::nullopt, clock, path, path);
}

AttachedDevice attachedZelmark(std::optional<std::uint32_t> number, Clock& clock) {
    const std::vector<SerialPortEntry> ports = zelmarkSerialPorts();
    const std::uint32_t shown = number.value_or(0);
    // A number past the list, or an empty list, still yields a device, labelled with the
    // identifiers; the backend itself searches all ports, and the choice selects number 0 or
    // *number when the device is opened.
    const std::string where = shown < ports.size() ? ports[shown].path : "USB 10C4:EA61";
    return attachedDevice(makeSerialUsb(),
                          number ? std::optional(ChosenDevice{*number, {}}) : std::nullopt, clock,
                          where, where);
}

std::vector<AttachedDevice> attachedZelmarks(Clock& clock) {
    const std::vector<SerialPortEntry> ports = zelmarkSerialPorts();
    std::vector<std::string> serials;
    for (const SerialPortEntry& port : ports) {
        serials.push_back(port.serialNumber);
    }
    std::vector<AttachedDevice> attached;
    for (const SerialPortEntry& port : ports) {
        attached.push_back(attachedDevice(usbSerialTellsApart(port.serialNumber, serials)
                                              ? makeSerialUsbFollowing(port.serialNumber)
                                              : makeSerialUsb(port.path),
                                          std::nullopt, clock, port.path, port.path,
                                          port.serialNumber));
    }
    return attached;
}

}  // namespace zelmark
