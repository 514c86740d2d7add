#include "standindevice.h"

#include <windows.h>

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "zelmarkpresets.h"

namespace zelmark {

namespace {

// USB at full speed carries a 518-byte block frame to the bridge in about a millisecond.
constexpr std::uint64_t UsbNsPerByte = 1930;

// The bytes are taken as UTF-8 rather than the Windows ANSI code page, so non-ASCII paths in the
// settings open the intended file.
std::filesystem::path fromUtf8(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// A file that cannot be opened yields an empty text, which leaves the settings as they were.
std::string readText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The cable as a settings text sets it for a device, when it does.
std::optional<bool> cableOf(const StandInConfig& bench, unsigned device) {
    // deviceConfig applies the @K lines, so a cable set for one device alone counts for that
    // device.
    const StandInConfig config = deviceConfig(bench, device);
    return config.cableGiven ? std::optional<bool>(config.cableIn) : std::nullopt;
}

}  // namespace

void StandInClock::sleepUs(std::uint64_t us) {
    if (us > 0) {
        // Rounds up to whole milliseconds: 1500 us sleeps 2 ms, 1 us sleeps 1 ms, and 0 does not
        // sleep.
        Sleep(static_cast<DWORD>((us + 999) / 1000));
    }
}

StandInDevice::StandInDevice(std::string_view settings, std::filesystem::path settingsFile)
    : settingsFile_(std::move(settingsFile)) {
    applySettings(config_, settings);
    StandInConfig fromFile;
    if (!settingsFile_.empty()) {
        fromFile = config_;
        // Cleared so that cableGiven afterwards says whether the file itself set the cable, not
        // the settings text.
        fromFile.cableGiven = false;
        applySettings(fromFile, readText(settingsFile_));
        config_ = fromFile;
    }
    // Each replacement is pushed right after its device, so a device's index in units_ is its
    // index on the bus; exchange and inPlace rely on this.
    for (unsigned number = 0; number < config_.devices; ++number) {
        auto unit = std::make_unique<Unit>(clock_);
        unit->config = deviceConfig(config_, number);
        unit->place = number;
        if (!settingsFile_.empty()) {
            unit->fileCable = cableOf(fromFile, number);
        }
        configure(*unit);
        bus_.attach(unit->device, *unit->traced);
        const bool exchanging = unit->config.exchangeBefore.has_value();
        units_.push_back(std::move(unit));
        if (!exchanging) {
            continue;
        }
        ++exchangesWaiting_;
        // The device for its place, waiting beside it until the exchange.
        auto replacement = std::make_unique<Unit>(clock_);
        replacement->config = replacementConfig(config_, number);
        replacement->place = number;
        replacement->replacement = true;
        configure(*replacement);
        // Unplugged before attaching, so the waiting replacement is not seen on the bus until
        // exchange plugs it in.
        replacement->device.unplug();
        replacement->log << "stand-in: waits to be put in the place of device " << number << '\n';
        bus_.attach(replacement->device, *replacement->traced);
        units_.push_back(std::move(replacement));
    }
}

void StandInDevice::configure(Unit& unit) {
    const StandInConfig& config = unit.config;
    if (!config.logPath.empty()) {
        unit.log.open(fromUtf8(config.logPath), std::ios::binary | std::ios::trunc);
    }
    unit.traced = std::make_unique<TracingUsb>(unit.device, clock_, unit.log);
    for (const std::string& problem : config.problems) {
        unit.log << "stand-in: setting ignored: " << problem << '\n';
    }
    unit.log << "stand-in: " << config.preset << ", cable " << (config.cableIn ? "in" : "out")
             << ", reads " << readModeName(config.readMode) << ", calls "
             << (config.library == LibraryCalls::Strict ? "strict" : "concurrent") << '\n';
    VirtualZelmark& device = unit.device;
    device.readMode = config.readMode;
    device.shortWrites = config.shortWrites;
    device.emptyReads = config.emptyReads;
    // Dereferenced without a check: deviceConfig and replacementConfig must have filled serial and
    // usbSerial, and the preset must be known to presetIdentity.
    device.usbSerialNumber = *config.usbSerial;

    ZelmarkEmulator& emulator = device.device();
    emulator.identity = *presetIdentity(config.preset);
    emulator.identity.serial = *config.serial;
    emulator.faults.nak.probability = config.nakRate;
    emulator.faults.lostReply.probability = config.lostRate;
    emulator.faults.seed = config.seed;
    emulator.faults.unplugAtFrame = config.unplugAt;
    emulator.faults.silentFromFrame = config.silentFrom;
    if (config.programmingUs) {
        emulator.timing.programmingUs = *config.programmingUs;
    }
    if (config.pieces > 1) {
        const std::size_t size = emulator.informationReply().size();
        // Ceiling division so the pieces cover the whole reply: a 40-byte reply in 3 pieces gives
        // three sizes of 14, 42 in total.
        const std::size_t piece = (size + config.pieces - 1) / config.pieces;
        emulator.infoReply.splitSizes.assign(config.pieces, piece);
    }
    if (!config.cableIn) {
        device.unplug();
    }
}

void StandInDevice::followSettingsFile() {
    if (settingsFile_.empty()) {
        return;
    }
    const std::lock_guard lock(fileMutex_);
    StandInConfig now;
    // Only the device count is carried over, as only the file's cable settings are used from this
    // read.
    now.devices = config_.devices;
    applySettings(now, readText(settingsFile_));
    for (const auto& made : units_) {
        Unit* each = made.get();
        if (each->replacement) {
            continue;  // the file's cable is its place's
        }
        const std::optional<bool> cable = cableOf(now, each->place);
        // Acts only on a change since the last read, so a cable the program's run has pulled is
        // not plugged back by an unchanged file.
        if (!cable || each->fileCable == cable) {
            continue;
        }
        each->fileCable = cable;
        // After an exchange the cable acts on the replacement now in the place.
        const std::size_t number = inPlace(each->place);
        Unit& unit = *units_[number];
        bus_.act(number, [&](VirtualZelmark& device) {
            unit.log << "stand-in: cable " << (*cable ? "plugged in" : "pulled") << '\n';
            if (*cable) {
                device.plug();
            } else {
                device.unplug();
            }
        });
    }
}

std::size_t StandInDevice::inPlace(unsigned place) const {
    for (std::size_t number = 0; number < units_.size(); ++number) {
        const Unit& unit = *units_[number];
        if (unit.place == place && !unit.replacement) {
            return unit.exchanged ? number + 1 : number;
        }
    }
    // A place with no unit falls back to index 0.
    return 0;
}

void StandInDevice::callComing(const char* call, std::optional<std::size_t> device) {
    std::vector<std::pair<std::size_t, unsigned>> due;  // the device, and its count of the call
    {
        const std::lock_guard lock(countMutex_);
        for (std::size_t number = 0; number < units_.size(); ++number) {
            Unit& unit = *units_[number];
            // No device (a handle or number leading nowhere) concerns no unit, so nothing is
            // counted for it.
            const bool concerned = device && (*device == EveryDevice || *device == number);
            // exchangeDue runs last, so calls are counted only for a concerned unit whose exchange
            // is still pending.
            if (unit.config.exchangeBefore && !unit.exchanged && concerned &&
                exchangeDue(unit, call)) {
                unit.exchanged = true;
                --exchangesWaiting_;
                due.emplace_back(number, unit.calls[call]);
            }
        }
    }
    // Exchanges run after countMutex_ is released, as they go through the bus.
    for (const auto& [number, count] : due) {
        exchange(number, call, count);
    }
}

bool StandInDevice::exchangeDue(Unit& unit, const std::string& call) {
    const ExchangeMoment& moment = *unit.config.exchangeBefore;
    // Example exchangeBefore=SI_CheckRXQueue:1,after=SI_Write:2: at the second write baseCount
    // takes the queue-check count so far, say 3, and the exchange falls on queue check 4.
    const unsigned count = ++unit.calls[call];
    if (moment.afterCall.empty()) {
        return call == moment.call && count == moment.count;
    }
    if (!unit.baseCount) {
        // Counted from just after the after= call: that call itself is not among them.
        if (call == moment.afterCall && count == moment.afterCount) {
            // When afterCall and call are the same, the after= call is already in the count, so it
            // is never itself the call the exchange comes before.
            unit.baseCount = unit.calls[moment.call];
        }
        return false;
    }
    return call == moment.call && count == *unit.baseCount + moment.count;
}

// The device's cable pulled for good (its handles die with it), the replacement plugged in at
// once in its place: on the bus it stands right after it, so it takes its number.
void StandInDevice::exchange(std::size_t number, const std::string& call, unsigned count) {
    Unit& gone = *units_[number];
    // The replacement is always at the next index (see the constructor).
    Unit& comes = *units_[number + 1];
    const std::string moment = "exchanged just before " + call + " (call " + std::to_string(count) +
                               " that concerned device " + std::to_string(gone.place) + ")";
    bus_.act(number, [&](VirtualZelmark& device) {
        device.unplug();
        gone.log << "stand-in: " << moment << ": this device is gone from the bus\n";
        gone.log.flush();
    });
    bus_.act(number + 1, [&](VirtualZelmark& device) {
        device.plug();
        comes.log << "stand-in: " << moment << ": this device is plugged in in its place\n";
        comes.log.flush();
    });
}

void StandInDevice::save(std::size_t number) {
    Unit& unit = *units_.at(number);
    bus_.act(number, [&](VirtualZelmark& device) {
        unit.log << "stand-in: reads have waited " << device.wireStats().readWaitUs
                 << " us for bytes that had not arrived\n";
        unit.log.flush();
        if (unit.config.flashPath.empty()) {
            return;
        }
        const auto& flash = device.device().flash();
        std::ofstream out(fromUtf8(unit.config.flashPath), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(flash.data()),
                  static_cast<std::streamsize>(flash.size()));
    });
}

void StandInDevice::save() {
    // Includes replacements, which write their own "-new" files.
    for (std::size_t number = 0; number < units_.size(); ++number) {
        save(number);
    }
}

void StandInDevice::logEverywhere(const std::string& line) {
    for (std::size_t number = 0; number < units_.size(); ++number) {
        Unit& unit = *units_[number];
        bus_.act(number, [&](VirtualZelmark&) {
            unit.log << "stand-in: " << line << '\n';
            unit.log.flush();
        });
    }
}

bool StandInDevice::beginCall(const char* call) {
    if (config_.library != LibraryCalls::Strict) {
        return true;
    }
    std::string others;
    bool several = false;
    {
        const std::lock_guard lock(callsMutex_);
        // Builds e.g. "SI_Read and SI_Write" from the calls already running.
        for (const char* other : running_) {
            others += (others.empty() ? "" : " and ") + std::string(other);
        }
        // Pushed even when the call fails, so endCall must follow every beginCall.
        running_.push_back(call);
        // More than two running means two or more others, hence "were".
        several = running_.size() > 2;
    }
    if (others.empty()) {
        return true;
    }
    logEverywhere("calls overlap: " + std::string(call) + " began while " + others +
                  (several ? " were" : " was") + " still running; it fails");
    return false;
}

void StandInDevice::endCall(const char* call) {
    if (config_.library != LibraryCalls::Strict) {
        return;
    }
    const std::lock_guard lock(callsMutex_);
    // Compares pointers, not text: endCall must get the same pointer that beginCall did, and
    // removes one entry.
    if (const auto found = std::find(running_.begin(), running_.end(), call);
        found != running_.end()) {
        running_.erase(found);
    }
}

void StandInDevice::takeWriteTime(std::uint64_t startUs, std::uint32_t bytes) {
    if (config_.library != LibraryCalls::Strict) {
        return;
    }
    // For 518 bytes: 518 × 1930 = 999,740 ns, rounded up to 1000 us after startUs.
    const std::uint64_t doneUs = startUs + (bytes * UsbNsPerByte + 999) / 1000;
    const std::uint64_t now = clock_.nowUs();
    if (doneUs > now) {
        // Only the rest is slept, so time already spent in the call counts toward the write's
        // time.
        clock_.sleepUs(doneUs - now);
    }
}

SiStatus StandInDevice::setTimeouts(std::uint32_t readTimeoutMs, std::uint32_t writeTimeoutMs) {
    const SiStatus status = bus_.SI_SetTimeouts(readTimeoutMs, writeTimeoutMs);
    // Logged whatever status the bus returned.
    logEverywhere("time-outs read " + std::to_string(readTimeoutMs) + " ms, write " +
                  std::to_string(writeTimeoutMs) + " ms");
    return status;
}

}  // namespace zelmark
