// The zelmark-flash program itself, in real time: bad inputs of every kind, a virtual Zelmark
// behind a pseudo-terminal as its serial port, Ctrl-C, and a narrow terminal.
// The zelmark-flash program itself, in real time: bad inputs of every kind, Ctrl-C, and the
// device it works on. On Linux a virtual Zelmark behind a pseudo-terminal is its serial port and
// a terminal of a chosen width shows its progress; on Windows (under wine) the stand-in USB library
// beside zelmark-flash.exe carries the virtual Zelmark, in both of its read modes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "flashprocess.h"
#include "flashtool.h"
#include "recordsleft.h"
#include "tempdir.h"
#include "textcatalogue.h"
#ifdef _WIN32
#include "exchangemoments.h"
#include "firmwareimage.h"
#include "zelmarkemulator.h"
#else
#include <pty.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include "ptyzelmark.h"
#endif

using namespace zelmark;
using flashprocess::Child;
using flashprocess::Launch;
using flashprocess::Outcome;

namespace {

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

Outcome runProgram(const Launch& launch) {
    return flashprocess::run(flashprocess::programPath(ZELMARK_FLASH_PROGRAM), launch);
}

Outcome runProgram(const std::vector<std::string>& args) {
    return runProgram(Launch{args});
}

#ifdef _WIN32
constexpr bool OnLinux = false;
#else
constexpr bool OnLinux = true;

// A serial port on which nothing answers: a pseudo-terminal whose other side nobody serves.
struct SilentPort {
    int master = -1;
    int slave = -1;
    std::string path;
    SilentPort() {
        if (::openpty(&master, &slave, nullptr, nullptr, nullptr) == 0) {
            path = ::ttyname(slave);
        }
    }
    ~SilentPort() {
        ::close(master);
        ::close(slave);
    }
};
#endif

}  // namespace

