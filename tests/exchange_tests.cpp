// The Zelmark that was checked is the one that gets the image: for every call of the device
// interface from the check to the first block frame, the device is exchanged just before that
// call (A's cable pulled, B plugged in at the same place), in the window core, in zelmark-flash
// on one device and on a bench. B never gets the update command nor a block frame; it is read
// and shown, and gets the image only once it has been checked itself and the user asks again.
// A plugged in again is read again and may then be updated. The Qt window's rows are in
// window_tests.cpp, the Windows window's in win32_window_tests.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "devicestack.h"
#include "exchangingusb.h"
#include "flashtool.h"
#include "forwardingusb.h"
#include "imageheader.h"
#include "tempdir.h"
#include "textcatalogue.h"
#include "windowcore.h"
#include "wizardsteps.h"

using namespace zelmark;

namespace {

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::string english(TextId id) {
    return catalogueText(id, LangEnglish);
}

// How many calls lie between the check and the first block frame on a road without exchange,
// and their names.
template <typename Road>
std::vector<std::string> callsOfTheRoad(const Road& road) {
    VirtualClock clock;
    ExchangePlace place(clock, ExchangePlace::Other::OtherModel);
    road(clock, place);
    EXPECT_FALSE(place.place.counted.empty());
    EXPECT_EQ(place.place.counted.back(), "SI_Write (block frame)");
    return place.place.counted;
}

// The window core over the stack every program builds: Start, Next step (A is checked), a
// tick, UPDATE; then two ticks.
struct WindowRoad {
    VirtualClock& clock;
    ExchangePlace& place;
    DeviceStack stack{place.place, clock, {std::nullopt, nullptr, std::nullopt, "zelmark-updater"}};
    TempDir scratch;
    WindowCore core{stack.usb(), clock};

    WindowRoad(VirtualClock& c, ExchangePlace& p) : clock(c), place(p) {
        core.setScratchFilePath(scratch.file("version.tmp").string());
        core.shown();
        core.tick();
        core.click(Control::GoBtn);  // Start
        core.click(Control::GoBtn);  // Next step: A is read, UPDATE armed
    }
    const ControlState& at(Control control) const { return core.model()[control]; }
};

}  // namespace

TEST(Exchange, WindowSendsNothingToADeviceItDidNotCheck) {
    const auto walk = [](VirtualClock& clock, ExchangePlace& place) {
        WindowRoad road(clock, place);
        road.core.tick();
        road.core.click(Control::GoBtn);  // UPDATE
    };
    const std::vector<std::string> calls = callsOfTheRoad(walk);
    forEveryExchange(calls, [&](ExchangePlace::Other other, unsigned before) {
        VirtualClock clock;
        ExchangePlace place(clock, other);
        place.place.exchangeBefore = before;
        WindowRoad road(clock, place);
        road.core.tick();
        // A tick may already have read and shown B: then this press is B's own. A plugged
        // in again is the device checked, read again, and may be updated at once.
        const bool b = other != ExchangePlace::Other::TheSameAgain;
        const bool bShown = b && road.at(Control::Lap3).caption == "4661";
        road.core.click(Control::GoBtn);  // UPDATE
        if (!bShown && !(!b && road.core.step() == StepUnplug)) {
            EXPECT_TRUE(place.otherGotNothing());
            EXPECT_FALSE(place.a.flashEquals(embeddedImage()));
            // Within two ticks the window shows the device now there, with its verdict; UPDATE
            // must be pressed again.
            road.core.tick();
            road.core.tick();
            EXPECT_EQ(road.at(Control::Lap3).caption, b ? "4661" : "4660");
            ASSERT_TRUE(road.at(Control::GoBtn).enabled);
            road.core.click(Control::GoBtn);
        }
        // A device that fits, checked itself, is updated; one of another model is refused
        // and gets nothing.
        if (other == ExchangePlace::Other::OtherModel) {
            EXPECT_EQ(road.at(Control::Comment).caption, english(TxtWrongModel));
            EXPECT_TRUE(place.otherGotNothing());
        } else {
            EXPECT_EQ(road.core.step(), StepUnplug);
            EXPECT_TRUE((b ? place.b : place.a).flashEquals(embeddedImage()));
        }
    });
}

