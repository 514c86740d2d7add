// zelmark-flash on a service bench, in process: several virtual Zelmarks, each on a virtual clock
// of its own and updated on a thread of its own, read at once, checked, and updated side by side.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "flashtool.h"
#include "recordfolder.h"
#include "tempdir.h"
#include "threadgate.h"
#include "virtualzelmark.h"
#include "zelmarkpresets.h"

using namespace zelmark;

namespace {

using Arrange = std::function<void(VirtualZelmark&)>;

struct Outcome {
    int code = -1;
    std::string out;
    std::string err;
};

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The user's answer to the confirmation: given after act() has run, as a user who swaps a device
// while the prompt waits would.
struct AnswerAfter final : std::streambuf {
    std::function<void()> act;
    std::string answer;
    bool given = false;
    int_type underflow() override {
        if (given) {
            return traits_type::eof();
        }
        given = true;
        if (act) {
            act();
        }
        setg(answer.data(), answer.data(), answer.data() + answer.size());
        return traits_type::to_int_type(answer[0]);
    }
};

// Output that takes so many bytes and then fails, as a terminal that went away.
struct FailingAfter final : std::streambuf {
    std::size_t left;
    explicit FailingAfter(std::size_t bytes) : left(bytes) {}
    int_type overflow(int_type c) override {
        if (left == 0) {
            return traits_type::eof();
        }
        --left;
        return traits_type::not_eof(c);
    }
};

// A bench of virtual Zelmarks, each its own device on its own clock, told apart as real ones
// are: serial numbers 4660, 4661, ... and USB serial numbers 0001, 0002, ...
struct Bench {
    struct Station {
        std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
        std::shared_ptr<VirtualZelmark> device = std::make_shared<VirtualZelmark>(*clock);
    };
    std::vector<Station> stations;
    std::atomic<bool> ctrlC{false};
    AnswerAfter terminal;
    bool inIsTerminal = false;
    std::filesystem::path recordsFolder;
    bool simulateInVirtualTime = false;
    // The terminal's output fails (throws) after this many bytes; 0: never.
    std::size_t outputFailsAfter = 0;

    explicit Bench(const std::vector<Arrange>& arrangements) : stations(arrangements.size()) {
        for (std::size_t i = 0; i < stations.size(); ++i) {
            VirtualZelmark& device = *stations[i].device;
            device.device().identity.serial = static_cast<std::uint16_t>(4660 + i);
            device.usbSerialNumber = "000" + std::to_string(i + 1);
            arrangements[i](device);
        }
    }
    VirtualZelmark& device(std::size_t i) { return *stations[i].device; }

    Outcome run(const std::vector<std::string>& args) {
        FailingAfter failing(outputFailsAfter);
        std::ostringstream text;
        std::ostream out(outputFailsAfter > 0 ? static_cast<std::streambuf*>(&failing)
                                              : text.rdbuf());
        out.exceptions(std::ios::badbit);
        std::ostringstream err;
        std::istream in(&terminal);
        FlashEnvironment env{.out = out,
                             .err = err,
                             .in = in,
                             .inIsTerminal = inIsTerminal,
                             .openDevice = [](const FlashOptions&) { return AttachedDevice{}; },
                             .simulateInVirtualTime = simulateInVirtualTime,
                             .attachedDevices =
                                 [this](const FlashOptions&) {
                                     std::vector<AttachedDevice> devices;
                                     for (std::size_t i = 0; i < stations.size(); ++i) {
                                         AttachedDevice device;
                                         device.usb = stations[i].device;
                                         device.clock = stations[i].clock.get();
                                         device.ownClock = stations[i].clock;
                                         device.where = "bench " + std::to_string(i);
                                         device.usbSerial = stations[i].device->usbSerialNumber;
                                         devices.push_back(std::move(device));
                                     }
                                     return devices;
                                 },
                             .interrupted = [this] { return ctrlC.load(); },
                             .recordsFolder = recordsFolder};
        Outcome result;
        result.code = runFlash(args, env);
        result.out = text.str();
        result.err = err.str();
        return result;
    }
};

const Arrange fit = [](VirtualZelmark&) {};
const Arrange otherModel = [](VirtualZelmark& d) {
    const std::uint16_t serial = d.device().identity.serial;
    d.device().identity = *presetIdentity("other-model");
    d.device().identity.serial = serial;
};
Arrange pulledAtBlock(unsigned frame) {
    return [frame](VirtualZelmark& d) { d.device().faults.unplugAtFrame = frame; };
}
const Arrange nakStorm = [](VirtualZelmark& d) { d.device().faults.nak.probability = 1.0; };
Arrange serial(std::uint16_t number) {
    return [number](VirtualZelmark& d) { d.device().identity.serial = number; };
}

enum class Flash { Image, Untouched, Partly };

}  // namespace