// Bad input, and ports, devices and trace files that cannot be used, as a user meets them: the
// exit code and the key words of each message, and what must not be said instead.
TEST(FlashProgram, BadInputs) {
    TempDir dir;
    const std::string file = dir.file("firmware.txt").string();
    std::ofstream(file) << "not a port\n";
    const std::string directory = dir.path().string();
#ifdef _WIN32
    const std::string silentPath = "/dev/pts/silent";  // a Linux case, not run here
#else
    SilentPort silent;
    ASSERT_FALSE(silent.path.empty());
    const std::string silentPath = silent.path;
#endif
    const std::string missingFolder = dir.file("missing").string();
    const std::string wrongModel = catalogueText(TxtWrongModel, LangEnglish);

    struct Case {
        const char* name;
        std::vector<std::string> args;
        int code;
        std::vector<std::string> inOut;
        std::vector<std::string> inErr;
        std::vector<std::string> absent;  // from both
    };
    const Case cases[] = {
        {"port that does not exist",
         {"--port", "/nonexistent", "info"},
         ExitNoDevice,
         {},
         {"/nonexistent does not exist.\n", "usually /dev/ttyUSB0"},
         {"No Zelmark found"}},
        {"port that does not exist, Danish",
         {"--lang", "da", "--port", "/nonexistent", "info"},
         ExitNoDevice,
         {},
         {"/nonexistent findes ikke.\n", "normalt /dev/ttyUSB0"},
         {}},
        {"port that does not exist, JSON",
         {"--port", "/nonexistent", "info", "--json"},
         ExitNoDevice,
         {"\"error\":\"port-missing\"", "\"exitCode\":3"},
         {"/nonexistent does not exist."},
         {}},
        {"/dev/null",
         {"--port", "/dev/null", "info"},
         ExitNoDevice,
         {},
         {"/dev/null is not a serial port.\n", "usually /dev/ttyUSB0"},
         {"stopped answering"}},
        {"regular file",
         {"--port", file, "info"},
         ExitNoDevice,
         {},
         {file + " is not a serial port.\n", "usually /dev/ttyUSB0"},
         {}},
        {"directory",
         {"--port", directory, "update", "--yes"},
         ExitNoDevice,
         {},
         {directory + " is not a serial port.\n"},
         {}},
        {"a port on which nothing answers",
         {"--port", silentPath, "info"},
         ExitNoDevice,
         {},
         {"Waiting for the device to answer (up to 5 s)...\n",
          "The device did not answer (" + silentPath + ").\n", "Turn the Zelmark on",
          "another USB cable"},
         {"Read beyond end of file"}},
        {"update without --yes and without a terminal",
         {"--port", "/nonexistent", "update"},
         ExitUsage,
         {},
         {"update needs --yes when standard input is not a terminal\nsee zelmark-flash --help\n"},
         {"does not exist"}},
        {"unknown command",
         {"bogus"},
         ExitUsage,
         {},
         {"zelmark-flash: unknown command 'bogus'\nsee zelmark-flash --help\n"},
         {"Usage:", "Exit codes"}},
        {"usage error in Danish",
         {"--lang", "da", "info", "image"},
         ExitUsage,
         {},
         {"zelmark-flash: én kommando ad gangen\nse zelmark-flash --help\n"},
         {"Brug:"}},
        {"usage error as JSON",
         {"--json", "--lang", "fr", "info"},
         ExitUsage,
         {"\"error\":\"usage\"", "\"exitCode\":2"},
         {"--lang takes da or en"},
         {}},
        {"version",
         {"--version"},
         ExitSuccess,
         {"zelmark-flash " ZELMARK_VERSION " (firmware image 1.05)\n"},
         {},
         {}},
        {"refused device",
         {"--simulate=other-model", "update", "--yes"},
         ExitRefused,
         {},
         {"Refused: model 3099, the image is for model 3098.\nNothing was sent.\n"},
         {wrongModel}},
        {"trace on a full disk",
         {"--simulate", "--trace", "/dev/full", "info"},
         ExitTraceFailed,
         {"fits the image"},
         {"The trace could not be written to /dev/full: the disk is full; it is incomplete.\n"},
         {}},
        {"trace into a directory",
         {"--simulate", "--trace", directory, "info"},
         ExitUsage,
         {},
         {"The trace cannot be written to " + directory + ": it is a directory.\n"},
         {"fits the image"}},
        {"trace in /proc",
         {"--simulate", "--trace", "/proc/zelmark.trace", "info", "--json"},
         ExitUsage,
         {"\"error\":\"trace\""},
         {"The trace cannot be written to /proc/zelmark.trace: no such file or directory.\n"},
         {}},
        {"trace in a folder that does not exist",
         {"--simulate", "--trace", missingFolder + "/zelmark.trace", "info"},
         ExitUsage,
         {},
         {"The trace cannot be written to " + missingFolder +
          "/zelmark.trace: no such file or directory.\n"},
         {}},
        {"update as JSON",
         {"--simulate", "update", "--yes", "--json"},
         ExitSuccess,
         {"\"frames\":92", "\"outcome\":\"completed\"", "\"resends\":0"},
         {},
         {}},
    };
    for (const Case& c : cases) {
        // Serial ports and the files of /dev and /proc are Linux's.
        const bool linuxPaths = std::any_of(c.args.begin(), c.args.end(), [](const auto& arg) {
            return arg == "--port" || arg.rfind("/dev/", 0) == 0 || arg.rfind("/proc/", 0) == 0;
        });
        if (linuxPaths && !OnLinux) {
            continue;
        }
        const Outcome run = runProgram(c.args);
        ASSERT_TRUE(run.ended) << c.name;
        EXPECT_EQ(run.code, c.code) << c.name << "\n" << run.out << run.err;
        for (const std::string& part : c.inOut) {
            EXPECT_TRUE(contains(run.out, part)) << c.name << ": no \"" << part << "\" in\n"
                                                 << run.out;
        }
        for (const std::string& part : c.inErr) {
            EXPECT_TRUE(contains(run.err, part)) << c.name << ": no \"" << part << "\" in\n"
                                                 << run.err;
        }
        for (const std::string& part : c.absent) {
            EXPECT_FALSE(contains(run.out + run.err, part)) << c.name << ": \"" << part << "\"";
        }
        // With --json, standard output is one JSON object carrying the exit code.
        if (std::find(c.args.begin(), c.args.end(), "--json") != c.args.end()) {
            const nlohmann::json report = nlohmann::json::parse(run.out, nullptr, false);
            EXPECT_TRUE(report.is_object()) << c.name << "\n" << run.out;
            EXPECT_EQ(report.value("exitCode", -1), run.code) << c.name;
        }
    }
}

