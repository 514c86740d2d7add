#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "attacheddevice.h"
#include "clock.h"
#include "endatonce.h"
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
    ExitTraceFailed = 6,      // the command succeeded, but the trace is incomplete
    ExitSomeUpdated = 7,      // a bench: some devices were updated, others not
    ExitNotVerified = 8,      // the update went through, but the device's new version was not seen
    ExitBenchStopped = 9,     // a bench stopped before any transfer: a device that cannot be read,
                              // two with one serial number, or not the number expected
    ExitNotSent = 10,         // the device checked went away before its transfer, or another
                              // answered in its place: nothing was sent
    ExitRepliesUnclear = 11,  // the transfer failed: the device's answers could not be matched
                              // to the frames sent
    ExitInterrupted = 130,
};

struct FlashEnvironment {
    std::ostream& out;
    std::ostream& err;
    std::istream& in;
    bool inIsTerminal = false;
    bool outIsTerminal = false;
    bool errIsTerminal = false;
    // Whether that terminal moves its cursor up when told (ECMA-48): a bench's lines are then
    // redrawn in place.
    bool terminalMovesCursor = false;
    // The device the program finds for a command on one device: by --port, by --device N, or
    // the one attached.
    std::function<AttachedDevice(const FlashOptions&)> openDevice;
    // --simulate: the virtual Zelmarks with the presets, in real time unless simulateInVirtualTime
    // (tests and fuzzing: a whole update then takes milliseconds); a test may make the device
    // of a command on one device itself, to look at it afterwards.
    bool simulateInVirtualTime = false;
    std::function<AttachedDevice(const FlashOptions&)> simulateDevice = {};
    // Every attached Zelmark in --device order, each to be opened on its own: `list`, and the
    // bench's --all and --device N (not asked with --simulate or --port).
    std::function<std::vector<AttachedDevice>(const FlashOptions&)> attachedDevices =
        [](const FlashOptions&) { return std::vector<AttachedDevice>{}; };
    // Windows: why the device's USB library cannot be used (missing, unusable, incomplete), as
    // the window says it; the tool then finds no device and says this instead (not asked with
    // --simulate).
    std::function<std::optional<TextId>()> libraryProblem = [] { return std::optional<TextId>{}; };
    // A bench's --port PATH: the device on that port alone.
    std::function<AttachedDevice(const std::string&)> portDevice = {};
    std::function<bool()> interrupted = [] { return false; };
    // Where a command says what must be written before the program ends at once (a second
    // Ctrl-C, the session ending); none: the program never ends so.
    EndAtOnce* endAtOnce = nullptr;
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
    // The clock the tool's own drawing goes by (a bench's lines redrawn in place); none: the real
    // one.
    Clock* clock = nullptr;
};

int runFlash(const std::vector<std::string>& args, FlashEnvironment& env);

}  // namespace zelmark