// One row per mix of devices: what the bench ends with, what each device's flash holds, and what
// the tool says of each.
TEST(ServiceBench, MixesOfDevices) {
    struct Case {
        const char* name;
        std::vector<Arrange> devices;
        std::vector<std::string> args;
        int code;
        std::vector<Flash> flashes;
        std::vector<std::string> said;
    };
    const Case cases[] = {
        {"fit, fit, other model, cable pulled at block 40",
         {fit, fit, otherModel, pulledAtBlock(40)},
         {"update", "--all", "--yes"},
         ExitSomeUpdated,
         {Flash::Image, Flash::Image, Flash::Untouched, Flash::Partly},
         {"0  4660    1.04    1.05   4.8 s  updated", "1  4661    1.04    1.05   4.8 s  updated",
          "2  4662    1.04    -      0.0 s  refused: model 3099, the image is for model 3098",
          "3  4663    1.04    -      2.2 s  gone at block 40 of 91 (flash 0x8E00)",
          "2 of 4 updated."}},
        {"fit and a storm of NAKs",
         {fit, nakStorm},
         {"update", "--all", "--yes"},
         ExitSomeUpdated,
         {Flash::Image, Flash::Partly},
         {"1  4661    1.04    -      5.1 s  failed at block 1 of 91 (flash 0x4000): no ACK after "
          "10 attempts, last reply NAK"}},
        {"three fit, one at a time",
         {fit, fit, fit},
         {"update", "--all", "--yes", "--jobs", "1"},
         ExitSuccess,
         {Flash::Image, Flash::Image, Flash::Image},
         {"3 of 3 updated."}},
        {"two answer with one serial number",
         {fit, serial(4660), fit},
         {"update", "--all", "--yes"},
         ExitBenchStopped,
         {Flash::Untouched, Flash::Untouched, Flash::Untouched},
         {"Devices 0 & 1 answer with the same serial number 4660.",
          "The bench is stopped; nothing was sent."}},
        {"two attached, three expected",
         {fit, fit},
         {"update", "--all", "--yes", "--expect", "3"},
         ExitBenchStopped,
         {Flash::Untouched, Flash::Untouched},
         {"2 Zelmarks found, 3 expected (--expect)."}},
        {"the chosen two of three",
         {fit, otherModel, fit},
         {"update", "--device", "2", "--device", "0", "--yes"},
         ExitSuccess,
         {Flash::Image, Flash::Untouched, Flash::Image},
         {"2 of 2 updated."}},
        {"only refused ones",
         {otherModel, otherModel},
         {"update", "--all", "--yes"},
         ExitRefused,
         {Flash::Untouched, Flash::Untouched},
         {"None of them fits; nothing was sent."}},
    };
    for (const Case& c : cases) {
        Bench bench(c.devices);
        const Outcome run = bench.run(c.args);
        EXPECT_EQ(run.code, c.code) << c.name << "\n" << run.out << run.err;
        for (std::size_t i = 0; i < c.flashes.size(); ++i) {
            const VirtualZelmark& device = bench.device(i);
            switch (c.flashes[i]) {
                case Flash::Image:
                    EXPECT_TRUE(device.flashEquals(embeddedImage())) << c.name << ", device " << i;
                    break;
                case Flash::Untouched:
                    EXPECT_EQ(device.device().stats().framesReceived, 0u)
                        << c.name << ", device " << i;
                    break;
                case Flash::Partly:
                    EXPECT_GT(device.device().stats().framesReceived, 0u) << c.name;
                    EXPECT_FALSE(device.flashEquals(embeddedImage())) << c.name;
                    break;
            }
            EXPECT_FALSE(device.isOpen()) << c.name << ", device " << i;
        }
        for (const std::string& part : c.said) {
            EXPECT_TRUE(contains(run.out + run.err, part))
                << c.name << ": no \"" << part << "\" in\n"
                << run.out << run.err;
        }
    }
}

