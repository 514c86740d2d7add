#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "clock.h"
#include "standinconfig.h"
#include "tracingusb.h"
#include "virtualbus.h"
#include "virtualzelmark.h"

// The devices behind the stand-in USB library: one virtual Zelmark, or a bench of them on one
// virtual bus, on real time, each set up from the settings and its own, every byte on each one's
// wire logged. A settings file, when there is one, is read again each time the program counts
// devices, so that a test can plug and unplug a cable while the program runs.
//
// The library may be called from several threads at once, one for each device of a bench: the
// bus keeps each device apart, and the settings file is followed under a lock of its own.
namespace zelmark {

class StandInDevice {
public:
    // settings: the text of the settings; settingsFile: a file whose settings apply on top of it.
    StandInDevice(std::string_view settings, std::filesystem::path settingsFile);

    UsbXpress& usb() { return bus_; }
    std::size_t size() const { return units_.size(); }
    // The bench's settings.
    const StandInConfig& config() const { return config_; }

    // Plugs or unplugs a cable when the settings file's setting for it has changed since it was
    // last read.
    void followSettingsFile();
    // Writes each device's emulated flash to its file and flushes its log.
    void save();

private:
    struct Unit {
        explicit Unit(Clock& clock) : device(clock) {}
        StandInConfig config;
        VirtualZelmark device;
        std::ofstream log;
        std::unique_ptr<TracingUsb> traced;
        std::optional<bool> fileCable;  // the cable as the settings file set it last
    };
    void configure(Unit& unit);

    StandInConfig config_;
    std::filesystem::path settingsFile_;
    RealClock clock_;
    std::vector<std::unique_ptr<Unit>> units_;
    VirtualBus bus_;
    std::mutex fileMutex_;
};

}  // namespace zelmark
