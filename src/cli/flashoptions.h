#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The command line of zelmark-flash.
namespace zelmark {

struct FlashOptions {
    enum class Source { Auto, Port, Simulate };
    Source source = Source::Auto;
    std::string port;                     // the first --port
    std::vector<std::string> ports;       // every --port, in order
    std::string preset = "fit";           // the first --simulate's
    std::vector<std::string> presets;     // a virtual Zelmark for each --simulate, in order
    std::optional<std::uint32_t> device;  // the first --device N: which of several devices
    std::vector<std::uint32_t> devices;   // every --device N, in order
    bool all = false;                     // --all: every attached Zelmark
    std::optional<unsigned> expect;       // --expect N: the bench holds exactly N Zelmarks
    unsigned jobs = 0;                    // --jobs K: at most K transfers at once; 0: all
    bool verify = false;                  // --verify: read the version after the update
    bool again = false;  // --again: a bench's update of those whose last update did not go through
    std::string traceFile;
    std::uint8_t language = 2;  // English, unless the user's language is Danish
    std::string command;        // image, info, update, list or records
    bool yes = false;
    bool json = false;
    bool last = false;                    // records: the newest one, whole
    std::optional<std::uint16_t> serial;  // records --serial N: those of that device alone
    bool help = false;
    bool version = false;

    // A service bench: several devices taken at once, each on its own (--all, or more than one
    // --device or --port), or one taken as a bench of one (--expect, --jobs).
    bool bench() const {
        return all || devices.size() > 1 || ports.size() > 1 || expect.has_value() || jobs > 0;
    }
};

// Fills options from the arguments (without the program name); a usage error comes back as its
// message, in the language asked for. The language and --json are taken first, so that an error
// anywhere on the line is told in that language, and as JSON.
std::optional<std::string> parseFlashOptions(const std::vector<std::string>& args,
                                             FlashOptions& options);

}  // namespace zelmark