// The exchange between two ticks, and within one: the window sees A's handle dead at its next
// tick, or at UPDATE, and shows B before anything is sent.
TEST(Exchange, WindowShowsTheNewDeviceWithinTwoTicks) {
    for (const bool tickBetween : {true, false}) {
        SCOPED_TRACE(tickBetween ? "between two ticks" : "within one tick");
        VirtualClock clock;
        ExchangePlace place(clock, ExchangePlace::Other::FittingOtherSerial);
        WindowRoad road(clock, place);
        ASSERT_EQ(road.at(Control::Lap3).caption, "4660");
        place.exchange();
        if (tickBetween) {
            road.core.tick();  // A's handle is dead: A has left
            road.core.tick();  // B arrives and is read
            EXPECT_EQ(road.at(Control::Comment).caption, english(TxtReadyWarning));
        } else {
            road.core.click(Control::GoBtn);  // UPDATE, before any tick saw the exchange
            EXPECT_EQ(road.at(Control::Comment).caption, english(TxtAnotherDevice));
        }
        EXPECT_TRUE(place.otherGotNothing());
        EXPECT_EQ(road.at(Control::Lap3).caption, "4661");
        EXPECT_EQ(road.at(Control::GoBtn).caption, "UPDATE");
        EXPECT_EQ(road.core.step(), StepUpdate);
    }
}

namespace {

struct ToolRun {
    int code = -1;
    std::string out;
    std::string err;
};

// zelmark-flash on the place, on one device or as a bench beside a fitting Zelmark C.
ToolRun runTool(VirtualClock& clock, ExchangePlace& place, const std::vector<std::string>& args,
                const std::shared_ptr<VirtualZelmark>& c = nullptr,
                const std::shared_ptr<VirtualClock>& cClock = nullptr) {
    std::ostringstream out;
    std::ostringstream err;
    std::istringstream in;
    const std::shared_ptr<UsbXpress> usb(&place.place, [](UsbXpress*) {});
    FlashEnvironment env{.out = out,
                         .err = err,
                         .in = in,
                         .openDevice =
                             [&](const FlashOptions&) {
                                 AttachedDevice device;
                                 device.usb = usb;
                                 device.clock = &clock;
                                 device.where = "the place";
                                 return device;
                             },
                         .attachedDevices =
                             [&](const FlashOptions&) {
                                 AttachedDevice first;
                                 first.usb = usb;
                                 first.clock = &clock;
                                 first.where = "the place";
                                 AttachedDevice second;
                                 second.usb = c;
                                 second.clock = cClock.get();
                                 second.where = "beside it";
                                 return std::vector<AttachedDevice>{first, second};
                             }};
    ToolRun run;
    run.code = runFlash(args, env);
    run.out = out.str();
    run.err = err.str();
    return run;
}

}  // namespace

TEST(Exchange, ToolSendsNothingToADeviceItDidNotCheck) {
    const auto walk = [](VirtualClock& clock, ExchangePlace& place) {
        EXPECT_EQ(runTool(clock, place, {"update", "--yes"}).code, ExitSuccess);
    };
    const std::vector<std::string> calls = callsOfTheRoad(walk);
    forEveryExchange(calls, [&](ExchangePlace::Other other, unsigned before) {
        VirtualClock clock;
        ExchangePlace place(clock, other);
        place.place.exchangeBefore = before;
        const ToolRun run = runTool(clock, place, {"update", "--yes"});
        EXPECT_TRUE(place.otherGotNothing()) << run.out << run.err;
        if (other == ExchangePlace::Other::TheSameAgain) {
            // Read again, A is updated; gone in the middle of its check, it is said so.
            if (run.code == ExitSuccess) {
                EXPECT_TRUE(place.a.flashEquals(embeddedImage()));
            } else {
                EXPECT_EQ(run.code, ExitNoDevice) << run.err;
            }
            return;
        }
        EXPECT_FALSE(place.a.flashEquals(embeddedImage()));
        if (run.code == ExitNotSent) {
            EXPECT_TRUE(contains(run.err,
                                 "Nothing was sent: another Zelmark (serial 4661) "
                                 "answered in place of the one checked (serial "
                                 "4660)."))
                << run.err;
        } else {
            EXPECT_EQ(run.code, ExitNoDevice) << run.err;  // gone during its check
            EXPECT_TRUE(contains(run.err, "the device went away")) << run.err;
        }
    });
}

