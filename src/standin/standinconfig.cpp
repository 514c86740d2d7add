#include "standinconfig.h"

#include <charconv>
#include <cstdio>

#include "zelmarkpresets.h"

namespace zelmark {

namespace {

// All-whitespace text gives an empty view; otherwise space, tab, CR and LF are cut from both ends.
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

template <typename Number>
bool parseNumber(std::string_view text, Number& value) {
    // Parsed into a temporary so value is kept on failure. The whole text must be a number: "12x",
    // an empty text and a leading space or plus sign fail, as does a number out of the type's
    // range, such as 70000 for a uint16_t.
    Number parsed{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (error != std::errc() || end != text.data() + text.size()) {
        return false;
    }
    value = parsed;
    return true;
}

// "3,7,12": numbers of 1 or more.
bool parseCounts(std::string_view text, std::set<unsigned>& counts) {
    // Replaced only when every piece parses; a set, so duplicates merge. "3," is accepted as {3},
    // an empty text as no counts, while "3,,7" fails on its empty piece.
    std::set<unsigned> parsed;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        unsigned count = 0;
        if (!parseNumber(trimmed(text.substr(0, comma)), count) || count == 0) {
            return false;
        }
        parsed.insert(count);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    }
    counts = std::move(parsed);
    return true;
}

bool parseProbability(std::string_view text, double& value) {
    double parsed = 0;
    if (!parseNumber(text, parsed) || parsed < 0.0 || parsed > 1.0) {
        return false;
    }
    value = parsed;
    return true;
}

// "SI_Write:3": a call and a count of 1 or more.
bool parseCallCount(std::string_view text, std::string& call, unsigned& count) {
    // The call must be one of the library's names exactly, after trimming, and the count 1 or
    // more.
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || !isLibraryCall(trimmed(text.substr(0, colon))) ||
        !parseNumber(trimmed(text.substr(colon + 1)), count) || count == 0) {
        return false;
    }
    call = trimmed(text.substr(0, colon));
    return true;
}

// "SI_CheckRXQueue:1,after=SI_Write:2".
bool parseMoment(std::string_view text, ExchangeMoment& moment) {
    ExchangeMoment parsed;
    // Only the first comma splits: "SI_CheckRXQueue:1,after=SI_Write:2" gives SI_CheckRXQueue with
    // count 1 after SI_Write with count 2; the rest must begin with "after=" exactly, and without
    // a comma the after fields keep ExchangeMoment's defaults.
    const std::size_t comma = text.find(',');
    if (!parseCallCount(trimmed(text.substr(0, comma)), parsed.call, parsed.count)) {
        return false;
    }
    if (comma != std::string_view::npos) {
        const std::string_view after = trimmed(text.substr(comma + 1));
        if (after.substr(0, 6) != "after=" ||
            !parseCallCount(after.substr(6), parsed.afterCall, parsed.afterCount)) {
            return false;
        }
    }
    moment = parsed;
    return true;
}

// "other-model,serial=4700,usbSerial=0001": a preset, then its own serial numbers if given.
bool parseReplacement(std::string_view text, StandInConfig& config) {
    std::size_t comma = text.find(',');
    const std::string_view preset = trimmed(text.substr(0, comma));
    if (!presetIdentity(preset)) {
        return false;
    }
    std::optional<std::uint16_t> serial;
    std::optional<std::string> usbSerial;
    // Options may come in any order and a later one overrides an earlier one of its kind; any
    // other option, or a usbSerial= with nothing after it, rejects the whole setting.
    while (comma != std::string_view::npos) {
        text = text.substr(comma + 1);
        comma = text.find(',');
        const std::string_view option = trimmed(text.substr(0, comma));
        std::uint16_t number = 0;
        if (option.substr(0, 7) == "serial=" && parseNumber(trimmed(option.substr(7)), number)) {
            serial = number;
        } else if (option.substr(0, 10) == "usbSerial=" && option.size() > 10) {
            usbSerial = std::string(trimmed(option.substr(10)));
        } else {
            return false;
        }
    }
    // All three fields are set together, so a later exchangeWith without serial numbers clears
    // those an earlier one gave.
    config.exchangePreset = preset;
    config.exchangeSerial = serial;
    config.exchangeUsbSerial = usbSerial;
    return true;
}

// One setting; the reason it could not be read, or empty.
std::string applyOne(StandInConfig& config, std::string_view key, std::string_view value) {
    // Each branch checks its value before changing config, so a refused setting leaves it as it
    // was; usbSerial, flash and log take any value, an empty one included.
    if (key == "preset") {
        if (!presetIdentity(value)) {
            return "no such preset";
        }
        config.preset = value;
    } else if (key == "cable") {
        if (value != "in" && value != "out") {
            return "in or out";
        }
        config.cableIn = value == "in";
        config.cableGiven = true;
    } else if (key == "nakRate") {
        if (!parseProbability(value, config.nakRate)) {
            return "a probability from 0 to 1";
        }
    } else if (key == "lostRate") {
        if (!parseProbability(value, config.lostRate)) {
            return "a probability from 0 to 1";
        }
    } else if (key == "seed") {
        if (!parseNumber(value, config.seed)) {
            return "a number";
        }
    } else if (key == "unplugAt") {
        if (!parseNumber(value, config.unplugAt)) {
            return "a block frame number";
        }
    } else if (key == "silentFrom") {
        if (!parseNumber(value, config.silentFrom)) {
            return "a block frame number";
        }
    } else if (key == "pieces") {
        unsigned pieces = 0;
        if (!parseNumber(value, pieces) || pieces == 0) {
            return "a count of 1 or more";
        }
        config.pieces = pieces;
    } else if (key == "devices") {
        unsigned devices = 0;
        if (!parseNumber(value, devices) || devices == 0) {
            return "a count of 1 or more";
        }
        config.devices = devices;
    } else if (key == "programmingUs") {
        std::uint32_t us = 0;
        if (!parseNumber(value, us)) {
            return "microseconds";
        }
        config.programmingUs = us;
    } else if (key == "read") {
        if (value != "early" && value != "strict") {
            return "early or strict";
        }
        config.readMode = value == "strict" ? ReadMode::Strict : ReadMode::Early;
    } else if (key == "library") {
        if (value != "concurrent" && value != "strict") {
            return "concurrent or strict";
        }
        config.library = value == "strict" ? LibraryCalls::Strict : LibraryCalls::Concurrent;
    } else if (key == "shortWrites") {
        if (!parseCounts(value, config.shortWrites)) {
            return "write numbers from 1, separated by commas";
        }
    } else if (key == "emptyReads") {
        if (!parseCounts(value, config.emptyReads)) {
            return "read numbers from 1, separated by commas";
        }
    } else if (key == "serial") {
        // Parsed as 16 bits, so numbers above 65535 fail as out of range.
        std::uint16_t serial = 0;
        if (!parseNumber(value, serial)) {
            return "a number from 0 to 65535";
        }
        config.serial = serial;
    } else if (key == "usbSerial") {
        config.usbSerial = std::string(value);
    } else if (key == "exchangeBefore") {
        ExchangeMoment moment;
        if (!parseMoment(value, moment)) {
            return "CALL:N or CALL:N,after=CALL:M, a library call and a count of 1 or more";
        }
        config.exchangeBefore = moment;
    } else if (key == "exchangeWith") {
        if (!parseReplacement(value, config)) {
            return "PRESET[,serial=N][,usbSerial=TEXT]";
        }
    } else if (key == "flash") {
        config.flashPath = value;
    } else if (key == "log") {
        config.logPath = value;
    } else {
        return "unknown setting";
    }
    return {};
}

}  // namespace