#ifndef _WIN32

namespace {

struct PtyRun : ::testing::Test {
    PtyZelmark pty;
    void SetUp() override { pty.device().timing.programmingUs = 5000; }
    void start() { ASSERT_TRUE(pty.start()); }
};

}  // namespace

TEST_F(PtyRun, InfoAndUpdateThroughThePort) {
    start();
    const Outcome info = runProgram({"--port", pty.portPath(), "info"});
    EXPECT_EQ(info.code, ExitSuccess) << info.err;
    EXPECT_TRUE(contains(info.out, "Device:            " + pty.portPath() + "\n"));
    EXPECT_TRUE(contains(info.out, "fits the image"));

    const Outcome update = runProgram({"--port", pty.portPath(), "update", "--yes"});
    EXPECT_EQ(update.code, ExitSuccess) << update.err;
    EXPECT_TRUE(contains(update.out, "block 90 of 91"));
    pty.stop();
    EXPECT_TRUE(pty.stats().flashMatchesImage);
}

TEST_F(PtyRun, RefusedDeviceAndPulledCable) {
    pty.device().identity.model = 3099;
    start();
    const Outcome refused = runProgram({"--port", pty.portPath(), "update", "--yes"});
    EXPECT_EQ(refused.code, ExitRefused);
    EXPECT_TRUE(contains(refused.err, "model 3099, the image is for model 3098"));

    pty.device().identity.model = 3098;
    pty.device().faults.unplugAtFrame = 10;
    const Outcome pulled = runProgram({"--port", pty.portPath(), "update", "--yes"});
    EXPECT_EQ(pulled.code, ExitTransferFailed);
    EXPECT_TRUE(contains(pulled.err, "at block 10 of 91 (flash 0x5200): the device went away"))
        << pulled.err;
}

// A bench of two ports on a terminal 50 columns wide: one line per device, redrawn in place by
// moving the cursor up over them, none of them as wide as the terminal; the summary after them.
TEST(FlashProgram, BenchOnATerminalRedrawsItsLinesInPlace) {
    PtyZelmark first;
    PtyZelmark second;
    second.device().identity.serial = 4661;
    for (PtyZelmark* pty : {&first, &second}) {
        pty->device().timing.programmingUs = 5000;
        ASSERT_TRUE(pty->start());
    }
    Launch launch{{"--port", first.portPath(), "--port", second.portPath(), "update", "--yes"}};
    launch.terminal = true;
    launch.columns = 50;
    launch.environment["TERM"] = "xterm";
    const Outcome run = runProgram(launch);
    EXPECT_EQ(run.code, ExitSuccess) << run.out << run.err;
    EXPECT_TRUE(contains(run.out, "\x1b[2A")) << run.out;
    EXPECT_TRUE(contains(run.out, "2 of 2 updated.")) << run.out;
    std::size_t drawn = 0;
    std::stringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        for (const std::string escape : {"\x1b[2A", "\x1b[K", "\r"}) {
            for (std::size_t at = line.find(escape); at != std::string::npos;
                 at = line.find(escape)) {
                line.erase(at, escape.size());
            }
        }
        if (line.rfind("#0 ", 0) == 0 || line.rfind("#1 ", 0) == 0) {
            ++drawn;
            EXPECT_LT(line.size(), 50u) << line;
        }
    }
    EXPECT_GE(drawn, 4u);  // both lines drawn at least twice: at the start and at the end
    first.stop();
    second.stop();
    EXPECT_TRUE(first.stats().flashMatchesImage);
    EXPECT_TRUE(second.stats().flashMatchesImage);
}

