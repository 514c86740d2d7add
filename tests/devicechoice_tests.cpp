// The device choice that every program reaches its backend through: never one of several
// guessed, a chosen device found wherever the backend numbers it now.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "devicechoice.h"

using namespace zelmark;

namespace {

// A bus of attached devices, each known by its USB serial number, that only answers which one
// was asked for.
struct Bus final : UsbXpress {
    std::vector<std::string> serials;
    std::optional<std::uint32_t> opened;
    SiStatus SI_GetNumDevices(std::uint32_t* count) override {
        *count = static_cast<std::uint32_t>(serials.size());
        return serials.empty() ? SiDeviceNotFound : SiSuccess;
    }
    SiStatus SI_GetProductString(std::uint32_t device, char* buffer,
                                 std::uint32_t options) override {
        if (device >= serials.size()) {
            return SiDeviceNotFound;
        }
        std::snprintf(buffer, SiMaxDeviceStringLength, "%s%s",
                      options == SiReturnSerialNumber ? "" : "Zelmark ", serials[device].c_str());
        return SiSuccess;
    }
    SiStatus SI_Open(std::uint32_t device, SiHandle* handle) override {
        if (device >= serials.size()) {
            return SiDeviceNotFound;
        }
        opened = device;
        *handle = 1;
        return SiSuccess;
    }
    SiStatus SI_Close(SiHandle) override { return SiSuccess; }
    SiStatus SI_SetBaudRate(SiHandle, std::uint32_t) override { return SiSuccess; }
    SiStatus SI_SetTimeouts(std::uint32_t, std::uint32_t) override { return SiSuccess; }
    SiStatus SI_Write(SiHandle, const void*, std::uint32_t, std::uint32_t*) override {
        return SiSuccess;
    }
    SiStatus SI_CheckRXQueue(SiHandle, std::uint32_t*, std::uint32_t*) override {
        return SiSuccess;
    }
    SiStatus SI_Read(SiHandle, void*, std::uint32_t, std::uint32_t*) override { return SiSuccess; }
    SiStatus waitForReceive(SiHandle, std::uint32_t) override { return SiSuccess; }
};

}  // namespace

// Without a choice, a second device makes the open refuse instead of taking the first; a chosen
// device becomes the protocol's device 0, found by its USB serial number when it has one (on a
// bench another device may have been pulled out, and the library numbers the rest afresh).
TEST(DeviceChoice, OpensTheChosenDeviceAndNeverGuesses) {
    struct Case {
        const char* name;
        std::vector<std::string> attached;  // USB serial numbers, in the bus's order
        std::optional<ChosenDevice> chosen;
        bool counted;  // SI_GetNumDevices says a device is there
        SiStatus open;
        std::optional<std::uint32_t> opened;
        const char* productString;
    };
    const Case cases[] = {
        {"one, none chosen", {"A"}, std::nullopt, true, SiSuccess, 0, "Zelmark A"},
        {"two, none chosen",
         {"A", "B"},
         std::nullopt,
         true,
         SiSeveralDevices,
         std::nullopt,
         "Zelmark A"},
        {"none attached", {}, std::nullopt, false, SiDeviceNotFound, std::nullopt, ""},
        {"third chosen", {"A", "B", "C"}, ChosenDevice{2, {}}, true, SiSuccess, 2, "Zelmark C"},
        {"chosen beyond the bus",
         {"A", "B"},
         ChosenDevice{2, {}},
         false,
         SiDeviceNotFound,
         std::nullopt,
         ""},
        {"followed after the one before it left",
         {"A", "C"},
         ChosenDevice{2, "C"},
         true,
         SiSuccess,
         1,
         "Zelmark C"},
        {"followed, and gone",
         {"A", "B"},
         ChosenDevice{2, "C"},
         false,
         SiDeviceNotFound,
         std::nullopt,
         ""},
        // Bridges of one serial number cannot be told apart: taking any of them is a guess.
        {"three carry its serial, one at its number",
         {"X", "X", "X"},
         ChosenDevice{1, "X"},
         false,
         SiNotDistinct,
         std::nullopt,
         ""},
        {"two carry its serial, its number gone",
         {"X", "X"},
         ChosenDevice{2, "X"},
         false,
         SiNotDistinct,
         std::nullopt,
         ""},
    };
    for (const Case& c : cases) {
        Bus bus;
        bus.serials = c.attached;
        DeviceChoice choice(bus, c.chosen);
        std::uint32_t count = 0;
        EXPECT_EQ(choice.SI_GetNumDevices(&count) == SiSuccess, c.counted) << c.name;
        char text[SiMaxDeviceStringLength] = {};
        choice.SI_GetProductString(0, text, SiReturnDescription);
        EXPECT_STREQ(text, c.productString) << c.name;
        SiHandle handle = 0;
        EXPECT_EQ(choice.SI_Open(0, &handle), c.open) << c.name;
        EXPECT_EQ(bus.opened, c.opened) << c.name;
        EXPECT_EQ(choice.SI_Open(1, &handle), SiDeviceNotFound) << c.name;
    }
}
