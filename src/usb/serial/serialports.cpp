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
    if (QCoreApplication::instance()) {
        return;
    }
    static int argc = 1;
    static char name[] = "zelmark-flash";
    static char* argv[] = {name, nullptr};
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

std::vector<AttachedZelmark> attachedZelmarks() {
    const std::vector<SerialPortEntry> ports = zelmarkSerialPorts();
    std::vector<AttachedZelmark> attached;
    for (const SerialPortEntry& port : ports) {
        const auto sharing = std::count_if(
            ports.begin(), ports.end(),
            [&](const SerialPortEntry& each) { return each.serialNumber == port.serialNumber; });
        attached.push_back({port, !port.serialNumber.empty() && sharing == 1
                                      ? makeSerialUsbFollowing(port.serialNumber)
                                      : makeSerialUsb(port.path)});
    }
    return attached;
}

}  // namespace zelmark