// The report names both: the device checked and the one that answered in its place.
TEST(Exchange, ToolReportNamesBothDevices) {
    const std::vector<std::string> calls =
        callsOfTheRoad([](VirtualClock& clock, ExchangePlace& place) {
            runTool(clock, place, {"update", "--yes", "--json"});
        });
    const auto transferStart = std::find(calls.begin(), calls.end(), "SI_SetBaudRate");
    ASSERT_NE(transferStart, calls.end());
    VirtualClock clock;
    ExchangePlace place(clock, ExchangePlace::Other::FittingOtherSerial);
    place.place.exchangeBefore = static_cast<unsigned>(transferStart - calls.begin()) + 1;
    const ToolRun run = runTool(clock, place, {"update", "--yes", "--json"});
    ASSERT_EQ(run.code, ExitNotSent) << run.err;
    const nlohmann::json report = nlohmann::json::parse(run.out);
    EXPECT_EQ(report["outcome"], "not-sent");
    EXPECT_EQ(report["error"], "another-device");
    EXPECT_EQ(report["checked"],
              nlohmann::json({{"serial", 4660}, {"model", 3098}, {"usbSerial", "0001"}}));
    EXPECT_EQ(report["answered"],
              nlohmann::json({{"serial", 4661}, {"model", 3098}, {"usbSerial", "0002"}}));
    EXPECT_EQ(report["exitCode"], ExitNotSent);
}

TEST(Exchange, BenchSendsNothingToADeviceItDidNotCheck) {
    const auto benchOf = [](VirtualClock& clock, ExchangePlace& place) {
        auto cClock = std::make_shared<VirtualClock>();
        auto c = std::make_shared<VirtualZelmark>(*cClock);
        c->device().identity.serial = 4662;
        const ToolRun run = runTool(clock, place, {"update", "--all", "--yes"}, c, cClock);
        return std::make_pair(run, c);
    };
    const auto walk = [&](VirtualClock& clock, ExchangePlace& place) {
        EXPECT_EQ(benchOf(clock, place).first.code, ExitSuccess);
    };
    const std::vector<std::string> calls = callsOfTheRoad(walk);
    forEveryExchange(calls, [&](ExchangePlace::Other other, unsigned before) {
        VirtualClock clock;
        ExchangePlace place(clock, other);
        place.place.exchangeBefore = before;
        const auto [run, c] = benchOf(clock, place);
        EXPECT_TRUE(place.otherGotNothing()) << run.out << run.err;
        if (run.code == ExitBenchStopped) {  // gone in the middle of its check
            EXPECT_EQ(c->device().stats().framesReceived, 0u);
            return;
        }
        EXPECT_TRUE(c->flashEquals(embeddedImage()));
        if (other == ExchangePlace::Other::TheSameAgain) {
            EXPECT_EQ(run.code, ExitSuccess) << run.out;
            EXPECT_TRUE(place.a.flashEquals(embeddedImage()));
            return;
        }
        EXPECT_EQ(run.code, ExitSomeUpdated) << run.out;
        EXPECT_TRUE(contains(run.out,
                             "not sent: another device (serial 4661) answered in "
                             "its place"))
            << run.out;
    });
}

namespace {

// The owner after an update: pulls A's cable and plugs B in instead (a Zelmark already on the
// image's version); once B has been read, B is pulled and, when backAgain, A plugged in again.
class OwnerWhoMixesThemUp final : public ForwardingUsb {
public:
    OwnerWhoMixesThemUp(ExchangePlace& place, bool backAgain)
        : ForwardingUsb(place.place), place_(place), backAgain_(backAgain) {}
    SiStatus SI_GetNumDevices(std::uint32_t* numDevices) override {
        if (state_ == 0 && place_.a.device().stats().vectorsProgrammed) {
            place_.exchange();
            state_ = 1;
        } else if (state_ == 1 && place_.b.device().stats().commandsReceived > 0 && backAgain_) {
            place_.bus.act(1, [](VirtualZelmark& device) { device.unplug(); });
            place_.bus.act(0, [](VirtualZelmark& device) { device.plug(); });
            state_ = 2;
        }
        return ForwardingUsb::SI_GetNumDevices(numDevices);
    }

private:
    ExchangePlace& place_;
    bool backAgain_;
    int state_ = 0;
};

}  // namespace