// With --json: one object per line while it runs, each naming its device's serial number, and
// last the summary with the exit code and, per device, what update --json tells of one.
TEST(ServiceBench, JsonLinesAndSummary) {
    Bench bench({fit, pulledAtBlock(40), otherModel});
    const Outcome run = bench.run({"update", "--all", "--yes", "--json"});
    EXPECT_EQ(run.code, ExitSomeUpdated) << run.err;
    std::vector<nlohmann::json> lines;
    std::istringstream stream(run.out);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(nlohmann::json::parse(line));
    }
    ASSERT_GT(lines.size(), 6u);
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        EXPECT_TRUE(lines[i].contains("event")) << lines[i];
        EXPECT_TRUE(lines[i]["serial"].is_number()) << lines[i];
    }
    const nlohmann::json& summary = lines.back();
    EXPECT_EQ(summary["exitCode"], ExitSomeUpdated);
    const nlohmann::json& devices = summary["devices"];
    ASSERT_EQ(devices.size(), 3u) << summary;
    EXPECT_EQ(devices[0]["serial"], 4660);
    EXPECT_EQ(devices[0]["outcome"], "completed");
    EXPECT_EQ(devices[0]["frames"], 92);
    EXPECT_EQ(devices[0]["bytes"], 47138);
    EXPECT_EQ(devices[1]["outcome"], "failed");
    EXPECT_EQ(devices[1]["failure"]["block"], "block 40 of 91");
    EXPECT_EQ(devices[1]["failure"]["reason"], "device-gone");
    EXPECT_EQ(devices[2]["outcome"], "refused");
    EXPECT_EQ(devices[2]["verdict"], "wrong-model");
    EXPECT_FALSE(devices[2].contains("frames"));

    // A bench stopped before anything was sent tells of its devices too.
    const Outcome stopped = bench.run({"update", "--all", "--yes", "--json", "--expect", "4"});
    EXPECT_EQ(stopped.code, ExitBenchStopped);
    const std::string lastLine =
        stopped.out.substr(stopped.out.rfind('\n', stopped.out.size() - 2) + 1);
    const nlohmann::json last = nlohmann::json::parse(lastLine);
    EXPECT_EQ(last["exitCode"], ExitBenchStopped) << stopped.out;
    EXPECT_EQ(last["error"], "bench-stopped");
    ASSERT_EQ(last["devices"].size(), 3u) << last;
    EXPECT_EQ(last["devices"][0]["outcome"], "not-sent");
}

