// zelmark-flash on Linux: the updater for service benches and scripts, on the Zelmark's serial
// port.
#include <sys/ioctl.h>
#include <unistd.h>
#include <atomic>
#include <csignal>
#include <iostream>

#include "devicechoice.h"
#include "flashtool.h"
#include "interruptibleinput.h"
#include "portcheck.h"
#include "recordfolder.h"
#include "serialports.h"
#include "userpreferences.h"

namespace {

std::atomic<bool> interruptRequested{false};

void onInterrupt(int) {
    interruptRequested = true;
    zelmark::wakeInterruptibleInput();
}

// Ctrl-C asks the tool to stop at the next safe point, and ends the wait for the confirmation
// (InterruptibleInput); SA_RESETHAND lets a second Ctrl-C end the program at once.
void catchInterrupt() {
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    ::sigaction(SIGINT, &action, nullptr);
}

unsigned terminalColumns() {
    for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        winsize size{};
        if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
            return size.ws_col;
        }
    }
    return 80;
}

zelmark::RealClock realClock;

zelmark::FlashDevice openDevice(const zelmark::FlashOptions& options) {
    zelmark::FlashDevice device;
    device.clock = &realClock;
    if (options.source == zelmark::FlashOptions::Source::Port) {
        device.usb = zelmark::makeSerialUsb(options.port);
        device.where = options.port;
        return device;
    }
    const std::vector<zelmark::SerialPortEntry> ports = zelmark::zelmarkSerialPorts();
    if (options.device && *options.device < ports.size()) {
        // The chosen one by its path: the backend then opens it among several.
        device.usb = zelmark::makeSerialUsb(ports[*options.device].path);
        device.where = ports[*options.device].path;
        return device;
    }
    device.usb = std::make_shared<zelmark::DeviceChoice>(zelmark::makeSerialUsb(), options.device);
    device.where = ports.empty() ? "USB 10C4:EA61" : ports.front().path;
    return device;
}

std::vector<zelmark::AttachedDevice> listDevices(const zelmark::FlashOptions&) {
    std::vector<zelmark::AttachedDevice> devices;
    for (const zelmark::SerialPortEntry& port : zelmark::zelmarkSerialPorts()) {
        devices.push_back(
            {static_cast<std::uint32_t>(devices.size()), port.path, port.serialNumber});
    }
    return devices;
}

}  // namespace

int main(int argc, char** argv) {
    zelmark::InterruptibleInput inputBuffer;
    std::istream input(&inputBuffer);
    catchInterrupt();
    const std::vector<std::string> args(argv + 1, argv + argc);
    zelmark::FlashEnvironment env{.out = std::cout,
                                  .err = std::cerr,
                                  .in = input,
                                  .inIsTerminal = ::isatty(STDIN_FILENO) == 1,
                                  .outIsTerminal = ::isatty(STDOUT_FILENO) == 1,
                                  .errIsTerminal = ::isatty(STDERR_FILENO) == 1,
                                  .openDevice = openDevice,
                                  .listDevices = listDevices,
                                  .interrupted = [] { return interruptRequested.load(); },
                                  .columns = terminalColumns,
                                  .examinePort = zelmark::examinePort,
                                  .language = zelmark::preferences::usersLanguage(),
                                  .recordsFolder = zelmark::defaultRecordsFolder()};
    return zelmark::runFlash(args, env);
}