// --verify reads the version of the device that was updated, known by its identity: another
// Zelmark connected in its place, already on the image's version, is named and never taken for
// it, and the wait goes on for the updated one, on one device and on a bench.
TEST(Exchange, VerifyReadsOnlyTheDeviceThatWasUpdated) {
    for (const bool bench : {false, true}) {
        for (const bool backAgain : {true, false}) {
            SCOPED_TRACE(std::string(bench ? "bench" : "one device") +
                         (backAgain ? ", the updated one comes back" : ", it never comes back"));
            VirtualClock clock;
            ExchangePlace place(clock, ExchangePlace::Other::FittingOtherSerial);
            place.b.device().identity.currentVersion = 105;
            OwnerWhoMixesThemUp owner(place, backAgain);
            std::ostringstream out;
            std::ostringstream err;
            std::istringstream in;
            auto cClock = std::make_shared<VirtualClock>();
            auto c = std::make_shared<VirtualZelmark>(*cClock);
            c->device().identity.serial = 4662;
            c->reconnectAfterUpdateUs = 1'000'000;
            const std::shared_ptr<UsbXpress> usb(&owner, [](UsbXpress*) {});
            FlashEnvironment env{
                .out = out,
                .err = err,
                .in = in,
                .openDevice =
                    [&](const FlashOptions&) {
                        return AttachedDevice{usb,         std::nullopt, &clock, nullptr,
                                              "the place", {},           {},     {}};
                    },
                .attachedDevices =
                    [&](const FlashOptions&) {
                        return std::vector<AttachedDevice>{
                            {usb, std::nullopt, &clock, nullptr, "the place", {}, {}, {}},
                            {c, std::nullopt, cClock.get(), nullptr, "beside it", {}, {}, {}}};
                    }};
            std::vector<std::string> args{"update", "--yes", "--verify"};
            if (bench) {
                args.push_back("--all");
            }
            const int code = runFlash(args, env);
            const std::string said = out.str() + err.str();
            EXPECT_TRUE(place.a.flashEquals(embeddedImage()));
            EXPECT_TRUE(place.otherGotNothing());
            EXPECT_TRUE(contains(said, bench ? "another Zelmark, serial 4661, was connected"
                                             : "Another Zelmark (serial 4661) was connected, not "
                                               "the one updated (serial 4660)"))
                << said;
            if (!bench) {
                EXPECT_TRUE(contains(said,
                                     "To read the Zelmark's new version, unplug it and "
                                     "connect it again (waiting up to 120 s)."))
                    << said;
            }
            if (backAgain) {
                EXPECT_EQ(code, ExitSuccess) << said;
                EXPECT_TRUE(contains(said, bench ? "0  4660    1.04    1.05" : "verified 1.05"))
                    << said;
            } else {
                EXPECT_EQ(code, ExitNotVerified) << said;
                EXPECT_TRUE(contains(said,
                                     "the device was not connected again within 120 s; its "
                                     "version was not read; another Zelmark, serial 4661, "
                                     "was connected"))
                    << said;
            }
        }
    }
}

// A bench's device is found by its identity wherever it comes back: pulled after its update, it
// returns under another number of the library (another Zelmark took its number meanwhile), and
// its version is read there.
TEST(Exchange, VerifyFindsTheUpdatedDeviceUnderAnotherNumber) {
    VirtualClock clock;
    VirtualBus bus;
    VirtualZelmark& newcomer = bus.add(clock);  // first on the bus, plugged in while A is away
    VirtualZelmark& a = bus.add(clock);
    newcomer.unplug();
    // The owner pulls A after its update, plugs the newcomer in, then A again.
    struct Owner final : ForwardingUsb {
        Owner(VirtualBus& bus, VirtualZelmark& a) : ForwardingUsb(bus), bus_(bus), a_(a) {}
        SiStatus SI_GetNumDevices(std::uint32_t* numDevices) override {
            if (step_ == 0 && a_.device().stats().vectorsProgrammed) {
                bus_.act(1, [](VirtualZelmark& device) { device.unplug(); });
                bus_.act(0, [](VirtualZelmark& device) { device.plug(); });
                step_ = 1;
            } else if (step_ == 1) {
                bus_.act(1, [](VirtualZelmark& device) { device.plug(); });
                step_ = 2;
            }
            return ForwardingUsb::SI_GetNumDevices(numDevices);
        }
        VirtualBus& bus_;
        VirtualZelmark& a_;
        int step_ = 0;
    } owner(bus, a);
    const std::shared_ptr<UsbXpress> usb(&owner, [](UsbXpress*) {});
    std::ostringstream out;
    std::ostringstream err;
    std::istringstream in;
    FlashEnvironment env{
        .out = out,
        .err = err,
        .in = in,
        .openDevice = [](const FlashOptions&) { return AttachedDevice{}; },
        .attachedDevices =
            [&](const FlashOptions&) {
                // A is the library's device 0 now, followed by its USB serial.
                return std::vector<AttachedDevice>{{usb,
                                                    ChosenDevice{0, a.usbSerialNumber},
                                                    &clock,
                                                    nullptr,
                                                    "device 0",
                                                    {},
                                                    a.usbSerialNumber,
                                                    {}}};
            }};
    const int code = runFlash({"update", "--all", "--yes", "--verify"}, env);
    EXPECT_EQ(code, ExitSuccess) << out.str() << err.str();
    EXPECT_TRUE(contains(out.str(), "verified 1.05")) << out.str();
    EXPECT_EQ(newcomer.device().stats().commandsReceived, 0u);
}