TEST_F(PtyRun, CtrlCStopsAtAFrameBoundary) {
    start();
    Launch launch{{"--port", pty.portPath(), "update", "--yes"}};
    launch.onOutput = [](const std::string& out, const std::string&, const Child& child) {
        if (!contains(out, "block 20 of 91"))
            return false;
        child.pressCtrlC();
        return true;
    };
    const Outcome run = runProgram(launch);
    EXPECT_EQ(run.code, ExitInterrupted) << run.err;
    EXPECT_TRUE(contains(run.err, "Interrupted after block")) << run.err;
    EXPECT_TRUE(contains(run.err, "the device is closed")) << run.err;
    pty.stop();
    EXPECT_FALSE(pty.stats().flashMatchesImage);
}

// Ctrl-C typed at the confirmation ends the program without Enter, and the device got nothing
// but the information command.
TEST_F(PtyRun, CtrlCAtThePromptSendsNothing) {
    start();
    Launch launch{{"--port", pty.portPath(), "update"}};
    launch.terminal = true;
    launch.onOutput = [](const std::string& out, const std::string&, const Child& child) {
        if (!contains(out, "[y/N] "))
            return false;
        child.pressCtrlC();
        return true;
    };
    const Outcome run = runProgram(launch);
    ASSERT_TRUE(run.ended) << "still waiting for Enter after Ctrl-C\n" << run.out;
    EXPECT_EQ(run.code, ExitInterrupted) << run.out << run.err;
    EXPECT_TRUE(contains(run.err, "Interrupted. Nothing was sent.\n")) << run.err;
    pty.stop();
    EXPECT_EQ(pty.stats().device.commandsReceived, 1u);
    EXPECT_EQ(pty.stats().device.framesReceived, 0u);
}

TEST(FlashProgram, CtrlCDuringTheQuerySendsNothing) {
    SilentPort silent;
    ASSERT_FALSE(silent.path.empty());
    Launch launch{{"--port", silent.path, "update", "--yes"}};
    launch.onOutput = [](const std::string&, const std::string& err, const Child& child) {
        if (!contains(err, "Waiting for the device"))
            return false;
        child.pressCtrlC();
        return true;
    };
    const Outcome run = runProgram(launch);
    EXPECT_EQ(run.code, ExitInterrupted) << run.err;
    EXPECT_TRUE(contains(run.err, "Interrupted. Nothing was sent.\n")) << run.err;
    EXPECT_FALSE(contains(run.err, "after")) << run.err;
}

// In a 50-column terminal the progress line is redrawn in place and never reaches the last
// column, so it never wraps into a pile of lines.
TEST_F(PtyRun, ProgressFitsANarrowTerminal) {
    start();
    Launch launch{{"--port", pty.portPath(), "update", "--yes"}};
    launch.terminal = true;
    launch.columns = 50;
    const Outcome run = runProgram(launch);
    EXPECT_EQ(run.code, ExitSuccess) << run.err;
    std::size_t drawn = 0;
    std::stringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        std::stringstream redraws(line);
        for (std::string shown; std::getline(redraws, shown, '\r');) {
            if (contains(shown, "block ")) {
                ++drawn;
                EXPECT_LT(shown.size(), 50u) << shown;
            }
        }
    }
    EXPECT_EQ(drawn, 92u);
    EXPECT_TRUE(contains(run.out, "block 91 of 91, vectors")) << run.out;
}

namespace {

// The update records a run left in the state folder it was given, each as its text.
std::vector<std::string> recordsLeftIn(const std::filesystem::path& state) {
    return recordsleft::recordsIn(state / "zelmark-updater" / "records");
}

using recordsleft::recordOf;

// Two Zelmarks on a bench of pseudo-terminals, the second slower than the first.
struct TwoPorts {
    PtyZelmark quick;
    PtyZelmark slow;
    TempDir state;
    explicit TwoPorts(std::uint32_t slowProgrammingUs) {
        quick.device().timing.programmingUs = 5000;
        slow.device().identity.serial = 4661;
        slow.device().timing.programmingUs = slowProgrammingUs;
    }
    bool start() { return quick.start() && slow.start(); }
    Launch launch() const {
        Launch launch{{"--port", quick.portPath(), "--port", slow.portPath(), "update", "--yes"}};
        launch.environment["XDG_STATE_HOME"] = state.path().string();
        return launch;
    }
    std::string line(const PtyZelmark& pty, const std::string& shown) const {
        const bool first = &pty == &quick;
        return std::string(first ? "#0 " : "#1 ") + pty.portPath() +
               (first ? "  4660  " : "  4661  ") + shown;
    }
};

}  // namespace

