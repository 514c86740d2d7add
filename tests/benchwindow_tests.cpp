// The service bench window without a toolkit: a hub of virtual Zelmarks, each on its own thread and
// virtual clock, found once a second, read on arrival and updated in rounds; what each row and
// button shows after each event.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "benchwindowcore.h"
#include "recordsleft.h"
#include "tempdir.h"
#include "virtualhub.h"

using namespace zelmark;

namespace {

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Holds a device's thread until the test has looked at the window: a moment of a transfer that is
// otherwise over in microseconds.
struct Gate {
    std::atomic<bool> open{false};
    std::atomic<bool> reached{false};
    void hold() {
        reached = true;
        while (!open) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
};

// The core on a hub, its own clock turned by the test, records in a fresh folder.
struct BenchWindow {
    VirtualHub hub;
    VirtualClock clock;
    TempDir records;
    std::unique_ptr<BenchWindowCore> core;
    std::optional<TextId> standingProblem;

    explicit BenchWindow(const std::vector<std::string>& presets) : hub(presets) {}

    void open() {
        core = std::make_unique<BenchWindowCore>(
            BenchWindowCore::Settings{.findAttached = [this] { return hub.attached(); },
                                      .clock = &clock,
                                      .records = RecordFolder(records.path()),
                                      .program = "zelmark-updater",
                                      .image = embeddedImage(),
                                      .language = LangEnglish,
                                      .rememberLanguage = {},
                                      .standingProblem = standingProblem});
    }
    // The window's timer until the condition holds: the devices' threads run meanwhile. A row
    // that never gets there fails the test after ten seconds rather than hanging it.
    void pumpUntil(const std::function<bool()>& done) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        core->pump();
        while (!done()) {
            ASSERT_LT(std::chrono::steady_clock::now(), giveUp)
                << "the bench window never got there";
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            core->pump();
        }
    }
    // A second on the window's clock: the attached devices are looked for.
    void second() {
        clock.sleepUs(BenchWindowCore::LookEveryUs);
        core->pump();
    }
    const BenchWindowModel& model() const { return core->model(); }
    const BenchRowModel& row(std::size_t i) const { return core->model().rows.at(i); }
    bool settled() const {
        for (const BenchRowModel& row : model().rows) {
            if (row.status == "reading..." || contains(row.status, "waiting for its answer")) {
                return false;
            }
        }
        return true;
    }
    void readAll() {
        core->pump();
        pumpUntil([this] { return settled(); });
    }
    void runRound() {
        core->pressUpdate();
        ASSERT_TRUE(model().question);
        core->answer(true);
        pumpUntil([this] { return !core->roundRunning(); });
    }
};

TEST(BenchWindowCore, FourOnAHubReadAndUpdatedInOneRound) {
    BenchWindow bench({"fit", "fit", "other-model", "fit"});
    bench.hub.device(3).device().faults.unplugAtFrame = 40;
    bench.open();
    bench.readAll();

    ASSERT_EQ(bench.model().rows.size(), 4u);
    const std::vector<std::string> statuses = {
        "fits", "fits", "refused: model 3099, the image is for model 3098", "fits"};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(bench.row(i).status, statuses[i]);
        EXPECT_EQ(bench.row(i).ticked, i != 2);
        EXPECT_EQ(bench.row(i).usbSerial, "000" + std::to_string(i + 1));
        EXPECT_EQ(bench.row(i).serial, std::to_string(4660 + i));
        EXPECT_TRUE(contains(bench.row(i).accessibleText, statuses[i]));
    }
    EXPECT_EQ(bench.model().update.caption, "Update the 3 Zelmarks that fit");
    EXPECT_TRUE(bench.model().update.enabled);
    EXPECT_EQ(bench.model().looking, "4 Zelmarks are attached.");

    bench.runRound();

