// zelmark-flash's arguments: whatever the command line holds, the tool never crashes and either
// says what is wrong with it (exit 2, with a message) or runs a command that says something, on
// a virtual Zelmark on the virtual clock.
//
// Input: the arguments, separated by zero bytes. Slashes are taken out of them, so that a
// --trace file can only be written in the fuzzer's own scratch folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "flashtool.h"
#include "scratchfolder.h"
#include "virtualzelmark.h"
#include "zelmarkpresets.h"

using namespace zelmark;

namespace {

constexpr std::size_t MaxArguments = 24;

std::filesystem::path& scratchFolder() {
    static std::filesystem::path folder;
    return folder;
}

std::vector<std::string> argumentsOf(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args;
    std::string arg;
    for (std::size_t i = 0; i < size && args.size() < MaxArguments; ++i) {
        if (data[i] == 0) {
            args.push_back(arg);
            arg.clear();
        } else {
            arg += data[i] == '/' ? '_' : static_cast<char>(data[i]);
        }
    }
    if (size > 0 && data[size - 1] != 0 && args.size() < MaxArguments) {
        args.push_back(arg);
    }
    return args;
}

bool knownExitCode(int code) {
    switch (code) {
        case ExitSuccess:
        case ExitTransferFailed:
        case ExitUsage:
        case ExitNoDevice:
        case ExitRefused:
        case ExitUnreadableReply:
        case ExitTraceFailed:
        case ExitSomeUpdated:
        case ExitNotVerified:
        case ExitBenchStopped:
        case ExitInterrupted:
            return true;
        default:
            return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A folder of its own for whatever a --trace argument writes.
    scratchFolder() = fuzz::targetScratchFolder("zelmark-fuzz-args");
    std::filesystem::current_path(scratchFolder());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> args = argumentsOf(data, size);
    VirtualClock clock;
    std::ostringstream out;
    std::ostringstream err;
    std::istringstream in;
    FlashEnvironment env{
        .out = out,
        .err = err,
        .in = in,
        .openDevice =
            [&clock](const FlashOptions& options) {
                auto device = std::make_shared<VirtualZelmark>(clock);
                if (const auto identity = presetIdentity(options.preset)) {
                    device->device().identity = *identity;
                }
                return AttachedDevice{device, std::nullopt, &clock, {}, "virtual", {}, "0001", {}};
            },
        .simulateInVirtualTime = true,
        // A bench of two, each device on a clock of its own as on a thread of its own.
        .attachedDevices =
            [](const FlashOptions&) {
                std::vector<AttachedDevice> devices;
                for (const char* usbSerial : {"0001", "0002"}) {
                    auto clock = std::make_shared<VirtualClock>();
                    auto device = std::make_shared<VirtualZelmark>(*clock);
                    device->device().identity.serial = usbSerial[3] == '1' ? 4660 : 4661;
                    devices.push_back(AttachedDevice{
                        device, std::nullopt, clock.get(), clock, "virtual", {}, usbSerial, {}});
                }
                return devices;
            },
    };
    const int code = runFlash(args, env);

    if (!knownExitCode(code)) {
        std::abort();
    }
    if (err.str().empty() && out.str().empty()) {
        std::abort();  // a usage error says what is wrong; a command says what it did
    }
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(scratchFolder(), ignored)) {
        std::filesystem::remove_all(entry.path(), ignored);
    }
    return 0;
}
