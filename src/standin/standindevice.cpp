#include "standindevice.h"

#include <iterator>

#include "zelmarkpresets.h"

namespace zelmark {

namespace {

std::filesystem::path fromUtf8(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string readText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The cable as a settings text sets it for a device, when it does.
std::optional<bool> cableOf(const StandInConfig& bench, unsigned device) {
    const StandInConfig config = deviceConfig(bench, device);
    return config.cableGiven ? std::optional<bool>(config.cableIn) : std::nullopt;
}

}  // namespace

StandInDevice::StandInDevice(std::string_view settings, std::filesystem::path settingsFile)
    : settingsFile_(std::move(settingsFile)) {
    applySettings(config_, settings);
    StandInConfig fromFile;
    if (!settingsFile_.empty()) {
        fromFile = config_;
        fromFile.cableGiven = false;
        applySettings(fromFile, readText(settingsFile_));
        config_ = fromFile;
    }
    for (unsigned number = 0; number < config_.devices; ++number) {
        auto unit = std::make_unique<Unit>(clock_);
        unit->config = deviceConfig(config_, number);
        if (!settingsFile_.empty()) {
            unit->fileCable = cableOf(fromFile, number);
        }
        configure(*unit);
        bus_.attach(unit->device, *unit->traced);
        units_.push_back(std::move(unit));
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
             << ", reads " << readModeName(config.readMode) << '\n';
    VirtualZelmark& device = unit.device;
    device.readMode = config.readMode;
    device.shortWrites = config.shortWrites;
    device.emptyReads = config.emptyReads;
    device.usbSerialNumber = *config.usbSerial;

    ZelmarkEmulator& emulator = device.device();
    emulator.identity = *presetIdentity(config.preset);
    emulator.identity.serial = *config.serial;
    emulator.faults.nak.probability = config.nakRate;
    emulator.faults.lostReply.probability = config.lostRate;
    emulator.faults.seed = config.seed;
    emulator.faults.unplugAtFrame = config.unplugAt;
    if (config.programmingUs) {
        emulator.timing.programmingUs = *config.programmingUs;
    }
    if (config.pieces > 1) {
        const std::size_t size = emulator.informationReply().size();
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
    now.devices = config_.devices;
    applySettings(now, readText(settingsFile_));
    for (unsigned number = 0; number < units_.size(); ++number) {
        Unit& unit = *units_[number];
        const std::optional<bool> cable = cableOf(now, number);
        if (!cable || unit.fileCable == cable) {
            continue;
        }
        unit.fileCable = cable;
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

void StandInDevice::save() {
    for (unsigned number = 0; number < units_.size(); ++number) {
        Unit& unit = *units_[number];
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
}

}  // namespace zelmark