    EXPECT_EQ(bench.row(0).status, "updated");
    EXPECT_EQ(bench.row(1).status, "updated");
    EXPECT_EQ(bench.row(2).status, "refused: model 3099, the image is for model 3098");
    EXPECT_EQ(bench.row(3).status,
              "gone at block 40 of 91 (flash 0x8E00). It keeps its updater: connect it again and "
              "update it again.");
    EXPECT_EQ(bench.model().summary, "2 of 4 updated.");
    // What each holds now: the image's version, sent and not read again yet, or its old one.
    const std::vector<std::string> versions = {"1.05 (sent)", "1.05 (sent)", "1.04", "1.04"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(bench.row(i).version, versions[i]) << i;
    }
    bench.core->setLanguage(LangDanish);
    EXPECT_EQ(bench.row(0).version, "1.05 (sendt)");
    bench.core->setLanguage(LangEnglish);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_FALSE(bench.row(i).ticked) << i;  // their roads have ended
    }
    EXPECT_EQ(bench.model().whyNotUpdate, "Tick the Zelmarks to update.");
    EXPECT_TRUE(bench.hub.device(0).flashEquals(embeddedImage()));
    EXPECT_TRUE(bench.hub.device(1).flashEquals(embeddedImage()));
    EXPECT_EQ(bench.hub.device(2).device().stats().framesReceived, 0u);
    EXPECT_TRUE(bench.model().copySummary.enabled);
    const std::string summary = bench.core->summaryText();
    EXPECT_TRUE(contains(summary, "hub port 2\t0003\t4662\t1.04\trefused")) << summary;
    EXPECT_TRUE(contains(summary, "2 of 4 updated.")) << summary;

    // Every updated or failed device has left its record; the others leave theirs as the window
    // closes.
    EXPECT_EQ(recordsleft::recordsIn(bench.records.path()).size(), 3u);
    bench.core.reset();
    const auto records = recordsleft::recordsIn(bench.records.path());
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(recordsleft::fieldOf(recordsleft::recordOf(records, "4662"), "Outcome: "),
              "refused: model 3099, the image is for model 3098");
}

// Devices whose road did not update them are read again as they come back, ticked when they fit,
// and the button names them; one press sends them again.
TEST(BenchWindowCore, FailedOnesComingBackAreUpdatedAgainWithOnePress) {
    BenchWindow bench({"fit", "fit", "other-model"});
    for (std::size_t i = 0; i < 2; ++i) {
        bench.hub.device(i).device().faults.unplugAtFrame = 40;
    }
    bench.open();
    bench.readAll();
    bench.runRound();
    EXPECT_EQ(bench.model().summary, "0 of 3 updated.");
    for (std::size_t i = 0; i < 2; ++i) {
        bench.hub.bus->act(i, [](VirtualZelmark& d) {
            d.device().faults.unplugAtFrame = 0;
            d.plug();
        });
    }
    bench.second();
    bench.readAll();
    ASSERT_EQ(bench.model().rows.size(), 3u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(bench.row(i).status, "fits") << i;
        EXPECT_TRUE(bench.row(i).ticked) << i;
    }
    EXPECT_FALSE(bench.row(2).ticked);  // refused: not worth another try
    EXPECT_EQ(bench.model().update.caption, "Update again the 2 Zelmarks that failed");
    bench.core->setLanguage(LangDanish);
    EXPECT_EQ(bench.model().update.caption, "Opdatér igen de 2 Zelmark, der fejlede");
    bench.core->setLanguage(LangEnglish);
    bench.core->toggle(1);
    EXPECT_EQ(bench.model().update.caption, "Update again the Zelmark that failed");
    bench.core->toggle(1);
    bench.runRound();
    EXPECT_EQ(bench.model().summary, "2 of 3 updated.");
    EXPECT_TRUE(bench.hub.device(0).flashEquals(embeddedImage()));
    EXPECT_TRUE(bench.hub.device(1).flashEquals(embeddedImage()));
    EXPECT_EQ(bench.model().update.caption, "Update");
}