// Each device's record is written the moment its road ends: a bench killed while one device is
// still being updated keeps the record of the one that finished.
TEST(FlashProgram, KilledBenchKeepsTheRecordsOfFinishedDevices) {
    TwoPorts bench(300000);  // 0.3 s a block: far from done when the quick one is
    ASSERT_TRUE(bench.start());
    Launch launch = bench.launch();
    const std::string finished = bench.line(bench.quick, "updated");
    launch.onOutput = [&](const std::string& out, const std::string&, const Child& child) {
        if (!contains(out, finished)) {
            return false;
        }
        child.signal(SIGKILL);
        return true;
    };
    const Outcome run = runProgram(launch);
    EXPECT_EQ(run.code, 128 + SIGKILL) << run.out << run.err;
    const std::string record = recordOf(recordsLeftIn(bench.state.path()), "4660");
    EXPECT_TRUE(contains(record, "Outcome: completed: every frame acknowledged")) << record;
}

// A closed terminal (SIGHUP) and a request to end (SIGTERM) stop every transfer at its next frame
// boundary, and every device leaves its record.
TEST(FlashProgram, ClosedTerminalOrEndStopsEveryTransferWithItsRecord) {
    for (const int signal : {SIGHUP, SIGTERM}) {
        SCOPED_TRACE(strsignal(signal));
        TwoPorts bench(60000);
        ASSERT_TRUE(bench.start());
        Launch launch = bench.launch();
        const std::string first = bench.line(bench.quick, "block 10 of 91");
        const std::string second = bench.line(bench.slow, "block 10 of 91");
        launch.onOutput = [&](const std::string& out, const std::string&, const Child& child) {
            if (!contains(out, first) || !contains(out, second)) {
                return false;
            }
            child.signal(signal);
            return true;
        };
        const Outcome run = runProgram(launch);
        EXPECT_EQ(run.code, ExitInterrupted) << run.out << run.err;
        const std::vector<std::string> records = recordsLeftIn(bench.state.path());
        for (const char* serial : {"4660", "4661"}) {
            EXPECT_TRUE(contains(recordOf(records, serial), "Outcome: stopped after block"))
                << serial << "\n"
                << recordOf(records, serial);
        }
    }
}

// A second Ctrl-C ends the program at once, even while a device's frame waits for its answer,
// after writing every record: the running exchange's says that it was ended and the block it had
// reached.
TEST(FlashProgram, SecondCtrlCEndsAtOnceAfterWritingEveryRecord) {
    TwoPorts bench(5000);
    bench.slow.device().faults.silentFromFrame = 5;  // its fifth frame waits for an answer
    ASSERT_TRUE(bench.start());
    Launch launch = bench.launch();
    // The first Ctrl-C once the slow one waits in its fifth frame; the second once the first has
    // stopped the quick one (two signals sent at once may arrive as one).
    const std::string stopped = bench.line(bench.quick, "interrupted");
    int pressed = 0;
    launch.onOutput = [&](const std::string& out, const std::string&, const Child& child) {
        if (pressed == 0 && bench.slow.stats().device.framesReceived >= 5) {
            child.pressCtrlC();
            ++pressed;
        } else if (pressed == 1 && contains(out, stopped)) {
            child.pressCtrlC();
            ++pressed;
        }
        return pressed == 2;
    };
    const Outcome run = runProgram(launch);
    EXPECT_EQ(run.code, ExitInterrupted) << run.out << run.err;
    const std::string record = recordOf(recordsLeftIn(bench.state.path()), "4661");
    EXPECT_TRUE(contains(record,
                         "the program was ended at once by a second Ctrl-C, after block 4 "
                         "of 91 (flash 0x4600) was acknowledged"))
        << record;
}

#endif  // Linux

#ifdef _WIN32

