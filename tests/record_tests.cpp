// The update record the window keeps: one file per information query and per transfer, with the
// outcome, the text the user saw and every frame on the wire; and a folder that cannot be written
// changes nothing else. The folder of records: kept within a bound on their total size, each
// device's newest record the longest; names of their own for records saved at once, the records
// of virtual devices apart, whatever else lies in the folder left alone, and the user's alone.
#include <atomic>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "corefixture.h"
#include "filemode.h"
#include "privatefiles.h"
#include "recordfolder.h"
#include "threadgate.h"
#include "updaterecorder.h"
#include "zelmarkemulator.h"
#include "zelmarkpresets.h"

using namespace zelmark;

namespace {

std::string readText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t found = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++found;
    }
    return found;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The window core on a virtual Zelmark and the virtual clock, with a recorder on a records
// folder when given one. The user's road goes through the window's events (click, tick), as a
// window forwards them.
struct World {
    VirtualClock clock;
    VirtualZelmark device{clock};
    TempDir scratch;
    std::vector<std::string> errors;
    std::unique_ptr<UpdateRecorder> recorder;
    std::unique_ptr<WindowCore> core;

    explicit World(const std::function<void(VirtualZelmark&)>& arrange) {
        arrange(device);
        device.plug();
    }
    void open(const std::optional<std::filesystem::path>& records) {
        UsbXpress* usb = &device;
        if (records) {
            recorder = std::make_unique<UpdateRecorder>(device, clock, RecordFolder(*records),
                                                        "zelmark-updater");
            usb = &recorder->usb();
        }
        core = std::make_unique<WindowCore>(
            *usb, clock, embeddedImage(),
            WindowCore::Hooks{[] {}, [this](const std::string& e) { errors.push_back(e); }});
        core->setRecorder(recorder.get());
        core->setScratchFilePath(scratch.file("version.tmp").string());
        core->shown();
    }
    // The monitor sees the device; Start, Next step: it is read; UPDATE (and the steps after
    // it) as often as asked.
    void walk(int pressesAfterQuery) {
        core->tick();
        for (int i = 0; i < 2 + pressesAfterQuery; ++i) {
            core->click(Control::GoBtn);
        }
    }
    unsigned framesReceived() const { return device.device().stats().framesReceived; }
};

std::vector<std::string> recordTexts(const std::filesystem::path& folder) {
    std::vector<std::string> texts;
    for (const auto& file : RecordFolder(folder).records()) {
        texts.push_back(readText(file));
    }
    return texts;  // newest first
}

struct RecordCase {
    const char* name;
    std::function<void(VirtualZelmark&)> arrange;
    std::vector<std::string> queryHolds;
    std::vector<std::string> updateHolds;  // empty: no transfer ran
};

void PrintTo(const RecordCase& c, std::ostream* out) {
    *out << c.name;
}

class Recorded : public ::testing::TestWithParam<RecordCase> {};

}  // namespace

// Each record holds the outcome, the text the user saw and every frame the device received:
// the trace has as many written block frames as arrived at the device.
TEST_P(Recorded, HoldsOutcomeShownTextAndEveryFrame) {
    const RecordCase& c = GetParam();
    TempDir home;
    World world(c.arrange);
    world.open(home.path() / "records");
    world.walk(c.updateHolds.empty() ? 0 : 1);
    EXPECT_TRUE(world.errors.empty());

    const std::vector<std::string> texts = recordTexts(home.path() / "records");
    ASSERT_EQ(texts.size(), c.updateHolds.empty() ? 1u : 2u);
    const std::string& query = texts.back();
    for (const std::string& part : c.queryHolds) {
        EXPECT_TRUE(contains(query, part)) << part << "\n" << query;
    }
    for (const char* part : {"Program: zelmark-updater ", "System: ", "Time: "}) {
        EXPECT_TRUE(contains(query, part)) << part;
    }
    if (c.updateHolds.empty()) {
        EXPECT_EQ(world.framesReceived(), 0u);
        return;
    }
    const std::string& update = texts.front();
    for (const std::string& part : c.updateHolds) {
        EXPECT_TRUE(contains(update, part)) << part << "\n" << update.substr(0, 3000);
    }
    EXPECT_GT(world.framesReceived(), 0u);
    EXPECT_EQ(count(update, "-> 518 bytes, "), world.framesReceived());
    EXPECT_FALSE(contains(update, "command 9"));  // the query has its own record
}

