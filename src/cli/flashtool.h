#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "clock.h"
#include "flashoptions.h"
#include "portcheck.h"
#include "textcatalogue.h"
#include "usbheader.h"

// zelmark-flash without its process: the commands, their output and exit codes, on a device
// interface handed in by the caller. The program gives it the serial port (Linux), the vendor's USB
// library (Windows) or the virtual device in real time; tests give it the virtual device on the
// virtual clock.
namespace zelmark {

enum FlashExitCode {
    ExitSuccess = 0,
    ExitTransferFailed = 1,
    ExitUsage = 2,     // also a trace file that cannot be created
    ExitNoDevice = 3,  // none, cannot be opened, does not answer, or went away
    ExitRefused = 4,
    ExitUnreadableReply = 5,
    ExitTraceFailed = 6,  // the command succeeded, but the trace is incomplete
    ExitInterrupted = 130,
};

struct FlashDevice {
    std::shared_ptr<UsbXpress> usb;  // shared: a test may look at the device afterwards
    Clock* clock = nullptr;
    std::string where;  // the port, or which virtual device
    // Windows: why the device's USB library cannot be used (missing, unusable, incomplete), as
    // the window says it; the tool then finds no device and says this instead.
    std::optional<TextId> libraryProblem;
};

// One attached Zelmark, as `list` names it.
struct AttachedDevice {
    std::uint32_t index = 0;   // what --device takes
    std::string where;         // the port, or the library's device number
    std::string serialNumber;  // empty when the USB bridge reports none
};

struct FlashEnvironment {
    std::ostream& out;
    std::ostream& err;
    std::istream& in;
    bool inIsTerminal = false;
    bool outIsTerminal = false;
    bool errIsTerminal = false;
    // The device the program finds: by --port, by --device N, or the one attached.
    std::function<FlashDevice(const FlashOptions&)> openDevice;
    // --simulate: the virtual Zelmark with the preset (by default in real time); tests put it on
    // the virtual clock.
    std::function<FlashDevice(const FlashOptions&)> simulateDevice = {};
    // The attached Zelmarks in --device order (not asked with --simulate); a library problem
    // makes it empty.
    std::function<std::vector<AttachedDevice>(const FlashOptions&)> listDevices =
        [](const FlashOptions&) { return std::vector<AttachedDevice>{}; };
    std::function<bool()> interrupted = [] { return false; };
    // The terminal's width in columns, for the progress line drawn in place.
    std::function<unsigned()> columns = [] { return 80u; };
    // What is wrong with a --port path; the program looks at the file system.
    std::function<PortCheck(const std::string&)> examinePort = [](const std::string&) {
        return PortCheck{};
    };
    // The language without --lang: the program gives the user's (languagechoice.h).
    std::uint8_t language = LangEnglish;
    // Where each info and update leaves its update record, and where `records` looks; the
    // program gives the user's folder. Empty: no records.
    std::filesystem::path recordsFolder{};
};

int runFlash(const std::vector<std::string>& args, FlashEnvironment& env);

}  // namespace zelmark