namespace {

// zelmark-flash.exe on the stand-in USB library beside it, whose virtual Zelmark answers in real
// time; each run in both of the library's read modes: a read that comes back with what has
// arrived, and one that waits for all it asked for.
struct StandInRun : ::testing::TestWithParam<const char*> {
    TempDir dir;
    std::string flashFile = dir.file("flash.bin").string();

    Launch launch(std::vector<std::string> args, const std::string& settings = {}) const {
        Launch l{std::move(args)};
        l.environment["ZELMARK_STANDIN"] = std::string("read=") + GetParam() +
                                           ";programmingUs=5000;flash=" + flashFile + ";" +
                                           settings;
        return l;
    }
    bool flashHoldsTheImage() const {
        return flashHoldsImage(TempDir::read(flashFile), embeddedImage());
    }
};

}  // namespace

TEST_P(StandInRun, InfoAndUpdateThroughTheLibrary) {
    const Outcome info = runProgram(launch({"info"}));
    EXPECT_EQ(info.code, ExitSuccess) << info.err;
    EXPECT_TRUE(contains(info.out, "Device:            SiUSBXp.dll device 0\n")) << info.out;
    EXPECT_TRUE(contains(info.out, "fits the image")) << info.out;

    const Outcome update = runProgram(launch({"update", "--yes"}));
    EXPECT_EQ(update.code, ExitSuccess) << update.err;
    EXPECT_TRUE(contains(update.out, "block 90 of 91")) << update.out;
    EXPECT_TRUE(contains(update.out, "Done: 47138 bytes")) << update.out;
    EXPECT_TRUE(flashHoldsTheImage());
}

TEST_P(StandInRun, RefusedDeviceAndPulledCable) {
    const Outcome refused = runProgram(launch({"update", "--yes"}, "preset=other-model"));
    EXPECT_EQ(refused.code, ExitRefused);
    EXPECT_TRUE(contains(refused.err, "model 3099, the image is for model 3098")) << refused.err;

    const Outcome pulled = runProgram(launch({"update", "--yes", "--json"}, "unplugAt=10"));
    EXPECT_EQ(pulled.code, ExitTransferFailed);
    EXPECT_TRUE(contains(pulled.err, "at block 10 of 91 (flash 0x5200): the device went away"))
        << pulled.err;
    EXPECT_TRUE(contains(pulled.out, "\"reason\":\"device-gone\"")) << pulled.out;
}

// Danish letters reach a pipe as UTF-8, as on Linux.
TEST_P(StandInRun, DanishInUtf8) {
    const Outcome run = runProgram(launch({"--lang", "da", "info"}, "preset=corrupt"));
    EXPECT_EQ(run.code, ExitSuccess) << run.err;
    EXPECT_TRUE(contains(run.out, "Nuværende version:   Corrupt\n")) << run.out;
}

INSTANTIATE_TEST_SUITE_P(ReadModes, StandInRun, ::testing::Values("early", "strict"));