INSTANTIATE_TEST_SUITE_P(
    Exchanges, Recorded,
    ::testing::Values(
        RecordCase{"CleanUpdate",
                   [](VirtualZelmark&) {},
                   {"Exchange: information query", "Serial number: 4660", "Verdict: fits the image",
                    "Outcome: fits the image", text(TxtReadyWarning), "-> 8 bytes, command 9",
                    "<- 22 bytes, reply"},
                   {"Exchange: update", "Serial number: 4660", "Verdict: fits the image",
                    "Outcome: completed: every frame acknowledged, 47138 bytes, 0 resends",
                    text(TxtRemoveCable), "-> 8 bytes, command 23", "block 91 at 0xF400",
                    "vector block at 0xFFE0", "<- 1 byte, ACK: 06"}},
        RecordCase{"RefusedDevice",
                   [](VirtualZelmark& d) { d.device().identity = *presetIdentity("other-model"); },
                   {"Exchange: information query", "Model: 3099",
                    "Verdict: refused: model 3099, the image is for model 3098",
                    "Outcome: refused: model 3099, the image is for model 3098",
                    text(TxtWrongModel), "-> 8 bytes, command 9"},
                   {}},
        RecordCase{"CablePulledAtBlock17",
                   [](VirtualZelmark& d) { d.device().faults.unplugAtFrame = 17; },
                   {"Outcome: fits the image (version 1.05)"},
                   {"Exchange: update", "Serial number: 4660", "Model: Zelmark (3098)",
                    "Outcome: failed at block 17 of 91 (flash 0x6000): the device went away "
                    "(cable pulled?)",
                    text(TxtTransferFailed), "block 16 at 0x5E00", "block 17 at 0x6000"}},
        RecordCase{"SilentFromBlock40",
                   [](VirtualZelmark& d) { d.device().faults.silentFromFrame = 40; },
                   {"Outcome: fits the image (version 1.05)"},
                   {"Outcome: failed at block 40 of 91 (flash 0x8E00): no ACK after 10 attempts, "
                    "no reply",
                    text(TxtTransferFailed), "time-out: no reply"}},
        // An ACK sooner after block 30's write than the frame takes on the wire.
        RecordCase{"RepliesUnmatchedAtBlock30",
                   [](VirtualZelmark& d) {
                       d.onBlockFrame = [&d](unsigned frame) {
                           if (frame == 30) {
                               d.strayFromDevice({0x06}, 0);
                           }
                       };
                   },
                   {"Outcome: fits the image (version 1.05)"},
                   {"Outcome: failed at block 30 of 91 (flash 0x7A00): the device's answers could "
                    "not be matched to the blocks sent",
                    text(TxtRepliesUnclear), "block 30 at 0x7A00", "<- 1 byte, ACK: 06"}}),
    [](const ::testing::TestParamInfo<RecordCase>& each) { return std::string(each.param.name); });

// A records folder that cannot be made: the road runs as without any record, to the same model,
// the same flash, and the same time on the clock.
TEST(RecordedWindow, UnwritableFolderChangesNothingElse) {
    TempDir home;
    auto road = [](const std::optional<std::filesystem::path>& records) {
        World world([](VirtualZelmark& d) { d.device().faults.nak.atFrames = {5}; });
        world.open(records);
        world.walk(1);  // UPDATE
        world.device.unplug();
        world.core->tick();
        world.core->click(Control::GoBtn);
        std::ostringstream state;
        for (std::size_t i = 0; i < ControlCount; ++i) {
            const ControlState& each = world.core->model()[static_cast<Control>(i)];
            state << each.caption << '|' << each.enabled << each.visible << '\n';
        }
        state << world.core->model().caption << ' ' << unsigned{world.core->step()} << ' '
              << world.clock.nowUs() << ' ' << world.device.flashEquals(embeddedImage()) << ' '
              << world.errors.size();
        if (world.recorder) {
            EXPECT_FALSE(world.recorder->lastSaved());
        }
        return state.str();
    };
    TempDir::write(home.file("in-the-way"), {'x'});  // a file where the folder would go
    const std::string unrecorded = road(std::nullopt);
    EXPECT_EQ(road(home.file("in-the-way") / "records"), unrecorded);
    EXPECT_TRUE(contains(unrecorded, text(TxtVerifyVersion)));
    EXPECT_TRUE(contains(unrecorded, " 1 0"));  // the image in the flash, no error
}

// The session's end during the window's transfer: held off with a reason in the window's
// language, and when it comes all the same, the update's record is written as it stands before
// the program ends; the transfer's own end then writes nothing more.
TEST(RecordedWindow, SessionEndDuringTheTransferIsHeldOffAndWritesTheRecordFirst) {
    struct Case {
        Control flag;
        const char* reason;
    };
    for (const Case& c :
         {Case{Control::DKBtn,
               "Zelmarken bliver opdateret: luk ikke computeren, før den er færdig."},
          Case{Control::UKBtn,
               "The Zelmark is being updated: do not shut down until it is done."}}) {
        TempDir home;
        const std::filesystem::path records = home.path() / "records";
        World world([](VirtualZelmark&) {});
        world.open(records);
        world.core->click(c.flag);
        world.walk(0);
        EXPECT_EQ(world.core->sessionEndHeldBecause(), std::nullopt);  // a query is not held off
        std::optional<std::string> held;
        std::size_t recordsWhenEnded = 0;
        world.device.onBlockFrame = [&](unsigned frame) {
            if (frame == 10) {
                held = world.core->sessionEndHeldBecause();
                world.core->endNow("the Windows session ended");
                recordsWhenEnded = recordTexts(records).size();
            }
        };
        world.core->click(Control::GoBtn);  // UPDATE
        EXPECT_EQ(held, c.reason);
        EXPECT_EQ(world.core->sessionEndHeldBecause(), std::nullopt);

        const std::vector<std::string> texts = recordTexts(records);
        EXPECT_EQ(recordsWhenEnded, 2u);
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_TRUE(contains(texts.front(), "Exchange: update")) << texts.front();
        EXPECT_TRUE(contains(texts.front(), "the Windows session ended")) << texts.front();
    }
}