bool isLibraryCall(std::string_view name) {
    for (const char* call :
         {"SI_GetNumDevices", "SI_GetProductString", "SI_Open", "SI_Close", "SI_SetBaudRate",
          "SI_SetTimeouts", "SI_Write", "SI_CheckRXQueue", "SI_Read"}) {
        if (name == call) {
            return true;
        }
    }
    return false;
}

void applySettings(StandInConfig& config, std::string_view text) {
    while (!text.empty()) {
        // Empty pieces are skipped, so "a=1;;b=2" and blank lines are simply passed over.
        const std::size_t end = text.find_first_of(";\n");
        const std::string_view setting = trimmed(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (setting.empty()) {
            continue;
        }
        // "@2:preset=corrupt": kept for that device, applied when its settings are made.
        if (setting.front() == '@') {
            // Only the device number is checked here; the rest is checked when deviceConfig
            // applies it. Since semicolons split first, "@2:seed=1;nakRate=0.5" sets nakRate for
            // every device.
            const std::size_t colon = setting.find(':');
            unsigned device = 0;
            if (colon == std::string_view::npos ||
                !parseNumber(setting.substr(1, colon - 1), device)) {
                config.problems.push_back(std::string(setting) + ": @device:key=value");
            } else {
                config.forDevice[device] += std::string(setting.substr(colon + 1)) + "\n";
            }
            continue;
        }
        const std::size_t equals = setting.find('=');
        // A setting without '=' is a key with an empty value: "usbSerial" alone sets an empty USB
        // serial number, "cable" alone fails.
        const std::string_view key =
            trimmed(setting.substr(0, equals == std::string_view::npos ? setting.size() : equals));
        const std::string_view value = equals == std::string_view::npos
                                           ? std::string_view()
                                           : trimmed(setting.substr(equals + 1));
        if (std::string why = applyOne(config, key, value); !why.empty()) {
            // Example: "cable=maybe" is recorded as "cable=maybe: in or out".
            config.problems.push_back(std::string(setting) + ": " + why);
        }
    }
}

namespace {

// "C:\out\flash.bin" marked "2": "C:\out\flash-2.bin".
std::string markedPath(const std::string& path, const std::string& suffix) {
    if (path.empty()) {
        return path;
    }
    // A dot counts as the extension's only after the last slash: "C:\out.d\flash" marked "2"
    // becomes "C:\out.d\flash-2". An empty path stays empty.
    const std::size_t slash = path.find_last_of("\\/");
    const std::size_t dot = path.find_last_of('.');
    const std::size_t at =
        dot == std::string::npos || (slash != std::string::npos && dot < slash) ? path.size() : dot;
    return path.substr(0, at) + "-" + suffix + path.substr(at);
}

}  // namespace

StandInConfig deviceConfig(const StandInConfig& bench, unsigned device) {
    StandInConfig config = bench;
    config.forDevice.clear();
    // With one device the bench's paths are used as given; with several, device 2's "flash.bin"
    // becomes "flash-2.bin".
    if (bench.devices > 1) {
        config.flashPath = markedPath(bench.flashPath, std::to_string(device));
        config.logPath = markedPath(bench.logPath, std::to_string(device));
    }
    if (const auto own = bench.forDevice.find(device); own != bench.forDevice.end()) {
        // Only when the device has settings of its own are the bench's problems dropped, leaving
        // just those its own settings raise.
        config.problems.clear();
        applySettings(config, own->second);
    }
    if (!config.serial) {
        // Unless given, device 0 gets serial 4660 and USB serial "0001", device 2 gets 4662 and
        // "0003"; a serial given for the bench gives every device that same one.
        config.serial = static_cast<std::uint16_t>(4660 + device);
    }
    if (!config.usbSerial) {
        char text[16];
        std::snprintf(text, sizeof text, "%04u", device + 1);
        config.usbSerial = text;
    }
    return config;
}

StandInConfig replacementConfig(const StandInConfig& bench, unsigned device) {
    StandInConfig config = deviceConfig(bench, device);
    // The replacement is numbered after the bench's devices: on a bench of 3, device 1's
    // replacement is number 4, with serial 4664 and USB serial "0005" unless exchangeWith gave
    // others, and with a flash path of "flash.bin" writes to "flash-1-new.bin".
    const unsigned number = bench.devices + device;
    config.preset = config.exchangePreset;
    config.serial = config.exchangeSerial.value_or(static_cast<std::uint16_t>(4660 + number));
    char text[16];
    std::snprintf(text, sizeof text, "%04u", number + 1);
    config.usbSerial = config.exchangeUsbSerial.value_or(text);
    config.flashPath = markedPath(config.flashPath, "new");
    config.logPath = markedPath(config.logPath, "new");
    // The replacement starts with no exchange of its own, its cable in and unplugAt 0, whatever
    // the device it replaces was set to.
    config.exchangeBefore.reset();
    config.cableIn = true;
    config.unplugAt = 0;
    return config;
}

}  // namespace zelmark