// A service bench of three Zelmarks behind the library, the last of another model: list names
// each one, the tool will not guess among them and says how to choose, --device N opens that one,
// and update --all updates the two that fit side by side, each over its own handle.
TEST_P(StandInRun, BenchOfThreeZelmarks) {
    const std::string bench = "devices=3;@2:preset=other-model";
    struct Case {
        std::vector<std::string> args;
        int code;
        std::vector<std::string> inOut;
        std::vector<std::string> inErr;
    };
    const Case cases[] = {
        {{"list"},
         ExitSuccess,
         {"0  SiUSBXp.dll device 0  Serial number: 0001\n"
          "1  SiUSBXp.dll device 1  Serial number: 0002\n"
          "2  SiUSBXp.dll device 2  Serial number: 0003\n"},
         {}},
        {{"info"},
         ExitNoDevice,
         {},
         {"More than one Zelmark is attached and none was chosen; none was opened.\nChoose one "
          "with --device N (zelmark-flash list names them), or update them all at once with "
          "--all.\n"}},
        {{"--device", "1", "info"},
         ExitSuccess,
         {"Device:            SiUSBXp.dll device 1\n", "Serial number:     4661\n"},
         {}},
        {{"--device", "3", "info", "--json"}, ExitNoDevice, {"\"error\":\"no-device\""}, {}},
        {{"update", "--all", "--yes"},
         ExitSomeUpdated,
         {"0  4660    1.04    1.05   ", "1  4661    1.04    1.05   ",
          "s  refused: model 3099, the image is for model 3098", "2 of 3 updated."},
         {}},
    };
    for (const Case& c : cases) {
        const Outcome run = runProgram(launch(c.args, bench));
        EXPECT_EQ(run.code, c.code) << c.args.back() << "\n" << run.out << run.err;
        for (const std::string& part : c.inOut) {
            EXPECT_TRUE(contains(run.out, part)) << "no \"" << part << "\" in\n" << run.out;
        }
        for (const std::string& part : c.inErr) {
            EXPECT_TRUE(contains(run.err, part)) << "no \"" << part << "\" in\n" << run.err;
        }
    }
    for (const char* updated : {"flash-0.bin", "flash-1.bin"}) {
        EXPECT_TRUE(flashHoldsImage(TempDir::read(dir.file(updated)), embeddedImage())) << updated;
    }
    EXPECT_FALSE(flashHoldsImage(TempDir::read(dir.file("flash-2.bin")), embeddedImage()));
}

namespace {

std::string textOf(const std::filesystem::path& file) {
    const std::vector<std::uint8_t> bytes = TempDir::read(file);
    return std::string(bytes.begin(), bytes.end());
}

class ExchangedDevice
    : public ::testing::TestWithParam<std::tuple<exchange::Moment, exchange::Other>> {};

}  // namespace