namespace {

UpdateRecord recordOf(std::chrono::system_clock::time_point time, const std::string& outcome) {
    UpdateRecord record;
    record.time = time;
    record.outcome = outcome;
    return record;
}

// A folder's bound in the tests below holds this many records of one size, as a count would.
constexpr int RecordsInBound = 20;

// A record's name of 2020, older than any saved by a test: "2020-01-01_0000SS_000.txt".
std::string oldRecordName(int second) {
    char name[32];
    std::snprintf(name, sizeof name, "2020-01-01_0000%02d_000.txt", second);
    return name;
}

std::vector<std::string> namesOf(const std::vector<std::filesystem::path>& files) {
    std::vector<std::string> names;
    for (const auto& file : files) {
        names.push_back(file.filename().string());
    }
    return names;
}

// Every entry of the folder, links among them, by name.
std::set<std::string> entriesIn(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& each : std::filesystem::directory_iterator(folder)) {
        names.insert(each.path().filename().string());
    }
    return names;
}

// Saves one record of `time` on each of `threads` threads, all let go at once. Returns how many
// were saved.
int saveOnThreads(const RecordFolder& folder, std::chrono::system_clock::time_point time,
                  int threads, const std::string& writer) {
    ThreadGate start(static_cast<std::size_t>(threads));
    std::atomic<int> saved{0};
    std::vector<std::thread> running;
    for (int i = 0; i < threads; ++i) {
        running.emplace_back([&, i] {
            const UpdateRecord record = recordOf(time, writer + " thread " + std::to_string(i));
            start.arriveAndWait();
            if (folder.save(record)) {
                ++saved;
            }
        });
    }
    for (std::thread& each : running) {
        each.join();
    }
    return saved;
}

#ifndef _WIN32
// The same in several processes, let go at once: each waits until the gate (a pipe) is closed.
int saveInProcesses(const RecordFolder& folder, std::chrono::system_clock::time_point time,
                    int processes, int threads) {
    int gate[2];
    if (::pipe(gate) != 0) {
        return 0;
    }
    std::vector<pid_t> children;
    for (int p = 0; p < processes; ++p) {
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(gate[1]);
            char none;
            [[maybe_unused]] const ssize_t opened = ::read(gate[0], &none, 1);
            const std::string writer = "process " + std::to_string(p);
            ::_exit(saveOnThreads(folder, time, threads, writer) == threads ? 0 : 1);
        }
        children.push_back(child);
    }
    ::close(gate[0]);
    ::close(gate[1]);
    int saved = 0;
    for (const pid_t child : children) {
        int status = 0;
        if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
            WEXITSTATUS(status) == 0) {
            saved += threads;
        }
    }
    return saved;
}
#endif

struct WritersCase {
    const char* name;
    int processes;  // 0: the threads run in this process
    int threads;
};

void PrintTo(const WritersCase& c, std::ostream* out) {
    *out << c.name;
}

class WritersAtOnce : public ::testing::TestWithParam<WritersCase> {};

std::vector<WritersCase> writersCases() {
    return {
        {"EightThreads", 0, 8},
#ifndef _WIN32
        {"TwoProcessesOfFourThreads", 2, 4},
#endif
    };
}

}  // namespace