// A device pulled out after it was listed and before its reading reached it leaves neither a row
// nor a record; one that is still listed but cannot be found when opened keeps its row.
TEST(BenchWindowCore, DeviceGoneBeforeItsFirstReadingLeavesNoRowAndNoRecord) {
    for (const bool pulled : {true, false}) {
        SCOPED_TRACE(pulled ? "pulled" : "still listed");
        BenchWindow bench({"fit", "fit"});
        if (pulled) {
            bench.hub.library->beforeOpen = [&](std::uint32_t number) {
                if (number == 1) {
                    bench.hub.bus->act(1, [](VirtualZelmark& d) { d.unplug(); });
                }
            };
        } else {
            bench.hub.device(1).openStatus = SiDeviceNotFound;
        }
        bench.open();
        bench.readAll();
        if (pulled) {
            ASSERT_EQ(bench.model().rows.size(), 1u);
            EXPECT_EQ(bench.row(0).status, "fits");
        } else {
            ASSERT_EQ(bench.model().rows.size(), 2u);
            EXPECT_EQ(bench.row(1).status, "not read: could not be opened (device not found)");
        }
        bench.core.reset();
        const auto records = recordsleft::recordsIn(bench.records.path());
        EXPECT_EQ(records.size(), pulled ? 1u : 2u);
        for (const std::string& record : records) {
            EXPECT_EQ(contains(record,
                               "Outcome: left out: the bench window was closed before the "
                               "device was updated"),
                      contains(record, "Serial number: 4660"))
                << record;
        }
    }
}