// The Zelmark checked is exchanged for another (B) at each moment of the road from its check to
// its first block frame (exchangemoments.h), on the stand-in library: B never gets the update
// command nor a block frame, A gets no image, and the tool says what happened. On one device it
// names the device that answered in A's place, or says A went away during its check. On a bench
// of two, device 0 is exchanged for a B whose USB bridge carries A's serial number (bridges may
// leave the factory with the same one), so that A's station, which follows its device by that
// number, finds B and must tell it from A by its identity; device 1 (C) beside it is updated all
// the same. A device gone during its check stops the bench before anything is sent.
TEST_P(ExchangedDevice, GetsNothingItWasNotCheckedFor) {
    const auto& [moment, other] = GetParam();
    if (moment.oneDevice) {
        SCOPED_TRACE("update on one device");
        TempDir dir;
        Launch l{{"update", "--yes"}};
        l.environment["ZELMARK_STANDIN"] =
            "programmingUs=5000;flash=" + dir.file("flash.bin").string() +
            ";log=" + dir.file("wire.log").string() + ";" + exchange::settings(moment, other);
        const Outcome run = runProgram(l);
        const std::string a = textOf(dir.file("wire.log"));
        const std::string b = textOf(dir.file("wire-new.log"));
        EXPECT_TRUE(contains(a, "exchanged just before")) << a;
        EXPECT_FALSE(exchange::gotUpdateOrBlock(b)) << b;
        EXPECT_FALSE(flashHoldsImage(TempDir::read(dir.file("flash.bin")), embeddedImage()));
        EXPECT_FALSE(flashHoldsImage(TempDir::read(dir.file("flash-new.bin")), embeddedImage()));
        if (moment.duringCheck) {
            EXPECT_EQ(run.code, ExitNoDevice) << run.out << run.err;
            EXPECT_TRUE(contains(run.err, "the device went away")) << run.err;
        } else {
            EXPECT_EQ(run.code, ExitNotSent) << run.out << run.err;
            EXPECT_TRUE(contains(run.err,
                                 "Nothing was sent: another Zelmark (serial 4661) answered in "
                                 "place of the one checked (serial 4660)."))
                << run.err;
        }
    }
    if (moment.bench) {
        SCOPED_TRACE("update --all on a bench of two");
        TempDir dir;
        Launch l{{"update", "--all", "--yes"}};
        l.environment["ZELMARK_STANDIN"] =
            "devices=2;programmingUs=5000;flash=" + dir.file("flash.bin").string() +
            ";log=" + dir.file("wire.log").string() + ";" +
            exchange::settings(moment, other, "@0:", ",usbSerial=0001");
        const Outcome run = runProgram(l);
        const std::string a = textOf(dir.file("wire-0.log"));
        const std::string b = textOf(dir.file("wire-0-new.log"));
        EXPECT_TRUE(contains(a, "exchanged just before")) << a;
        EXPECT_FALSE(exchange::gotUpdateOrBlock(b)) << b;
        EXPECT_FALSE(flashHoldsImage(TempDir::read(dir.file("flash-0.bin")), embeddedImage()));
        EXPECT_FALSE(flashHoldsImage(TempDir::read(dir.file("flash-0-new.bin")), embeddedImage()));
        const bool cUpdated =
            flashHoldsImage(TempDir::read(dir.file("flash-1.bin")), embeddedImage());
        if (moment.duringCheck) {
            EXPECT_EQ(run.code, ExitBenchStopped) << run.out << run.err;
            EXPECT_TRUE(contains(run.err,
                                 "Device 0 (SiUSBXp.dll device 0) cannot be read: went "
                                 "away.\nThe bench is stopped; nothing was sent."))
                << run.err;
            EXPECT_FALSE(cUpdated);
            EXPECT_FALSE(exchange::gotUpdateOrBlock(textOf(dir.file("wire-1.log"))));
        } else {
            EXPECT_EQ(run.code, ExitSomeUpdated) << run.out << run.err;
            EXPECT_TRUE(cUpdated);
            EXPECT_TRUE(contains(run.out,
                                 "#0 SiUSBXp.dll device 0  4660  not sent: another device "
                                 "(serial 4662) answered in its place"))
                << run.out;
            EXPECT_TRUE(contains(run.out, "1 of 2 updated.")) << run.out;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Moments, ExchangedDevice,
    ::testing::Combine(::testing::ValuesIn(exchange::momentsOf(&exchange::Moment::oneDevice,
                                                               &exchange::Moment::bench)),
                       ::testing::ValuesIn(exchange::Others)),
    [](const auto& test) {
        return std::string(std::get<0>(test.param).name) + "_" + std::get<1>(test.param).name;
    });

TEST(FlashProgram, PortIsForLinux) {
    const Outcome run = runProgram({"--port", "COM3", "info"});
    EXPECT_EQ(run.code, ExitUsage);
    EXPECT_TRUE(contains(run.err, "zelmark-flash: --port is for Linux;")) << run.err;
}

// Without a usable SiUSBXp.dll beside it the tool says what the window says: what is missing or
// wrong, and what to install.
TEST(FlashProgram, LibraryMissingUnusableOrIncomplete) {
    const std::filesystem::path built =
        std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(
            flashprocess::programPath(ZELMARK_FLASH_PROGRAM).c_str())));
    struct Case {
        const char* name;
        const char* besideIt;  // what is put beside the program as SiUSBXp.dll
        TextId text;
    };
    const Case cases[] = {
        {"missing", nullptr, TxtLibraryMissing},
        {"not a library", "", TxtLibraryUnusable},
        {"lacks a call", "SiUSBXpNoRxQueue.dll", TxtLibraryCallMissing},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::filesystem::path alone = dir.file("zelmark-flash.exe");
        std::filesystem::copy_file(built, alone);
        if (c.besideIt && *c.besideIt) {
            std::filesystem::copy_file(built.parent_path() / c.besideIt, dir.file("SiUSBXp.dll"));
        } else if (c.besideIt) {
            std::ofstream(dir.file("SiUSBXp.dll")) << "not a library\n";
        }
        for (const char* command : {"info", "list"}) {
            const Outcome run = flashprocess::run(alone.string(), Launch{{command, "--json"}});
            EXPECT_EQ(run.code, ExitNoDevice) << c.name << " " << command;
            EXPECT_TRUE(contains(run.err, catalogueText(c.text, LangEnglish))) << c.name << "\n"
                                                                               << run.err;
            EXPECT_TRUE(contains(run.out, "\"error\":\"no-library\"")) << run.out;
        }
    }
}

#endif  // Windows