// The exchanges of a service bench, on threads of one process or in two processes, save records
// of the very same millisecond at once into a folder with RecordsInBound - 1 older records, all of
// one size and its bound that many: each new record gets a name of its own, in the order of
// repeats, none replaces another, no scratch file is left, and the rotations together keep the
// newest RecordsInBound, no fewer. The writers are let go together a number of times, each time
// into a fresh folder: one meeting of two writers at the same name is enough for a claim that is
// not atomic to lose a record.
TEST_P(WritersAtOnce, RecordsOfOneMillisecondKeepEachOther) {
    const WritersCase& c = GetParam();
    const int writers = std::max(c.processes, 1) * c.threads;
    TempDir home;
    for (int round = 0; round < 16; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        const auto time = std::chrono::system_clock::now();
        // Every writer's record is as large as the first's: "process 1 thread 3" as "process 0
        // thread 0".
        const std::string firstWriter = c.processes > 0 ? "process 0" : "one process";
        const std::size_t size = recordText(recordOf(time, firstWriter + " thread 0")).size();
        const RecordFolder folder(home.path() / std::to_string(round), RecordsInBound * size);
        std::filesystem::create_directories(folder.path());
        std::set<std::string> expectedNames;
        for (int i = 0; i + 1 < RecordsInBound; ++i) {
            TempDir::write(folder.path() / oldRecordName(i), std::vector<std::uint8_t>(size, 'o'));
            if (i >= writers - 1) {  // among the newest RecordsInBound once all are saved
                expectedNames.insert(oldRecordName(i));
            }
        }
#ifndef _WIN32
        const int saved = c.processes > 0 ? saveInProcesses(folder, time, c.processes, c.threads)
                                          : saveOnThreads(folder, time, c.threads, "one process");
#else
        const int saved = saveOnThreads(folder, time, c.threads, "one process");
#endif
        ASSERT_EQ(saved, writers);

        for (int repeat = 0; repeat < writers; ++repeat) {
            expectedNames.insert(RecordFolder::fileName(time, static_cast<unsigned>(repeat)));
        }
        std::set<std::string> outcomes;
        for (const auto& file : folder.records()) {
            if (const std::optional<RecordSummary> summary = readRecordSummary(file)) {
                outcomes.insert(summary->outcome);
            }
        }
        ASSERT_EQ(outcomes.size(), static_cast<std::size_t>(writers));
        ASSERT_EQ(entriesIn(folder.path()), expectedNames);
    }
}

INSTANTIATE_TEST_SUITE_P(Writers, WritersAtOnce, ::testing::ValuesIn(writersCases()),
                         [](const ::testing::TestParamInfo<WritersCase>& each) {
                             return std::string(each.param.name);
                         });

namespace {

// The text of the record a clean update of the whole image leaves, as the window saves it: a
// device's usual newest record, its wire trace holding every block frame.
std::string cleanUpdateText() {
    TempDir home;
    World world([](VirtualZelmark&) {});
    world.open(home.path() / "records");
    world.walk(1);
    const std::vector<std::string> texts = recordTexts(home.path() / "records");
    return texts.empty() ? std::string() : texts.front();  // newest first: the update's
}

// The part of a record's text between `from` and `to` (to its end when `to` is empty).
std::string between(const std::string& text, const std::string& from, const std::string& to) {
    const std::size_t start = text.find(from);
    if (start == std::string::npos) {
        return {};
    }
    const std::size_t end = to.empty() ? std::string::npos : text.find(to, start);
    return text.substr(start + from.size(),
                       end == std::string::npos ? std::string::npos : end - start - from.size());
}

// An update record of the device with `serial` as large as a clean update's: the text shown and
// the wire trace are those of `clean`.
UpdateRecord updateRecordLike(const std::string& clean, std::uint16_t serial,
                              std::chrono::system_clock::time_point time,
                              const std::string& outcome) {
    UpdateRecord record;
    record.program = between(clean, "Program: ", "\n");
    record.system = between(clean, "System: ", "\n");
    record.time = time;
    record.exchange = "update";
    record.info = DeviceInfo{.model = 3098,
                             .serial = serial,
                             .currentVersion = 0x0104,
                             .submodel = 1,
                             .updaterVersion = 100};
    record.verdict = Verdict::Ready;
    record.outcome = outcome;
    record.shown = between(clean, "\nShown to the user:\n", "\nWire trace");
    record.trace = between(clean, "Wire trace (ms from the start of the exchange):\n", "");
    return record;
}

}  // namespace

// The bound holds the newest records of a thousand devices, each that of a clean update, with
// room for half as many again.
TEST(RecordFolder, BoundHoldsTheNewestRecordsOfAThousandDevices) {
    const std::string clean = cleanUpdateText();
    ASSERT_TRUE(contains(clean, "block 91 at 0xF400")) << clean.substr(0, 2000);
    EXPECT_LE(1500 * clean.size(), RecordsBound) << clean.size() << " bytes";
}