// What a row shows after what happened to its device before any update.
TEST(BenchWindowCore, RowsFollowTheirDevicesBeforeTheUpdate) {
    struct Case {
        const char* name;
        std::function<void(BenchWindow&)> act;
        std::vector<std::string> statuses;
        std::string button;
        bool enabled;
    };
    const std::vector<Case> cases = {
        {"pulled out: gone, not counted",
         [](BenchWindow& b) {
             b.hub.bus->act(1, [](VirtualZelmark& d) { d.unplug(); });
             b.second();
         },
         {"fits", "gone"},
         "Update the Zelmark that fits",
         true},
        {"unticked: left out of the count",
         [](BenchWindow& b) { b.core->toggle(0); },
         {"fits", "fits"},
         "Update the Zelmark that fits",
         true},
        {"both unticked: nothing to start",
         [](BenchWindow& b) {
             b.core->toggle(0);
             b.core->toggle(1);
         },
         {"fits", "fits"},
         "Update",
         false},
        {"plugged in again: read again in its row",
         [](BenchWindow& b) {
             b.hub.bus->act(1, [](VirtualZelmark& d) { d.unplug(); });
             b.second();
             b.hub.bus->act(1, [](VirtualZelmark& d) { d.plug(); });
             b.second();
             b.readAll();
         },
         {"fits", "fits"},
         "Update the 2 Zelmarks that fit",
         true},
        {"a new arrival gets a row of its own",
         [](BenchWindow& b) {
             b.hub.bus->act(2, [](VirtualZelmark& d) { d.plug(); });
             b.second();
             b.readAll();
         },
         {"fits", "fits", "fits"},
         "Update the 3 Zelmarks that fit",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BenchWindow bench({"fit", "fit", "fit"});
        bench.hub.device(2).unplug();
        bench.open();
        bench.readAll();
        c.act(bench);
        bench.core->pump();
        ASSERT_EQ(bench.model().rows.size(), c.statuses.size());
        for (std::size_t i = 0; i < c.statuses.size(); ++i) {
            EXPECT_EQ(bench.row(i).status, c.statuses[i]) << i;
        }
        EXPECT_EQ(bench.model().update.caption, c.button);
        EXPECT_EQ(bench.model().update.enabled, c.enabled);
    }
}

// A device that cannot be read says why, can be read again, and holds up no other.
TEST(BenchWindowCore, UnreadableDeviceIsReadAgainWithoutHoldingUpTheOthers) {
    BenchWindow bench({"fit", "fit"});
    bench.hub.device(1).openStatus = SiDeviceBusy;
    bench.open();
    bench.readAll();
    EXPECT_EQ(bench.row(1).status, "not read: could not be opened (device busy)");
    bench.core->setLanguage(LangDanish);  // a Danish row is Danish from end to end
    EXPECT_EQ(bench.row(1).status, "ikke læst: kunne ikke åbnes (enheden er optaget)");
    bench.core->setLanguage(LangEnglish);
    EXPECT_TRUE(bench.row(1).canReadAgain);
    EXPECT_FALSE(bench.row(1).tickable);
    EXPECT_EQ(bench.model().update.caption, "Update the Zelmark that fits");
    EXPECT_TRUE(bench.model().update.enabled);

    bench.hub.bus->act(1, [](VirtualZelmark& d) { d.openStatus = SiSuccess; });
    bench.core->readAgain(1);
    bench.readAll();
    EXPECT_EQ(bench.row(1).status, "fits");
    EXPECT_EQ(bench.model().update.caption, "Update the 2 Zelmarks that fit");
}

TEST(BenchWindowCore, TwoTickedWithOneSerialNumberKeepTheButtonFromStarting) {
    BenchWindow bench({"fit", "fit", "fit"});
    bench.hub.device(2).device().identity.serial = 4660;
    bench.open();
    bench.readAll();
    EXPECT_FALSE(bench.model().update.enabled);
    EXPECT_EQ(bench.model().whyNotUpdate,
              "hub port 0 and hub port 2 answer with the same serial number 4660: untick one of "
              "them, or unplug it.");
    bench.core->pressUpdate();
    EXPECT_FALSE(bench.model().question);

    bench.core->toggle(2);
    bench.core->pump();
    EXPECT_TRUE(bench.model().update.enabled);
    EXPECT_EQ(bench.model().whyNotUpdate, "");
}

// A device plugged in while a round runs is read and waits for the next round; it never joins
// the running one.
TEST(BenchWindowCore, ArrivalDuringARoundWaitsForTheNext) {
    BenchWindow bench({"fit", "fit"});
    bench.hub.device(1).unplug();
    Gate gate;
    bench.hub.library->beforeBlockFrame = [&](std::size_t device, unsigned frame) {
        if (device == 0 && frame == 20) {
            gate.hold();
        }
    };
    bench.open();
    bench.readAll();
    bench.core->pressUpdate();
    bench.core->answer(true);
    bench.pumpUntil([&] { return gate.reached.load(); });
    bench.hub.bus->act(1, [](VirtualZelmark& d) { d.plug(); });
    bench.second();
    bench.readAll();
    ASSERT_EQ(bench.model().rows.size(), 2u);
    EXPECT_EQ(bench.row(1).status, "fits; waits for the next round");
    EXPECT_TRUE(bench.core->roundRunning());
    // The round holds off the end of the session, saying why in the window's language.
    EXPECT_EQ(bench.core->sessionEndHeldBecause(),
              "Zelmarks are being updated: do not shut down until they are done.");
    bench.core->setLanguage(LangDanish);
    EXPECT_EQ(bench.core->sessionEndHeldBecause(),
              "Zelmark bliver opdateret: luk ikke computeren, før de er færdige.");
    bench.core->setLanguage(LangEnglish);
    gate.open = true;
    bench.pumpUntil([&] { return !bench.core->roundRunning(); });
    EXPECT_EQ(bench.core->sessionEndHeldBecause(), std::nullopt);
    EXPECT_EQ(bench.row(0).status, "updated");
    EXPECT_EQ(bench.row(1).status, "fits");
    EXPECT_EQ(bench.hub.device(1).device().stats().framesReceived, 0u);
    EXPECT_EQ(bench.model().update.caption, "Update the Zelmark that fits");
    EXPECT_EQ(bench.model().summary, "1 of 1 updated.");
}

// Stop and a confirmed close end every transfer at its next frame; each device keeps its record.
TEST(BenchWindowCore, StopAndCloseEndTheRoundAfterAsking) {
    for (const bool byClose : {false, true}) {
        SCOPED_TRACE(byClose ? "close" : "stop");
        BenchWindow bench({"fit", "fit"});
        Gate gates[2];
        bench.hub.library->beforeBlockFrame = [&](std::size_t device, unsigned frame) {
            if (frame == 10) {
                gates[device].hold();
            }
        };
        bench.open();
        bench.readAll();
        bench.core->pressUpdate();
        bench.core->answer(true);
        bench.pumpUntil([&] { return gates[0].reached && gates[1].reached; });
        EXPECT_TRUE(bench.row(0).ticked);  // on its way: its tick stays, and cannot be taken
        EXPECT_FALSE(bench.row(0).tickable);
        const auto ask = [&] {
            if (byClose) {
                EXPECT_FALSE(bench.core->requestClose());
            } else {
                bench.core->pressStop();
            }
        };
        ask();
        ASSERT_TRUE(bench.model().question);
        bench.core->answer(false);  // asked, and the user keeps going
        EXPECT_TRUE(bench.core->roundRunning());
        ask();
        bench.core->answer(true);
        EXPECT_FALSE(bench.model().stop.enabled);
        gates[0].open = gates[1].open = true;
        bench.pumpUntil([&] { return !bench.core->roundRunning(); });
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(bench.row(i).status,
                      "interrupted after block 10 of 91. It keeps its updater: connect it again "
                      "and update it again.");
            EXPECT_FALSE(bench.hub.device(i).isOpen());
        }
        EXPECT_EQ(bench.core->closeDue(), byClose);
        EXPECT_EQ(recordsleft::recordsIn(bench.records.path()).size(), 2u);
    }
}

