#pragma once

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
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
// bus keeps each device apart, and the settings file is followed under a lock of its own. Under
// library=strict a call that begins while another is still running is refused and logged
// (beginCall), and a write takes its time on the USB inside the call (takeWriteTime).
//
// A device set to be exchanged (exchangeBefore=) has the device to be put in its place waiting
// beside it on the bus, unplugged, right after it, so that it takes the exchanged one's number
// there. Every call of the library is counted for the devices it concerns (callComing), and the
// exchange is made just before the call it was set for.
namespace zelmark {

// Real time, whose sleeps never end before their time. Windows sleeps whole milliseconds, and the
// C++ library's sleep_for drops the part of one (a sleep of 0.9 ms returns at once, one of 1.5 ms
// lasts one): a strict read waiting for its bytes would spin through the last millisecond of its
// wait, and a write would not take its time on the USB. This one sleeps whole milliseconds,
// rounded up, as the USB's frames of a millisecond bring bytes anyway.
class StandInClock final : public Clock {
public:
    std::uint64_t nowUs() const override { return real_.nowUs(); }
    void sleepUs(std::uint64_t us) override;

private:
    RealClock real_;
};

class StandInDevice {
public:
    // settings: the text of the settings; settingsFile: a file whose settings apply on top of it.
    StandInDevice(std::string_view settings, std::filesystem::path settingsFile);

    UsbXpress& usb() { return bus_; }
    // The bench's settings.
    const StandInConfig& config() const { return config_; }

    // A call of the library begins, named as the library exports it: false under library=strict
    // when another call is still running, which every device's log then says. Each call that
    // began ends with endCall, whatever beginCall answered.
    bool beginCall(const char* call);
    void endCall(const char* call);
    // Under library=strict: the caller of a write of this many bytes, started at startUs, is kept
    // until the USB has carried them to the bridge. The device has them from the start: the
    // bridge passes bytes on to its serial line as they come.
    void takeWriteTime(std::uint64_t startUs, std::uint32_t bytes);
    std::uint64_t nowUs() const { return clock_.nowUs(); }

    // SI_SetTimeouts: every device's time-outs, as the library's take no handle; each device's log
    // says what they are from then on.
    SiStatus setTimeouts(std::uint32_t readTimeoutMs, std::uint32_t writeTimeoutMs);

    // The device (its number as made) that a handle leads to; none for a handle not open.
    std::optional<std::size_t> deviceOf(SiHandle handle) { return bus_.deviceOf(handle); }
    // The device (its number as made) at the bus's device number deviceNum now.
    std::optional<std::size_t> deviceAt(std::uint32_t deviceNum) {
        return bus_.deviceAt(deviceNum);
    }

    // A call of the library is about to be served; it concerns the device (its number as made),
    // EveryDevice when it names none, or no device (a handle or number that leads to none). A
    // device whose exchange was set for this call is exchanged now, before the call is served.
    static constexpr std::size_t EveryDevice = static_cast<std::size_t>(-1);
    void callComing(const char* call, std::optional<std::size_t> device);
    // Whether a device is still to be exchanged.
    bool exchangeWaits() const { return exchangesWaiting_ > 0; }

    // Plugs or unplugs a cable when the settings file's setting for it has changed since it was
    // last read.
    void followSettingsFile();
    // Writes a device's emulated flash to its file and flushes its log; save() every device's.
    void save(std::size_t device);
    void save();

private:
    struct Unit {
        explicit Unit(Clock& clock) : device(clock) {}
        StandInConfig config;
        unsigned place = 0;        // the bench's number of the place it stands in
        bool replacement = false;  // put in the place's device's place when it is exchanged
        std::atomic<bool> exchanged = false;    // gone from the bus, the replacement in its place
        std::map<std::string, unsigned> calls;  // the calls that concerned it, by name
        std::optional<unsigned> baseCount;      // the count of the exchange's call at its after=
        VirtualZelmark device;
        std::ofstream log;
        std::unique_ptr<TracingUsb> traced;
        std::optional<bool> fileCable;  // the cable as the settings file set it last
    };
    void configure(Unit& unit);
    // The device that stands in place now: the one made for it, or its replacement once it has
    // been exchanged.
    std::size_t inPlace(unsigned place) const;
    // Counts a call for the device, and tells whether its exchange is due now.
    bool exchangeDue(Unit& unit, const std::string& call);
    void exchange(std::size_t device, const std::string& call, unsigned count);
    // A line in every device's log, written as each device's own lines are.
    void logEverywhere(const std::string& line);

    StandInConfig config_;
    std::filesystem::path settingsFile_;
    StandInClock clock_;
    std::vector<std::unique_ptr<Unit>> units_;
    VirtualBus bus_;
    std::mutex fileMutex_;
    std::mutex countMutex_;  // the calls counted for the exchanges
    std::atomic<unsigned> exchangesWaiting_ = 0;
    // The calls running now, under library=strict.
    std::mutex callsMutex_;
    std::vector<const char*> running_;
};

}  // namespace zelmark