// A service bench of twenty devices run twice, each run's records saved in one millisecond, each
// as large as a clean update's: both runs' forty records are kept. What else lies in the folder
// stays, and no scratch file is left behind.
TEST(RecordFolder, BenchOfTwentyRunTwiceKeepsAllForty) {
    const std::string clean = cleanUpdateText();
    ASSERT_TRUE(contains(clean, "block 91 at 0xF400")) << clean.substr(0, 2000);
    TempDir home;
    const RecordFolder folder(home.path() / "records");
    std::filesystem::create_directories(folder.path());
    TempDir::write(folder.path() / "notes.txt", {'k', 'e', 'e', 'p'});  // not a record
    const auto start = std::chrono::system_clock::now();
    std::vector<std::string> saved;  // the outcomes, oldest first
    for (int run = 0; run < 2; ++run) {
        for (int device = 0; device < 20; ++device) {
            saved.push_back("run " + std::to_string(run) + ", device " + std::to_string(device));
            ASSERT_TRUE(
                folder.save(updateRecordLike(clean, static_cast<std::uint16_t>(4660 + device),
                                             start + std::chrono::minutes(run), saved.back())))
                << saved.back();
        }
    }
    std::vector<std::string> kept;
    for (const auto& file : folder.records()) {
        kept.push_back(readRecordSummary(file)->outcome);
        EXPECT_GT(std::filesystem::file_size(file), clean.size() * 99 / 100);  // a whole trace
    }
    EXPECT_EQ(kept, std::vector<std::string>(saved.rbegin(), saved.rend()));
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "notes.txt"));
    EXPECT_EQ(entriesIn(folder.path()).size(), saved.size() + 1);  // no part-written file
}

namespace {

// A record of `bytes` bytes in all, of the device with `serial`; none: of a device whose serial
// number was never read.
UpdateRecord recordOfSize(std::optional<std::uint16_t> serial, std::size_t bytes,
                          std::chrono::system_clock::time_point time, const std::string& outcome) {
    UpdateRecord record;
    record.time = time;
    record.outcome = outcome;
    if (serial) {
        record.info = DeviceInfo{.model = 3098, .serial = *serial};
    }
    const std::size_t head = recordText(record).size();
    record.trace.assign(bytes > head ? bytes - head : 0, '.');
    return record;
}

struct BoundCase {
    const char* name;
    // The records saved, oldest first: the device's serial number (none: never read) and the
    // size, in units of SizeUnit.
    std::vector<std::pair<std::optional<std::uint16_t>, int>> saved;
    int bound;                      // in units
    std::vector<std::size_t> kept;  // of the saved, by their place, oldest first
};

void PrintTo(const BoundCase& c, std::ostream* out) {
    *out << c.name;
}

class OverTheBound : public ::testing::TestWithParam<BoundCase> {};

constexpr std::size_t SizeUnit = 2048;
constexpr std::optional<std::uint16_t> NoSerial;

}  // namespace

// Saved one after another into a folder of a small bound, the records over it go: first the
// older records of a device that has a newer one, oldest first; only then the oldest whatever
// their device. A record whose serial number cannot be read is a device of its own; the newest
// record stays even when it alone is over the bound.
TEST_P(OverTheBound, OlderRecordsOfADeviceGoFirst) {
    const BoundCase& c = GetParam();
    TempDir home;
    const RecordFolder folder(home.path() / "records", c.bound * SizeUnit);
    const auto start = std::chrono::system_clock::now();
    for (std::size_t i = 0; i < c.saved.size(); ++i) {
        const auto& [serial, units] = c.saved[i];
        ASSERT_TRUE(folder.save(recordOfSize(serial, units * SizeUnit,
                                             start + std::chrono::seconds(i), std::to_string(i))));
    }
    std::vector<std::size_t> kept;
    for (const auto& file : folder.records()) {
        const std::optional<RecordSummary> summary = readRecordSummary(file);
        ASSERT_TRUE(summary);
        EXPECT_EQ(std::filesystem::file_size(file),
                  c.saved[std::stoul(summary->outcome)].second * SizeUnit);
        kept.insert(kept.begin(), std::stoul(summary->outcome));
    }
    EXPECT_EQ(kept, c.kept);
}

INSTANTIATE_TEST_SUITE_P(
    Rotation, OverTheBound,
    ::testing::Values(
        BoundCase{"AllStayUpToTheBound", {{4660, 1}, {4661, 1}, {4660, 1}}, 3, {0, 1, 2}},
        BoundCase{"AnOlderRecordOfADeviceGoesBeforeAnotherDevicesOnlyOne",
                  {{4661, 1}, {4660, 1}, {4662, 1}, {4660, 1}},
                  3,
                  {0, 2, 3}},
        BoundCase{"TheOldestOfTheOlderRecordsGoesFirst",
                  {{4662, 1}, {4660, 1}, {4661, 1}, {4661, 1}, {4660, 1}},
                  4,
                  {0, 2, 3, 4}},
        BoundCase{"EachDevicesNewestThenTheOldestOverall",
                  {{4660, 1}, {4661, 1}, {4660, 1}, {4662, 1}},
                  2,
                  {2, 3}},
        BoundCase{"UnreadSerialsAreEachADeviceOfTheirOwn",
                  {{NoSerial, 1}, {4660, 1}, {4660, 1}, {NoSerial, 1}},
                  3,
                  {0, 2, 3}},
        BoundCase{
            "SizesCountNotRecords", {{4660, 3}, {4661, 1}, {4662, 1}, {4663, 1}}, 3, {1, 2, 3}},
        BoundCase{"TheNewestStaysThoughAloneOverTheBound", {{4660, 1}, {4661, 5}}, 4, {1}}),
    [](const ::testing::TestParamInfo<BoundCase>& each) { return std::string(each.param.name); });