TEST(BenchWindowCore, VerifiedAfterTheOwnerReconnects) {
    BenchWindow bench({"fit"});
    bench.hub.device(0).reconnectAfterUpdateUs = 1000000;
    Gate gate;
    bench.hub.device(0).onCommand = [&](std::uint8_t) {
        if (bench.hub.device(0).device().stats().vectorsProgrammed) {
            gate.hold();  // the version check's query, once the device is back
        }
    };
    bench.open();
    bench.readAll();
    bench.core->setVerify(true);
    bench.core->pressUpdate();
    bench.core->answer(true);
    bench.pumpUntil([&] { return gate.reached.load(); });
    bench.core->pump();
    EXPECT_EQ(bench.row(0).status, "unplug it and connect it again");
    gate.open = true;
    bench.pumpUntil([&] { return !bench.core->roundRunning(); });
    EXPECT_EQ(bench.row(0).status, "verified 1.05");
    EXPECT_EQ(bench.row(0).version, "1.05");
    EXPECT_EQ(bench.model().rows.size(), 1u);  // known by its identity, not a new arrival
}

// Progress comes with every frame; a row is drawn at most five times a second of the window's
// clock, its changes of state at once.
TEST(BenchWindowCore, RowsAreRedrawnAtMostFiveTimesASecond) {
    BenchWindow bench({"fit"});
    bench.open();
    bench.readAll();
    // Each frame takes a millisecond of the test's time, so that the window is pumped between
    // frames many times over.
    bench.hub.library->beforeBlockFrame = [](std::size_t, unsigned) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    bench.core->pressUpdate();
    bench.core->answer(true);
    const unsigned before = bench.row(0).revision;
    // A whole transfer while the window's clock stands still: its state changes and no more.
    bench.pumpUntil([&] { return !bench.core->roundRunning(); });
    EXPECT_LE(bench.row(0).revision - before, 3u);
    EXPECT_EQ(bench.row(0).status, "updated");
}

// A library that keeps every device away is said where the count of devices stands.
TEST(BenchWindowCore, StandingProblemIsSaidInEachLanguage) {
    BenchWindow bench({});
    bench.open();
    bench.core->pump();
    EXPECT_EQ(bench.model().looking,
              "No Zelmark is attached. Plug them into the hub and switch them on: they show here.");
    BenchWindow missing({});
    missing.standingProblem = TxtLibraryMissing;
    missing.open();
    for (const std::uint8_t language : {LangDanish, LangEnglish}) {
        missing.core->setLanguage(language);
        EXPECT_EQ(missing.model().looking, catalogueText(TxtLibraryMissing, language));
    }
}

TEST(BenchWindowCore, SwitchesLanguageAtRunTime) {
    BenchWindow bench({"fit", "other-model"});
    bench.open();
    bench.readAll();
    bench.core->setLanguage(LangDanish);
    EXPECT_EQ(bench.model().caption, "Zelmark servicebænk");
    EXPECT_EQ(bench.model().update.caption, "Opdatér den Zelmark, som passer");
    EXPECT_EQ(bench.row(0).status, "passer");
    EXPECT_EQ(bench.row(1).status, "afvist: model 3099, det nye program er til model 3098");
    bench.core->setLanguage(LangEnglish);
    EXPECT_EQ(bench.row(0).status, "fits");
}

}  // namespace