// Ctrl-C stops every transfer at its next frame boundary and closes each device. The devices
// run on clocks of their own, so the key is pressed once each has had its 30th frame.
TEST(ServiceBench, CtrlCStopsEveryTransfer) {
    Bench bench({fit, fit, fit});
    ThreadGate allAtFrame30(3);
    for (std::size_t i = 0; i < 3; ++i) {
        bench.device(i).onBlockFrame = [&](unsigned frame) {
            if (frame == 30) {
                allAtFrame30.arriveAndWait();
                bench.ctrlC = true;
            }
        };
    }
    const Outcome run = bench.run({"update", "--all", "--yes"});
    EXPECT_EQ(run.code, ExitInterrupted) << run.out << run.err;
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(bench.device(i).device().stats().framesReceived, 30u) << i;
        EXPECT_FALSE(bench.device(i).isOpen()) << i;
    }
    EXPECT_TRUE(contains(run.out, "interrupted")) << run.out;
}

// A device put in the checked one's place while the confirmation waits (its cable pulled, another
// Zelmark plugged in at the same place) gets nothing; the others go on.
TEST(ServiceBench, DeviceSwappedAfterTheCheckGetsNothing) {
    Bench bench({fit, fit});
    bench.inIsTerminal = true;
    bench.terminal.answer = "y\n";
    bench.terminal.act = [&bench] {
        VirtualZelmark& place = bench.device(1);
        place.unplug();
        place.device().identity.serial = 9999;
        place.plug();
    };
    const Outcome run = bench.run({"update", "--all"});
    EXPECT_EQ(run.code, ExitSomeUpdated) << run.out << run.err;
    EXPECT_TRUE(contains(run.out, "Send the new firmware to the 2 Zelmarks that fit? [y/N] "));
    EXPECT_TRUE(bench.device(0).flashEquals(embeddedImage()));
    EXPECT_EQ(bench.device(1).device().stats().framesReceived, 0u);
    EXPECT_TRUE(contains(run.out, "not sent: another device (serial 9999) answered in its place"))
        << run.out;
}

// An exception that ends the bench while its devices are being updated (here: the output failing)
// stops every device's thread before their trace files are closed. The sanitizers see any write
// to a trace that was closed too early.
TEST(ServiceBench, EndedByAnExceptionStopsTheThreadsBeforeTheTracesClose) {
    TempDir dir;
    Bench bench({fit, fit});
    bench.outputFailsAfter = 600;  // the table, then a few lines of progress
    EXPECT_THROW(bench.run({"--trace", dir.file("wire.txt").string(), "update", "--all", "--yes"}),
                 std::ios_base::failure);
    for (const char* trace : {"wire-0.txt", "wire-1.txt"}) {
        const std::vector<std::uint8_t> bytes = TempDir::read(dir.file(trace));
        const std::string text(bytes.begin(), bytes.end());
        EXPECT_TRUE(contains(text, "block 1 at 0x4000")) << trace;
    }
}

// --verify: each updated device is waited for to be unplugged and connected again, then read.
TEST(ServiceBench, VerifyReadsEachNewVersion) {
    const Arrange reconnects = [](VirtualZelmark& d) { d.reconnectAfterUpdateUs = 2'000'000; };
    Bench bench({reconnects, reconnects, fit});
    const Outcome run = bench.run({"update", "--all", "--yes", "--verify"});
    EXPECT_EQ(run.code, ExitNotVerified) << run.out << run.err;
    EXPECT_TRUE(contains(run.out, "0  4660    1.04    1.05   10.1 s   verified 1.05")) << run.out;
    EXPECT_TRUE(contains(run.out, "1  4661    1.04    1.05   10.1 s   verified 1.05")) << run.out;
    EXPECT_TRUE(contains(run.out,
                         "sent, but the device was not unplugged within 120 s; its version was "
                         "not read"))
        << run.out;
}