// The records of virtual devices go apart: 25 of them push out no record of a real device, and
// their folder keeps its own newest that its bound holds.
TEST(RecordFolder, VirtualRecordsPushNoRealOneOut) {
    TempDir home;
    const auto start = std::chrono::system_clock::now();
    const std::size_t size = recordText(recordOf(start, "10")).size();
    const RecordFolder real(home.path() / "records", RecordsInBound * size);
    const RecordFolder virtualDevices(virtualRecordsFolder(real.path()), RecordsInBound * size);
    EXPECT_EQ(virtualDevices.path(), real.path() / "virtual");
    EXPECT_TRUE(virtualRecordsFolder({}).empty());  // no folder for records, none for these

    ASSERT_TRUE(real.save(recordOf(start, "real")));
    for (int i = 10; i < 35; ++i) {  // outcomes of two digits: records of one size
        ASSERT_TRUE(
            virtualDevices.save(recordOf(start + std::chrono::seconds(i), std::to_string(i))));
    }
    const std::vector<std::filesystem::path> realOnes = real.records();
    ASSERT_EQ(realOnes.size(), 1u);
    EXPECT_EQ(readRecordSummary(realOnes.front())->outcome, "real");
    const std::vector<std::filesystem::path> virtualOnes = virtualDevices.records();
    ASSERT_EQ(virtualOnes.size(), static_cast<std::size_t>(RecordsInBound));
    EXPECT_EQ(readRecordSummary(virtualOnes.front())->outcome, "34");
    EXPECT_EQ(readRecordSummary(virtualOnes.back())->outcome, "15");
}

namespace {

// What may lie in a records folder beside the records.
enum class Kind {
    Record,         // a record of the program's
    Unreadable,     // a record the user may not read (mode 000)
    File,           // a file of another making
    Folder,         // with a file in it
    LinkElsewhere,  // a symbolic link to a file outside the folder
    DanglingLink,   // a symbolic link to nothing
    Pipe,           // a named pipe: opening it would wait for a writer
};

struct Entry {
    Kind kind;
    std::string name;
    bool hoursOld = false;  // last written two hours ago
};

std::filesystem::file_type typeOf(Kind kind) {
    switch (kind) {
        case Kind::Folder:
            return std::filesystem::file_type::directory;
        case Kind::LinkElsewhere:
        case Kind::DanglingLink:
            return std::filesystem::file_type::symlink;
        case Kind::Pipe:
            return std::filesystem::file_type::fifo;
        default:
            return std::filesystem::file_type::regular;
    }
}

void plant(const std::filesystem::path& folder, const Entry& entry,
           const std::filesystem::path& elsewhere) {
    const std::filesystem::path path = folder / entry.name;
    const std::string text = recordText(recordOf({}, entry.name));
    switch (entry.kind) {
        case Kind::Record:
        case Kind::Unreadable:
            TempDir::write(path, {text.begin(), text.end()});
            break;
        case Kind::File:
            TempDir::write(path, {'m', 'i', 'n', 'e'});
            break;
        case Kind::Folder:
            std::filesystem::create_directory(path);
            TempDir::write(path / "inside.txt", {'i', 'n'});
            break;
        case Kind::LinkElsewhere:
            std::filesystem::create_symlink(elsewhere, path);
            break;
        case Kind::DanglingLink:
            std::filesystem::create_symlink(folder / "nothing-here", path);
            break;
        case Kind::Pipe:
#ifndef _WIN32
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
#endif
            break;
    }
    if (entry.kind == Kind::Unreadable) {
        std::filesystem::permissions(path, std::filesystem::perms::none);
    }
    if (entry.hoursOld) {
        std::filesystem::last_write_time(
            path, std::filesystem::file_time_type::clock::now() - std::chrono::hours(2));
    }
}

struct FolderCase {
    const char* name;
    std::vector<Entry> entries;
    std::vector<std::string> listed;  // of the entries, those listed as records
    std::vector<std::string> gone;    // of the entries, those a save removes
};

void PrintTo(const FolderCase& c, std::ostream* out) {
    *out << c.name;
}

class FolderHolding : public ::testing::TestWithParam<FolderCase> {};

}  // namespace

