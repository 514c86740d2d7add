// The update record the window keeps: one file per information query and per transfer, with the
// outcome, the text the user saw and every frame on the wire; the newest 20 kept; and a folder
// that cannot be written changes nothing else.
#include <fstream>
#include <regex>
#include <sstream>

#include "corefixture.h"
#include "privatefiles.h"
#include "recordfolder.h"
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

    explicit World(const std::function<void(ZelmarkEmulator&)>& arrange) {
        arrange(device.device());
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
    std::function<void(ZelmarkEmulator&)> arrange;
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
                   [](ZelmarkEmulator&) {},
                   {"Exchange: information query", "Serial number: 4660", "Verdict: fits the image",
                    "Outcome: fits the image", text(TxtReadyWarning), "-> 8 bytes, command 9",
                    "<- 22 bytes, reply"},
                   {"Exchange: update", "Serial number: 4660", "Verdict: fits the image",
                    "Outcome: completed: every frame acknowledged, 47138 bytes, 0 resends",
                    text(TxtRemoveCable), "-> 8 bytes, command 23", "block 91 at 0xF400",
                    "vector block at 0xFFE0", "<- 1 byte, ACK: 06"}},
        RecordCase{"RefusedDevice",
                   [](ZelmarkEmulator& d) { d.identity = *presetIdentity("other-model"); },
                   {"Exchange: information query", "Model: 3099", "Verdict: refused: other model",
                    "Outcome: refused: other model", text(TxtWrongModel), "-> 8 bytes, command 9"},
                   {}},
        RecordCase{"CablePulledAtBlock17",
                   [](ZelmarkEmulator& d) { d.faults.unplugAtFrame = 17; },
                   {"Outcome: fits the image"},
                   {"Exchange: update", "Serial number: 4660",
                    "Outcome: failed at block 17 (flash 0x6000): the device went away",
                    text(TxtTransferFailed), "block 16 at 0x5E00", "block 17 at 0x6000"}},
        RecordCase{"SilentFromBlock40",
                   [](ZelmarkEmulator& d) { d.faults.silentFromFrame = 40; },
                   {"Outcome: fits the image"},
                   {"Outcome: failed at block 40 (flash 0x8E00): no ACK after 10 attempts, no "
                    "reply",
                    text(TxtTransferFailed), "time-out: no reply"}}),
    [](const ::testing::TestParamInfo<RecordCase>& each) { return std::string(each.param.name); });

TEST(RecordFolder, KeepsTheNewestTwenty) {
    TempDir home;
    const RecordFolder folder(home.path() / "records");
    std::filesystem::create_directories(folder.path());
    TempDir::write(folder.path() / "notes.txt", {'k', 'e', 'e', 'p'});  // not a record
    const auto start = std::chrono::system_clock::now();
    UpdateRecord record;
    // 25 records, the last three of them in one millisecond.
    for (int i = 0; i < 25; ++i) {
        record.time = start + std::chrono::seconds(std::min(i, 22));
        record.outcome = "number " + std::to_string(i);
        ASSERT_TRUE(folder.save(record)) << i;
    }
    const std::vector<std::filesystem::path> kept = folder.records();
    ASSERT_EQ(kept.size(), RecordsKept);
    for (std::size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(readRecordSummary(kept[i])->outcome, "number " + std::to_string(24 - i));
    }
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "notes.txt"));
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& each : std::filesystem::directory_iterator(folder.path())) {
        ++files;
    }
    EXPECT_EQ(files, RecordsKept + 1);  // no part-written file left behind
}

// A records folder that cannot be made: the road runs as without any record, to the same model,
// the same flash, and the same time on the clock.
TEST(RecordedWindow, UnwritableFolderChangesNothingElse) {
    TempDir home;
    auto road = [](const std::optional<std::filesystem::path>& records) {
        World world([](ZelmarkEmulator& d) { d.faults.nak.atFrames = {5}; });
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