// Every device's road leaves its own record, also when all start in the same millisecond.
TEST(ServiceBench, EachDeviceLeavesItsRecord) {
    TempDir home;
    Bench bench({fit, fit, otherModel, fit});
    bench.recordsFolder = home.path() / "records";
    ASSERT_EQ(bench.run({"update", "--all", "--yes"}).code, ExitSomeUpdated);
    const std::vector<std::filesystem::path> records = RecordFolder(bench.recordsFolder).records();
    ASSERT_EQ(records.size(), 4u);
    std::set<std::string> serials;
    for (const auto& file : records) {
        const std::vector<std::uint8_t> bytes = TempDir::read(file);
        const std::string text(bytes.begin(), bytes.end());
        const std::size_t at = text.find("Serial number: ");
        ASSERT_NE(at, std::string::npos) << text;
        serials.insert(text.substr(at, text.find('\n', at) - at));
    }
    EXPECT_EQ(serials.size(), 4u);
}

// update --again: only the devices whose last update did not send the whole image go again; the
// others are named and left out, and with none left nothing is asked or sent.
TEST(ServiceBench, AgainUpdatesOnlyThoseWhoseLastUpdateFailed) {
    TempDir home;
    Bench bench({fit, [](VirtualZelmark& d) { d.device().faults.silentFromFrame = 40; }, fit});
    bench.recordsFolder = home.path() / "records";
    ASSERT_EQ(bench.run({"update", "--device", "0", "--device", "1", "--yes"}).code,
              ExitSomeUpdated);
    // The owner plugs each in again: the updated one starts its new program.
    for (std::size_t i = 0; i < 2; ++i) {
        bench.device(i).unplug();
        bench.device(i).plug();
    }
    bench.device(1).device().faults.silentFromFrame = 0;
    const unsigned framesBefore = bench.device(0).device().stats().framesReceived;

    const Outcome again = bench.run({"update", "--all", "--yes", "--again"});
    EXPECT_EQ(again.code, ExitSuccess) << again.out << again.err;
    EXPECT_TRUE(contains(again.out,
                         "Device 0 (serial 4660) is left out: its last update went "
                         "through, or none is recorded."))
        << again.out;
    EXPECT_TRUE(contains(again.out, "Device 2 (serial 4662) is left out")) << again.out;
    EXPECT_TRUE(contains(again.out, "1 of 1 updated.")) << again.out;
    EXPECT_EQ(bench.device(0).device().stats().framesReceived, framesBefore);
    EXPECT_TRUE(bench.device(1).flashEquals(embeddedImage()));
    EXPECT_FALSE(bench.device(2).flashEquals(embeddedImage()));

    bench.device(1).unplug();
    bench.device(1).plug();
    const Outcome none = bench.run({"update", "--all", "--yes", "--again"});
    EXPECT_EQ(none.code, ExitSuccess) << none.out << none.err;
    EXPECT_TRUE(contains(none.out,
                         "No Zelmark needs another try: each got the whole image last "
                         "time."))
        << none.out;
    EXPECT_EQ(bench.run({"update", "--device", "1", "--again"}).code, ExitUsage);
}

// --simulate given several times: virtual Zelmarks on one virtual bus, each followed by its USB
// serial number over the bus's numbers; without --all the tool will not guess among them.
TEST(ServiceBench, SimulatedBenchOnOneBus) {
    Bench bench({});
    bench.simulateInVirtualTime = true;
    const Outcome guessed = bench.run({"--simulate", "--simulate", "info"});
    EXPECT_EQ(guessed.code, ExitNoDevice);
    // Said of all of them: none was opened, and how to take one or all.
    EXPECT_EQ(guessed.err,
              "More than one Zelmark is attached and none was chosen; none was opened.\n"
              "Choose one with --device N (zelmark-flash list names them), or update them all at "
              "once with --all.\n");

    const Outcome run = bench.run(
        {"--simulate", "--simulate=other-model", "--simulate", "update", "--all", "--yes"});
    EXPECT_EQ(run.code, ExitSomeUpdated) << run.out << run.err;
    for (const char* part :
         {"0  virtual Zelmark 0 (fit)          0001        4660", "2 of 3 updated.",
          "1  4661    1.04    -      0.0 s  refused: model 3099"}) {
        EXPECT_TRUE(contains(run.out, part)) << part << "\n" << run.out;
    }
}