// Whatever lies in the records folder beside the records, the listing holds every record and
// nothing else, and a save removes no more than its rotation and stale scratch files say. The
// folder holds RecordsInBound - 1 records of 2020, written half before the case's entries and half
// after them (so that some entries come before some records whether the folder lists in the order
// the entries were made, its reverse, or by a hash of their names), and its bound holds them and
// the one saved; the entries are of 2019, older: taken for records, they would be the ones
// rotated away.
TEST_P(FolderHolding, ListsRecordsAloneAndRemovesNoMoreThanItShould) {
    const FolderCase& c = GetParam();
    TempDir home;
    constexpr int Before = RecordsInBound - 1;
    const auto now = std::chrono::system_clock::now();
    const RecordFolder folder(home.path() / "records",
                              Before * recordText(recordOf({}, oldRecordName(0))).size() +
                                  recordText(recordOf(now, "new")).size());
    std::filesystem::create_directories(folder.path());
    const std::filesystem::path elsewhere = home.file("elsewhere.txt");
    TempDir::write(elsewhere, {'k', 'e', 'e', 'p'});

    std::vector<std::string> records;
    auto writeRecords = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            plant(folder.path(), {Kind::Record, oldRecordName(i)}, elsewhere);
            records.push_back(oldRecordName(i));
        }
    };
    writeRecords(0, Before / 2);
    for (const Entry& entry : c.entries) {
        plant(folder.path(), entry, elsewhere);
    }
    writeRecords(Before / 2, Before);

    records.insert(records.end(), c.listed.begin(), c.listed.end());
    std::sort(records.rbegin(), records.rend());
    EXPECT_EQ(namesOf(folder.records()), records);

    const std::optional<std::filesystem::path> saved = folder.save(recordOf(now, "new"));
    ASSERT_TRUE(saved);
    records.insert(records.begin(), saved->filename().string());
    std::erase_if(records, [&c](const std::string& name) {
        return std::find(c.gone.begin(), c.gone.end(), name) != c.gone.end();
    });
    EXPECT_EQ(namesOf(folder.records()), records);
    for (const Entry& entry : c.entries) {
        const bool gone = std::find(c.gone.begin(), c.gone.end(), entry.name) != c.gone.end();
        EXPECT_EQ(std::filesystem::symlink_status(folder.path() / entry.name).type(),
                  gone ? std::filesystem::file_type::not_found : typeOf(entry.kind))
            << entry.name;
    }
    EXPECT_EQ(TempDir::read(elsewhere), (std::vector<std::uint8_t>{'k', 'e', 'e', 'p'}));
}

namespace {

// Links, named pipes and files without rights are made on Linux alone: on Windows a link needs
// rights a user seldom has, and a file without rights is one that cannot be removed.
std::vector<FolderCase> folderCases() {
    std::vector<FolderCase> cases = {
        {"NothingElse", {}, {}, {}},
        {"ForeignFiles",
         {{Kind::File, "notes.txt"},
          {Kind::File, "2019-01-01_000000_000.txt.bak"},
          {Kind::File, "2019-01-01_000000_000_1.txt"},
          {Kind::File, "report.part", true}},
         {},
         {}},
        {"FoldersOneUnderARecordsName",
         {{Kind::Folder, "2019-01-01_000000_000.txt"}, {Kind::Folder, "virtual"}},
         {},
         {}},
        {"ScratchFilesStaleAndFresh",
         {{Kind::File, "2019-01-01_000000_000.txt.part", true},
          {Kind::File, "2019-01-01_000001_000.4242-3.part", true},
          {Kind::File, "2019-01-01_000002_000.4242-4.part"}},
         {},
         {"2019-01-01_000000_000.txt.part", "2019-01-01_000001_000.4242-3.part"}},
    };
#ifndef _WIN32
    // Many dangling links: also where the folder lists by a hash of the names, some come before
    // some records.
    std::vector<Entry> danglingLinks = {{Kind::DanglingLink, "2019-01-01_000000_000.txt"}};
    for (int i = 0; i < 20; ++i) {
        danglingLinks.push_back({Kind::DanglingLink, "dangling-" + std::to_string(i)});
    }
    const std::vector<FolderCase> linuxAlone = {
        {"UnreadableRecordIsOneAndRotatesAway",
         {{Kind::Unreadable, "2019-06-01_000000_000.txt"}},
         {"2019-06-01_000000_000.txt"},
         {"2019-06-01_000000_000.txt"}},
        {"DanglingLinks", danglingLinks, {}, {}},
        {"LinksUnderRecordsNamesToAFileElsewhere",
         {{Kind::LinkElsewhere, "2019-01-01_000000_000.txt"},
          {Kind::LinkElsewhere, "2019-01-01_000001_000_01.txt"}},
         {},
         {}},
        {"PipeUnderARecordsName", {{Kind::Pipe, "2019-01-01_000000_000.txt"}}, {}, {}},
        {"AllAtOnceWithARecord",
         {{Kind::DanglingLink, "2019-01-01_000000_000.txt"},
          {Kind::Record, "2019-01-01_000001_000.txt"},
          {Kind::LinkElsewhere, "2019-01-01_000002_000.txt"},
          {Kind::Folder, "2019-01-01_000003_000.txt"},
          {Kind::File, "2019-01-01_000004_000.txt.part", true},
          {Kind::File, "notes.txt"}},
         {"2019-01-01_000001_000.txt"},
         {"2019-01-01_000001_000.txt", "2019-01-01_000004_000.txt.part"}},
    };
    cases.insert(cases.end(), linuxAlone.begin(), linuxAlone.end());
#endif
    return cases;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Entries, FolderHolding, ::testing::ValuesIn(folderCases()),
                         [](const ::testing::TestParamInfo<FolderCase>& each) {
                             return std::string(each.param.name);
                         });

// Neither a new file nor a move ever replaces what has the name already, be it a file or a link
// to nothing; a free name is taken. Both ways of claiming a name are tried.
TEST(PrivateFiles, NoNameThatIsTakenIsReplaced) {
    enum class Act { Write, MoveByHardLink, MoveByPlaceholder };
    enum class AtName { Nothing, File, DanglingLink };
    const char* const actNames[] = {"write", "move by hard link", "move by placeholder"};
    const char* const atNameNames[] = {"nothing", "a file", "a dangling link"};
    std::vector<AtName> atNames = {AtName::Nothing, AtName::File};
#ifndef _WIN32
    atNames.push_back(AtName::DanglingLink);
#endif
    for (const Act act : {Act::Write, Act::MoveByHardLink, Act::MoveByPlaceholder}) {
        for (const AtName atName : atNames) {
            SCOPED_TRACE(testing::Message() << actNames[static_cast<int>(act)] << " onto "
                                            << atNameNames[static_cast<int>(atName)]);
            TempDir folder;
            const std::vector<std::uint8_t> theirBytes = {'t', 'h', 'e', 'i', 'r', 's'};
            const std::filesystem::path mine = folder.file("mine");
            const std::filesystem::path name = folder.file("name");
            if (atName == AtName::File) {
                TempDir::write(name, theirBytes);
            } else if (atName == AtName::DanglingLink) {
                std::filesystem::create_symlink(folder.file("nothing"), name);
            }
            const std::vector<std::uint8_t> myBytes = {'m', 'i', 'n', 'e'};
            NewName result = NewName::Failed;
            if (act == Act::Write) {
                result = writeNewFile(name, "mine");
            } else {
                TempDir::write(mine, myBytes);
                result = moveToFreeName(
                    mine, name,
                    act == Act::MoveByHardLink ? NameClaim::HardLink : NameClaim::Placeholder);
            }
            const bool free = atName == AtName::Nothing;
            EXPECT_EQ(result, free ? NewName::Made : NewName::Taken);
            EXPECT_EQ(std::filesystem::exists(mine), !free && act != Act::Write);
            if (atName == AtName::DanglingLink) {
                EXPECT_TRUE(std::filesystem::is_symlink(name));
                EXPECT_FALSE(std::filesystem::exists(folder.file("nothing")));
            } else {
                EXPECT_EQ(TempDir::read(name), free ? myBytes : theirBytes);
            }
        }
    }
}

#ifndef _WIN32
// The records are the user's alone, whatever the umask: the folder 0700 (with the parents the
// program makes), also when it was there with wider rights, and each record 0600. The records of
// virtual devices, in their sub-folder, the same.
TEST(RecordFolder, RecordsAreTheUsersAloneWhateverTheUmask) {
    struct Case {
        const char* name;
        mode_t umask;
        std::optional<mode_t> folderBefore;  // none: the program makes it
    };
    const Case cases[] = {
        {"made, umask 022", 022, std::nullopt},
        {"made, umask 000", 0, std::nullopt},
        {"made, umask 277 that takes the owner's writing", 0277, std::nullopt},
        {"there with 0755, umask 022", 022, 0755},
        {"there with 0777, umask 000", 0, 0777},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir home;
        const std::filesystem::path state = home.path() / "state";
        const RecordFolder folder(state / "zelmark-updater" / "records");
        const RecordFolder virtualDevices(virtualRecordsFolder(folder.path()));
        if (c.folderBefore) {
            std::filesystem::create_directories(virtualDevices.path());
            ::chmod(folder.path().c_str(), *c.folderBefore);
            ::chmod(virtualDevices.path().c_str(), *c.folderBefore);
        }
        const ScopedUmask umask(c.umask);
        const auto now = std::chrono::system_clock::now();
        const std::optional<std::filesystem::path> real = folder.save(recordOf(now, "real"));
        const std::optional<std::filesystem::path> simulated =
            virtualDevices.save(recordOf(now, "virtual"));
        ASSERT_TRUE(real && simulated);
        EXPECT_EQ(modeOf(folder.path()), 0700u);
        EXPECT_EQ(modeOf(virtualDevices.path()), 0700u);
        EXPECT_EQ(modeOf(*real), 0600u);
        EXPECT_EQ(modeOf(*simulated), 0600u);
        if (!c.folderBefore) {
            EXPECT_EQ(modeOf(state), 0700u);
            EXPECT_EQ(modeOf(state / "zelmark-updater"), 0700u);
        }
    }
}
#endif
