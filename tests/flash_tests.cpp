// zelmark-flash in process on the virtual clock: its commands, output, JSON reports and exit
// codes; and its progress line. The program itself is run in flash_program_tests.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "benchdisplay.h"
#include "flashtool.h"
#include "progressline.h"
#include "recordfolder.h"
#include "tempdir.h"
#include "textcatalogue.h"
#include "virtualzelmark.h"
#include "zelmarkpresets.h"

using namespace zelmark;

namespace {

struct Outcome {
    int code = -1;
    std::string out;
    std::string err;
};

// Runs the tool in process against a virtual Zelmark on the virtual clock.
struct InProcess {
    VirtualClock clock;
    std::shared_ptr<VirtualZelmark> device;
    std::function<void(VirtualZelmark&)> setup = [](VirtualZelmark&) {};
    std::string input;
    bool inIsTerminal = false;
    unsigned interruptAtFrame = 0;
    std::optional<std::uint64_t> interruptAtMs;  // Ctrl-C from this time on the clock
    bool ctrlCAtPrompt = false;                  // Ctrl-C instead of an answer
    bool ctrlCPressed = false;
    std::uint8_t language = LangEnglish;  // the user's, without --lang
    std::filesystem::path recordsFolder;  // none: no records
    bool builtInSimulation = false;       // --simulate makes its own virtual devices

    // Standard input on which the user presses Ctrl-C instead of answering: the read ends
    // without a line, as a read interrupted by the signal does.
    struct CtrlCAtRead final : std::streambuf {
        bool* pressed;
        explicit CtrlCAtRead(bool* p) : pressed(p) {}
        int_type underflow() override {
            *pressed = true;
            return traits_type::eof();
        }
    };

    Outcome run(const std::vector<std::string>& args) {
        std::ostringstream out;
        std::ostringstream err;
        std::istringstream answer(input);
        CtrlCAtRead ctrlC(&ctrlCPressed);
        std::istream ctrlCInput(&ctrlC);
        std::istream& in = ctrlCAtPrompt ? ctrlCInput : answer;
        // The device found, or the one --simulate makes: a virtual Zelmark on the virtual clock.
        auto openDevice = [this](const FlashOptions& options) {
            device = std::make_shared<VirtualZelmark>(clock);
            if (options.source == FlashOptions::Source::Simulate) {
                device->device().identity = *presetIdentity(options.preset);
            }
            setup(*device);
            const bool port = options.source == FlashOptions::Source::Port;
            return AttachedDevice{device, std::nullopt, &clock, {}, port ? options.port : "virtual",
                                  {},     {},           {}};
        };
        FlashEnvironment env{
            .out = out,
            .err = err,
            .in = in,
            .inIsTerminal = inIsTerminal,
            .openDevice = openDevice,
            .simulateInVirtualTime = true,
            .simulateDevice = builtInSimulation
                                  ? std::function<AttachedDevice(const FlashOptions&)>()
                                  : openDevice,
            .attachedDevices =
                [this](const FlashOptions&) {
                    AttachedDevice first{nullptr,   std::nullopt, &clock, {},
                                         "virtual", {},           "0001", {}};
                    AttachedDevice second{nullptr, std::nullopt, &clock, {}, "virtual", {}, "", {}};
                    return std::vector<AttachedDevice>{first, second};
                },
            .interrupted =
                [this] {
                    if (ctrlCPressed || (interruptAtMs && clock.nowMs() >= *interruptAtMs)) {
                        return true;
                    }
                    return interruptAtFrame != 0 && device &&
                           device->device().stats().framesReceived >= interruptAtFrame;
                },
            .language = language,
            .recordsFolder = recordsFolder};
        Outcome result;
        result.code = runFlash(args, env);
        result.out = out.str();
        result.err = err.str();
        return result;
    }
};

// Reports whether part occurs anywhere in text; the tests check fragments of output, never whole
// output.
bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Reports whether an argument appears exactly as given, so "--simulate=corrupt" does not count as
// "--simulate".
bool has(const std::vector<std::string>& args, const std::string& arg) {
    return std::find(args.begin(), args.end(), arg) != args.end();
}

// The window's refusal texts name another product; the tool has its own words.
std::vector<std::string> windowRefusalTexts() {
    // Gathers the three refusal texts in both Danish and English, six strings in all; every case
    // below asserts that none of them appears in the tool's output.
    std::vector<std::string> texts;
    for (const TextId id : {TxtWrongModel, TxtWrongSubmodel, TxtWrongFirmware}) {
        for (const std::uint8_t language : {LangDanish, LangEnglish}) {
            texts.emplace_back(catalogueText(id, language));
        }
    }
    return texts;
}

}  // namespace

// Runs each case in its own fresh tool and checks the exit code, fragments of both streams, the
// JSON shape, the flashed image after a successful update, and that usage errors and refusals
// leave the device untouched.
TEST(FlashTool, CommandsOutputsAndExitCodes) {
    // inOut and inErr hold substrings that must each occur somewhere in standard output and
    // standard error; an empty list checks nothing.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::function<void(InProcess&)> arrange;
        int code;
        std::vector<std::string> inOut;
        std::vector<std::string> inErr;
    };
    // Arranges nothing; the case runs against a device with its preset identity and no faults.
    auto nothing = [](InProcess&) {};
    // Wraps a device setup into an arrange step, so the setup is applied to the device only when
    // the tool opens one.
    auto withDevice = [](std::function<void(VirtualZelmark&)> setup) {
        return [setup](InProcess& p) { p.setup = setup; };
    };
    // The byte counts in these cases follow from 518-byte block frames: block 10 ends at 5180
    // bytes and the 91 blocks total 47138. Flash addresses step by 0x200 from 0x4000, so block 30
    // sits at 0x4000 + 29 × 0x200 = 0x7A00.
    const Case cases[] = {
        {"image",
         {"image"},
         nothing,
         ExitSuccess,
         {"Model:             Zelmark (3098)\n", "Main version:      1.05\n",
          "Main firmware:     -----\n", "Target:            0xB2\n", "Submodel:          1\n",
          "Minimum updater:   1.00\n"},
         {}},
        {"image as JSON",
         {"image", "--json"},
         nothing,
         ExitSuccess,
         {"{\"exitCode\":0,\"mainFirmware\":null,\"mainVersion\":\"1.05\",\"minUpdaterVersion\":"
          "\"1.00\",\"model\":3098,\"modelName\":\"Zelmark\",\"submodel\":1,\"target\":178}\n"},
         {}},
        {"info, fitting device",
         {"--simulate", "info"},
         nothing,
         ExitSuccess,
         {"Serial number:     4660\n", "Current version:   1.04\n", "Current updater:   1.00\n",
          "Verdict:           fits the image (version 1.05)\n"},
         {}},
        {"info as JSON",
         {"--simulate=corrupt", "info", "--json"},
         nothing,
         ExitSuccess,
         {"\"currentVersion\":\"Corrupt\"", "\"fits\":true", "\"verdict\":\"ready\""},
         {}},
        {"JSON with an odd port name",
         {"--port", "/dev/tty\"odd\\", "info", "--json"},
         nothing,
         ExitSuccess,
         {"\"device\":\"/dev/tty\\\"odd\\\\\""},
         {}},
        {"info in Danish",
         {"--lang", "da", "--simulate", "info"},
         nothing,
         ExitSuccess,
         {"Serienummer:         4660\n", "Nuværende opdaterer: 1.00\n",
          "Vurdering:           passer til det nye program (version 1.05)\n"},
         {}},
        {"info, refused device",
         {"--simulate=old-updater", "info", "--json"},
         nothing,
         ExitSuccess,
         {"\"refusal\":\"updater 0.99, the image needs 1.00 or newer\"",
          "\"verdict\":\"wrong-updater\""},
         {}},
        // The device's values as the window's device box shows them.
        {"info, corrupt program, Danish",
         {"--lang", "da", "--simulate=corrupt", "info"},
         nothing,
         ExitSuccess,
         {"Nuværende version:   Corrupt\n"},
         {}},
        {"info, an updater version the window does not show",
         {"--simulate=old-updater", "info"},
         nothing,
         ExitSuccess,
         {"Current version:   1.04\nCurrent updater:\nSubmodel:"},
         {}},
        {"info as JSON, an updater version the window does not show",
         {"--simulate=old-updater", "info", "--json"},
         nothing,
         ExitSuccess,
         {"\"updaterVersion\":null"},
         {}},
        {"update, fitting device",
         {"--simulate", "update", "--yes"},
         nothing,
         ExitSuccess,
         {"block 10 of 91    5180 bytes", "block 91 of 91, vectors   47138 bytes",
          "Done: 47138 bytes", "Remove the USB cable from Zelmark again."},
         {}},
        {"update as JSON",
         {"--simulate", "update", "--yes", "--json"},
         nothing,
         ExitSuccess,
         {"\"frames\":92", "\"outcome\":\"completed\"", "\"resends\":0", "\"bytes\":47138"},
         {"block 91 of 91, vectors"}},
        {"update, other model",
         {"--simulate=other-model", "update", "--yes"},
         nothing,
         ExitRefused,
         {"Verdict:           refused: model 3099, the image is for model 3098\n"},
         {"Refused: model 3099, the image is for model 3098.\nNothing was sent.\n"}},
        {"update, other submodel",
         {"--simulate=other-submodel", "update", "--yes", "--json"},
         nothing,
         ExitRefused,
         {"\"error\":\"refused\"", "\"outcome\":\"refused\""},
         {"Refused: submodel 2, the image is for submodel 1."}},
        {"update, old updater, Danish",
         {"--simulate=old-updater", "--lang", "da", "update", "--yes"},
         nothing,
         ExitRefused,
         {},
         {"Afvist: opdaterer 0.99, det nye program kræver 1.00 eller nyere.\nIntet er sendt.\n"}},
        {"unreadable reply",
         {"--simulate", "info", "--json"},
         withDevice([](VirtualZelmark& d) { d.device().infoReply.omitMarker = true; }),
         ExitUnreadableReply,
         {"\"error\":\"unreadable-reply\""},
         {"information reply could not be read (virtual): it holds no whole information record "
          "(21 bytes arrived)."}},
        {"device that never answers",
         {"--simulate", "info"},
         withDevice([](VirtualZelmark& d) { d.device().timing.infoAnswerUs = 10000000; }),
         ExitNoDevice,
         {},
         {"Waiting for the device to answer (up to 5 s)...\n",
          "The device did not answer (virtual).\nTurn the Zelmark on, and try another USB cable"}},
        {"device gone during the information query",
         {"--simulate", "info", "--json"},
         withDevice([](VirtualZelmark& d) {
             // Unplugs the device when it receives command code 9, the command the trace labels as
             // the information query's, so the query fails partway with "device-gone". The lambda
             // holds d by reference; d stays alive as long as the InProcess holds it.
             d.onCommand = [&d](std::uint8_t code) {
                 // Only command 9 triggers the unplug; any other command code passes untouched.
                 if (code == 9) {
                     d.unplug();
                 }
             };
         }),
         ExitNoDevice,
         {"\"error\":\"device-gone\""},
         {"The information query stopped (virtual): the device went away (cable pulled?).\n"
          "Connect the Zelmark again"}},
        {"no device",
         {"--simulate", "info", "--json"},
         withDevice([](VirtualZelmark& d) { d.unplug(); }),
         ExitNoDevice,
         {"\"error\":\"no-device\""},
         {"No Zelmark found."}},
        {"port held by another program",
         {"--simulate", "info", "--json"},
         withDevice([](VirtualZelmark& d) { d.openStatus = SiDeviceBusy; }),
         ExitNoDevice,
         {"\"error\":\"cannot-open\"", "\"status\":\"device busy\""},
         {"could not be opened (virtual): in use by another program.",
          "in use by another program. Close"}},
        {"no permission",
         {"--simulate", "update", "--yes"},
         withDevice([](VirtualZelmark& d) { d.openStatus = SiAccessDenied; }),
         ExitNoDevice,
         {},
         {"access denied", "60-zelmark.rules"}},
        {"transfer recovers",
         {"--simulate", "update", "--yes"},
         withDevice([](VirtualZelmark& d) { d.device().faults.nak.atFrames = {5}; }),
         ExitSuccess,
         {"Done: 47138 bytes", "1 resends."},
         {}},
        {"transfer fails",
         {"--simulate", "update", "--yes", "--json"},
         withDevice([](VirtualZelmark& d) { d.device().faults.silentFromFrame = 30; }),
         ExitTransferFailed,
         {"\"failure\":{\"block\":\"block 30 of 91\",\"flashAddress\":\"0x7A00\",\"frame\":30,"
          "\"reason\":\"no-acknowledge\"}",
          "\"frames\":29", "\"outcome\":\"failed\""},
         {"Transfer failed at block 30 of 91 (flash 0x7A00): no ACK after 10 attempts, no reply.",
          "The update did not complete."}},
        // An ACK sooner after block 30's write than the frame takes on the wire.
        {"replies that cannot be matched",
         {"--simulate", "update", "--yes", "--json"},
         withDevice([](VirtualZelmark& d) {
             // Injects a lone 0x06 byte, which the trace labels ACK, from the device as block
             // frame 30 is received, with no delay, so the acknowledge arrives before the frame
             // could have been sent.
             d.onBlockFrame = [&d](unsigned frame) {
                 // Frame 30 matches the expected failure text "block 30 of 91 (flash 0x7A00)".
                 if (frame == 30) {
                     d.strayFromDevice({0x06}, 0);
                 }
             };
         }),
         ExitRepliesUnclear,
         {"\"reason\":\"replies-unclear\"", "\"outcome\":\"failed\""},
         {"Transfer failed at block 30 of 91 (flash 0x7A00): the device's answers could not be "
          "matched to the blocks sent.",
          "The update did not complete."}},
        {"cable pulled",
         {"--simulate", "update", "--yes"},
         withDevice([](VirtualZelmark& d) { d.device().faults.unplugAtFrame = 92; }),
         ExitTransferFailed,
         {},
         {"Transfer failed at the vector block (flash 0xFFE0): the device went away"}},
        {"interrupted",
         {"--simulate", "update", "--yes"},
         [](InProcess& p) { p.interruptAtFrame = 20; },
         ExitInterrupted,
         {},
         {"Interrupted after block 20 of 91 (flash 0x6600) was acknowledged; the device is "
          "closed."}},
        {"interrupted during the query",
         {"--simulate", "update", "--yes", "--json"},
         [](InProcess& p) {
             // The answer takes 3 s while Ctrl-C comes at 1500 ms on the virtual clock, so the
             // interruption falls inside the information query, before any block is sent.
             p.setup = [](VirtualZelmark& d) { d.device().timing.infoAnswerUs = 3000000; };
             // Milliseconds on the virtual clock; interrupted() compares it with clock.nowMs().
             p.interruptAtMs = 1500;
         },
         ExitInterrupted,
         {"\"error\":\"interrupted\""},
         {"Interrupted. Nothing was sent.\n"}},
        {"interrupted at the prompt",
         {"--simulate", "update"},
         [](InProcess& p) {
             // The prompt is asked only on a terminal; without inIsTerminal, update without --yes
             // is a usage error.
             p.inIsTerminal = true;
             // The first read at the prompt ends without a line and sets ctrlCPressed, so the
             // prompt line ends with a bare newline and the run stops with ExitInterrupted.
             p.ctrlCAtPrompt = true;
         },
         ExitInterrupted,
         {"Send the new firmware to this Zelmark? [y/N] \n"},
         {"Interrupted. Nothing was sent.\n"}},
        {"confirmed at the prompt",
         {"--simulate", "update"},
         [](InProcess& p) {
             // The prompt is shown because input counts as a terminal; "y" then lets the full
             // transfer run to success.
             p.inIsTerminal = true;
             // The answer includes its newline, as a line typed at a terminal does.
             p.input = "y\n";
         },
         ExitSuccess,
         {"Send the new firmware to this Zelmark? [y/N] ", "Done: 47138 bytes"},
         {}},
        {"declined at the prompt",
         {"--simulate", "update"},
         [](InProcess& p) {
             // Declining is reported with ExitInterrupted, not ExitRefused, and sends no frame.
             p.inIsTerminal = true;
             // Any answer other than a yes declines here; only "n" is exercised.
             p.input = "n\n";
         },
         ExitInterrupted,
         {},
         {"Nothing was sent."}},
        {"list",
         {"list"},
         nothing,
         ExitSuccess,
         {"0  virtual  Serial number: 0001\n1  virtual  no serial number\n"},
         {}},
        {"list as JSON",
         {"list", "--json"},
         nothing,
         ExitSuccess,
         {"\"devices\":[{\"device\":\"virtual\",\"index\":0,\"serialNumber\":\"0001\"},"
          "{\"device\":\"virtual\",\"index\":1,\"serialNumber\":null}]"},
         {}},
        {"several attached, none chosen",
         {"info"},
         withDevice([](VirtualZelmark& d) { d.openStatus = SiSeveralDevices; }),
         ExitNoDevice,
         {},
         {"More than one Zelmark is attached and none was chosen; none was opened.\nChoose one "
          "with --device N (zelmark-flash list names them), or update them all at once with "
          "--all.\n"}},
        {"device not a number",
         {"--device", "first", "info"},
         nothing,
         ExitUsage,
         {},
         {"zelmark-flash: --device needs a number that zelmark-flash list shows\n"}},
        {"serial not a serial number",
         {"records", "--serial", "65536"},
         nothing,
         ExitUsage,
         {},
         {"zelmark-flash: --serial needs a serial number: a whole number from 0 to 65535\n"}},
        {"serial without records",
         {"--simulate", "info", "--serial", "4660", "--json"},
         nothing,
         ExitUsage,
         {"\"error\":\"usage\""},
         {"--serial goes with the command records"}},
        {"device and port",
         {"--port", "/dev/ttyUSB0", "--device", "1", "info", "--json"},
         nothing,
         ExitUsage,
         {"\"error\":\"usage\""},
         {"--device does not go with --port"}},
        {"no terminal and no --yes",
         {"--simulate", "update", "--json"},
         nothing,
         ExitUsage,
         {"\"error\":\"usage\""},
         {"zelmark-flash: update needs --yes when standard input is not a terminal\n"
          "see zelmark-flash --help\n"}},
        {"no command",
         {"--simulate"},
         nothing,
         ExitUsage,
         {},
         {"zelmark-flash: a command is needed: image, info, list, records or update\nsee "
          "zelmark-flash "
          "--help\n"}},
        {"two sources",
         {"--port", "/dev/ttyUSB0", "--simulate", "info", "--json"},
         nothing,
         ExitUsage,
         {"\"error\":\"usage\""},
         {"exclude each other"}},
        {"unknown preset",
         {"--simulate=blue", "info"},
         nothing,
         ExitUsage,
         {},
         {"unknown preset 'blue'"}},
        {"help",
         {"--help"},
         nothing,
         ExitSuccess,
         {"Exit codes:", "130  interrupted", "6    the command ran"},
         {}},
        {"version",
         {"--version"},
         nothing,
         ExitSuccess,
         {"zelmark-flash " ZELMARK_VERSION " (firmware image 1.05)\n"},
         {}},
    };
    // Cases run in table order, and each gets a fresh InProcess, so no clock time, device or
    // Ctrl-C flag carries over from one case to the next.
    for (const Case& c : cases) {
#ifdef _WIN32
        if (has(c.args, "--port") && !has(c.args, "--simulate")) {
            continue;  // serial ports are Linux's; on Windows --port is a usage error
        }
#endif
        InProcess tool;
        // Arranging before run matters: the setup must be in place when openDevice makes the
        // device.
        c.arrange(tool);
        // EXPECT failures below report the case name with both streams, so one failing case does
        // not hide the others.
        const Outcome run = tool.run(c.args);
        EXPECT_EQ(run.code, c.code) << c.name << "\n" << run.out << run.err;
        for (const std::string& part : c.inOut) {
            EXPECT_TRUE(contains(run.out, part)) << c.name << ": no \"" << part << "\" in\n"
                                                 << run.out;
        }
        for (const std::string& part : c.inErr) {
            EXPECT_TRUE(contains(run.err, part)) << c.name << ": no \"" << part << "\" in\n"
                                                 << run.err;
        }
        // With --json, standard output holds one JSON object and nothing else, its exit code
        // that of the program, and on a failure the error.
        if (has(c.args, "--json")) {
            // Parsing without exceptions yields a discarded value on malformed text; it is not an
            // object, so the assertion reports the case instead of a throw ending the whole test.
            const nlohmann::json report = nlohmann::json::parse(run.out, nullptr, false);
            ASSERT_TRUE(report.is_object()) << c.name << "\n" << run.out;
            // A single newline means the object sits on one line, with nothing else printed before
            // or after it.
            EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << c.name;
            EXPECT_EQ(report.value("exitCode", -1), run.code) << c.name;
            // An "error" key must be present exactly when the exit code is not ExitSuccess.
            EXPECT_EQ(report.contains("error"), run.code != ExitSuccess) << c.name;
        }
        // Standard output and standard error are joined so that no refusal text can hide in either
        // stream.
        for (const std::string& text : windowRefusalTexts()) {
            EXPECT_FALSE(contains(run.out + run.err, text)) << c.name;
        }
        // Only a successful update is checked against the embedded image; failed and interrupted
        // transfers leave the flash as they left it.
        if (run.code == ExitSuccess && has(c.args, "update")) {
            // device is non-null here, because a successful update must have opened one.
            EXPECT_TRUE(tool.device->flashEquals(embeddedImage())) << c.name;
        }
        // Usage errors leave the device alone; refusals and interruptions before the transfer
        // send it nothing.
        if (c.code == ExitUsage) {
            // device stays null only when openDevice was never called, so this proves a usage
            // error is found before any device is opened.
            EXPECT_EQ(tool.device, nullptr) << c.name;
        }
        // framesReceived counts frames at the device, so zero means the refusal or interruption
        // came before the first block; tool.device must be set for these cases.
        if (c.code == ExitRefused || contains(run.err, "Nothing was sent")) {
            EXPECT_EQ(tool.device->device().stats().framesReceived, 0u) << c.name;
        }
    }
}

// Runs a spread of commands, failures and faults with --lang da, and checks that no output
// contains an English-only word.
TEST(FlashTool, DanishThroughout) {
    // Words of the English texts that no Danish text holds.
    const char* const englishOnly[] = {
        "Device",      "Current",    "Serial",    "Verdict", "fits",         "refused", "Refused",
        "Main ",       "Target",     "Minimum",   "block",   "resends",      "Done",    "Nothing",
        "Interrupted", "Transfer",   "went away", "did not", "Waiting",      "unknown", "see ",
        "Usage",       "Exit codes", "the image", "Choose",  "serial number"};
    // Each case gives only the arguments after "--lang da" and the device setup to apply.
    struct Case {
        std::vector<std::string> args;
        std::function<void(VirtualZelmark&)> setup;
    };
    // Used where a case needs a plain device with no fault.
    auto none = [](VirtualZelmark&) {};
    // The cases cover usage, help, listing, each refusal kind, a NAK, silence from the vector
    // frame, unplugging, stray replies, a slow answer (9 s), an I/O failure on open and an
    // unreadable reply.
    const Case cases[] = {
        {{"image"}, none},
        {{"--help"}, none},
        {{"bogus"}, none},
        {{"list"}, none},
        {{"info"}, [](VirtualZelmark& d) { d.openStatus = SiSeveralDevices; }},
        {{"--simulate", "info"}, none},
        {{"--simulate=other-model", "info"}, none},
        {{"--simulate", "update", "--yes"},
         [](VirtualZelmark& d) { d.device().faults.nak.atFrames = {3}; }},
        {{"--simulate=other-submodel", "update", "--yes"}, none},
        {{"--simulate", "update", "--yes"},
         [](VirtualZelmark& d) { d.device().faults.silentFromFrame = 92; }},
        {{"--simulate", "update", "--yes"},
         [](VirtualZelmark& d) { d.device().faults.unplugAtFrame = 40; }},
        {{"--simulate", "update", "--yes"},
         [](VirtualZelmark& d) {
             d.onBlockFrame = [&d](unsigned frame) {
                 if (frame == 30) {
                     d.strayFromDevice({0x06}, 0);
                 }
             };
         }},
        {{"--simulate", "info"},
         [](VirtualZelmark& d) { d.device().timing.infoAnswerUs = 9000000; }},
        {{"--simulate", "info"}, [](VirtualZelmark& d) { d.openStatus = SiIoFailed; }},
        {{"--simulate", "info"}, [](VirtualZelmark& d) { d.device().infoReply.omitMarker = true; }},
    };
    // Each case runs on its own InProcess, so the clock and device start fresh.
    for (const Case& c : cases) {
        InProcess tool;
        tool.setup = c.setup;
        // "--lang da" comes first, ahead of every case argument, so the language is set even for
        // "bogus" and "--help".
        std::vector<std::string> args{"--lang", "da"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome run = tool.run(args);
        const std::string all = run.out + run.err;
        // Non-empty output makes sure the absence of English words is not just silence.
        EXPECT_FALSE(all.empty());
        for (const char* word : englishOnly) {
            EXPECT_FALSE(contains(all, word)) << "\"" << word << "\" in\n" << all;
        }
    }
}

// Writes a trace during an update with one NAK and checks that every kind of frame, in both
// directions, is labelled with its size, meaning and bytes.
TEST(FlashTool, TraceLabelsEveryFrame) {
    // The trace file lives in a temporary folder, so the test leaves no file behind.
    TempDir dir;
    const std::string trace = dir.file("trace.txt").string();
    InProcess tool;
    // A NAK at frame 17 forces one resend, which puts both a NAK line and an ACK line into the
    // trace.
    tool.setup = [](VirtualZelmark& d) { d.device().faults.nak.atFrames = {17}; };
    // The trace path follows --trace as a separate argument, before the command.
    ASSERT_EQ(tool.run({"--simulate", "--trace", trace, "update", "--yes"}).code, ExitSuccess);
    const std::vector<std::uint8_t> bytes = TempDir::read(trace);
    const std::string text(bytes.begin(), bytes.end());
    // Block 17's address, 0x6000, is 0x4000 + 16 × 0x200; the trailing "A1 " and "A2 " tell
    // ordinary blocks from the vector block by their first byte.
    for (const char* part :
         {"-> 8 bytes, command 9: 78 87 09 F6 00 00 00 00", "<- 22 bytes, reply: 00 55 AA CC 0C 1A",
          "-> 8 bytes, command 23: 78 87 17 E8", "-> 518 bytes, block 17 at 0x6000: A1 ",
          "<- 1 byte, NAK: 15", "<- 1 byte, ACK: 06", "-> 518 bytes, vector block at 0xFFE0: A2 ",
          "open device 0", "close"}) {
        EXPECT_TRUE(contains(text, part)) << part;
    }
    // Time stamps in milliseconds: the first block goes out after the two 250 ms pauses.
    EXPECT_TRUE(contains(text, "ms -> 518 bytes, block 1 at 0x4000"));
}

// The progress line at the widths of terminals: shorter than the width, the block always there,
// the vector block counted apart.
TEST(ProgressLine, FitsTheTerminal) {
    // width 0 means no width limit; every other width must end up strictly longer than the line.
    struct Case {
        unsigned frame;
        std::uint32_t bytes;
        unsigned width;
        std::uint8_t language;
        const char* line;
    };
    // Speed is bytes over seconds in kB of 1000: 23040 / 2.5 = 9216 B/s, shown as 9.2 kB/s, and
    // 2560 / 2.5 gives 1,0 in Danish. As the width shrinks from 80 to 50, 40 and 30, the speed,
    // then the time, then the bytes are dropped. At 12 columns the line is cut to 11 characters.
    // The block number is padded to the width of 91, as in "blok  5".
    const Case cases[] = {
        {45, 23040, 0, LangEnglish, "block 45 of 91   23040 bytes    9.2 kB/s    2.5 s  resends 3"},
        {45, 23040, 80, LangEnglish,
         "block 45 of 91   23040 bytes    9.2 kB/s    2.5 s  resends 3"},
        {45, 23040, 50, LangEnglish, "block 45 of 91   23040 bytes    2.5 s  resends 3"},
        {45, 23040, 40, LangEnglish, "block 45 of 91   23040 bytes  resends 3"},
        {45, 23040, 30, LangEnglish, "block 45 of 91  resends 3"},
        {92, 46592, 30, LangEnglish, "block 91 of 91, vectors"},
        {92, 46592, 12, LangEnglish, "block 91 of"},
        {5, 2560, 0, LangDanish, "blok  5 af 91    2560 bytes    1,0 kB/s    2,5 s  gensendt 3"},
        {92, 46592, 50, LangDanish, "blok 91 af 91, vektorer   46592 bytes  gensendt 3"},
    };
    // Only frame, byte count and resends are set; 2.5 is the elapsed seconds passed to
    // progressLine.
    for (const Case& c : cases) {
        TransferProgress progress;
        progress.frame = c.frame;
        progress.byteCounter = c.bytes;
        // Three resends in every case, so the resend count shows whenever room allows.
        progress.resends = 3;
        const std::string line = progressLine(progress, 2.5, c.language, c.width);
        EXPECT_EQ(line, c.line) << c.width;
        if (c.width > 0) {
            // Strictly less than the width keeps the line shorter than the terminal's columns.
            EXPECT_LT(line.size(), c.width);
        }
    }
}

// Every info and update leaves a record; `records` lists them newest first, --last prints the
// newest whole; each holds what the user saw and the exchange's frames.
TEST(FlashTool, RecordsOfEachExchange) {
    // The records folder is a subfolder of a fresh temporary folder, so the first records run
    // finds no records.
    TempDir home;
    InProcess tool;
    tool.recordsFolder = home.path() / "records";
    // An empty or missing folder prints its "No update records in" line rather than an error.
    EXPECT_TRUE(contains(tool.run({"records"}).out, "No update records in "));
    // Unplugging at frame 30 makes the update fail at block 30, whose flash address is 0x7A00.
    tool.setup = [](VirtualZelmark& d) { d.device().faults.unplugAtFrame = 30; };
    const Outcome failed = tool.run({"update", "--yes"});
    ASSERT_EQ(failed.code, ExitTransferFailed);
    // With the other-model identity, info still exits with success; the refusal appears only in
    // its verdict and its record.
    tool.setup = [](VirtualZelmark& d) { d.device().identity = *presetIdentity("other-model"); };
    const Outcome refused = tool.run({"info"});
    ASSERT_EQ(refused.code, ExitSuccess);
    // The image command reads no device, and the JSON count of two below confirms it saved
    // nothing.
    tool.run({"image"});  // no exchange, no record

    // The record says the outcome in the very words the tool said it in.
    const std::string failure =
        "failed at block 30 of 91 (flash 0x7A00): the device went away (cable pulled?)";
    const std::string refusal = "refused: model 3099, the image is for model 3098";
    EXPECT_TRUE(contains(failed.err, "Transfer " + failure)) << failed.err;
    EXPECT_TRUE(contains(refused.out, "Verdict:           " + refusal)) << refused.out;

    const Outcome list = tool.run({"records"});
    EXPECT_EQ(list.code, ExitSuccess);
    // Both the list and the tool's own output use the same outcome words, built from failure and
    // refusal above.
    const std::size_t query = list.out.find("serial 4660  information query  " + refusal);
    const std::size_t update = list.out.find("serial 4660  update  " + failure);
    EXPECT_NE(query, std::string::npos) << list.out;
    EXPECT_NE(update, std::string::npos) << list.out;
    // The query ran after the update, so it must be listed first.
    EXPECT_LT(query, update);  // newest first

    const Outcome json = tool.run({"records", "--json"});
    // Two records: the update and the info, not the two records runs and not image.
    EXPECT_EQ(nlohmann::json::parse(json.out)["records"].size(), 2u);

    // --last prints the newest record whole, including the transcript shown to the user and the
    // trace lines.
    const Outcome last = tool.run({"records", "--last"});
    EXPECT_TRUE(contains(last.out, "Program: zelmark-flash " ZELMARK_VERSION "\n"));
    EXPECT_TRUE(contains(last.out, "Outcome: " + refusal + "\n"));
    EXPECT_TRUE(contains(last.out, "Verdict:           refused: model 3099"));  // as shown
    EXPECT_TRUE(contains(last.out, "-> 8 bytes, command 9: 78 87 09 F6"));

    // records() lists newest first, so back() is the oldest record, the failed update.
    const std::vector<std::uint8_t> oldest =
        TempDir::read(RecordFolder(tool.recordsFolder).records().back());
    const std::string record(oldest.begin(), oldest.end());
    // The oldest record must hold frames both up to and including the failing block 30, and the
    // command 23 frame sent before the blocks.
    for (const char* part :
         {"Exchange: update", "Serial number: 4660", "block 29 at 0x7800", "block 30 at 0x7A00",
          "Transfer failed at block 30 of 91", "-> 8 bytes, command 23"}) {
        EXPECT_TRUE(contains(record, part)) << part;
    }
}

// Trying the tool out never pushes a real device's record out: one real exchange, then 25 with
// the virtual Zelmark, and the real record is still there, and the one --last prints.
TEST(FlashTool, VirtualExchangesNeverPushARealRecordOut) {
    // builtInSimulation leaves simulateDevice empty, so --simulate runs use the tool's own virtual
    // devices while a plain info uses openDevice as a real device.
    TempDir home;
    InProcess tool;
    tool.recordsFolder = home.path() / "records";
    tool.builtInSimulation = true;
    // The serial 777 marks the one real record; the tool's own simulated devices do not get this
    // setup.
    tool.setup = [](VirtualZelmark& d) { d.device().identity.serial = 777; };
    // Without --simulate the test's device counts as real, and its record goes into the real
    // folder.
    ASSERT_EQ(tool.run({"info"}).code, ExitSuccess);
    for (int i = 0; i < 25; ++i) {
        ASSERT_EQ(tool.run({"--simulate", "info"}).code, ExitSuccess);
    }
    // After 25 virtual exchanges the real folder still holds its one record.
    EXPECT_EQ(RecordFolder(tool.recordsFolder).records().size(), 1u);
    // All 25 virtual records are kept in their own folder, apart from the real one.
    EXPECT_EQ(RecordFolder(virtualRecordsFolder(tool.recordsFolder)).records().size(), 25u);
    const Outcome list = tool.run({"records"});
    // records names the real device by its serial.
    EXPECT_TRUE(contains(list.out, "serial 777  information query")) << list.out;
    const Outcome last = tool.run({"records", "--last"});
    // --last prints the newest real record, the 777 one, even though 25 virtual records are newer.
    EXPECT_TRUE(contains(last.out, "Serial number: 777\n")) << last.out;
}

// A record is in English whatever the run's language, the text shown quoted as it was shown in
// Danish; the device's values read as the device box shows them.
TEST(FlashTool, RecordOfADanishRunIsInEnglish) {
    // Both runs use the tool's own simulation, so both records land in the virtual folder.
    TempDir home;
    InProcess tool;
    tool.recordsFolder = home.path() / "records";
    tool.builtInSimulation = true;
    ASSERT_EQ(tool.run({"--lang", "da", "--simulate=corrupt", "info"}).code, ExitSuccess);
    ASSERT_EQ(tool.run({"--lang", "da", "--simulate=old-updater", "info"}).code, ExitSuccess);
    const std::vector<std::filesystem::path> files =
        RecordFolder(virtualRecordsFolder(tool.recordsFolder)).records();
    ASSERT_EQ(files.size(), 2u);
    std::string records;
    for (const auto& file : files) {
        const std::vector<std::uint8_t> bytes = TempDir::read(file);
        const std::string record(bytes.begin(), bytes.end());
        // Everything before "Shown to the user:" is the record's own English part; if the marker
        // were absent, find gives npos and the whole record is checked.
        const std::string head = record.substr(0, record.find("Shown to the user:"));
        // "virtuel" is the Danish word the tool uses for virtual, so its absence shows the head is
        // not in Danish.
        EXPECT_FALSE(contains(head, "virtuel")) << head;
        records += record;
    }
    // The last part, "Nuværende version:   Corrupt", is the quoted Danish transcript; the other
    // parts are English headings with the device's values as the device box shows them.
    for (const char* part :
         {"Device: virtual Zelmark (corrupt)\n", "Current version: Corrupt\n",
          "Outcome: fits the image (version 1.05)\n", "Device: virtual Zelmark (old-updater)\n",
          "Updater version: none shown\n",
          "Outcome: refused: updater 0.99, the image needs 1.00 or newer\n",
          "Nuværende version:   Corrupt"}) {
        EXPECT_TRUE(contains(records, part)) << part << "\n" << records;
    }
}

// The records of virtual devices (the demo, --simulate) are listed among those of real devices,
// newest first, and marked; --last prints the newest of a real device, and the newest virtual one
// only when no real device has left one, saying so first.
TEST(FlashTool, RecordsOfVirtualDevicesListedAndMarked) {
    // second is an offset in seconds from the test's start time, and it also names the record
    // through its outcome text.
    struct Saved {
        int second;
        bool isVirtual;
    };
    // lastSecond and lastIsVirtual describe the record that --last must choose.
    struct Case {
        const char* name;
        std::uint8_t language;
        std::vector<Saved> saved;  // oldest first
        int lastSecond;            // of the record --last prints
        bool lastIsVirtual;
    };
    // In the first case the newest record is virtual (second 3), yet --last must pick second 2,
    // the newest real one; the second case has no real record, so the newest virtual one is
    // picked.
    const Case cases[] = {
        {"real and virtual, a virtual one newest",
         LangEnglish,
         {{0, false}, {1, true}, {2, false}, {3, true}},
         2,
         false},
        {"virtual ones alone, in Danish", LangDanish, {{0, true}, {1, true}}, 1, true},
        {"a real one alone", LangEnglish, {{0, false}}, 0, false},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE adds the case name to every failure in this iteration.
        SCOPED_TRACE(c.name);
        TempDir home;
        InProcess tool;
        tool.language = c.language;
        tool.recordsFolder = home.path() / "records";
        // Records are time-stamped from the wall clock rather than the virtual clock, one second
        // apart, so their order by time is fixed.
        const auto start = std::chrono::system_clock::now();
        for (const Saved& each : c.saved) {
            UpdateRecord record;
            record.time = start + std::chrono::seconds(each.second);
            record.outcome = "at second " + std::to_string(each.second);
            const std::filesystem::path folder =
                each.isVirtual ? virtualRecordsFolder(tool.recordsFolder) : tool.recordsFolder;
            // Records are saved straight through RecordFolder, without running the tool.
            ASSERT_TRUE(RecordFolder(folder).save(record));
        }
        // The mark is two spaces then the localised label, and it ends the line of a virtual
        // record.
        const std::string mark =
            "  " + std::string(c.language == LangDanish ? "(virtuel enhed)" : "(virtual device)");

        // The first line of records is the folder line, so record lines start at index 1.
        std::istringstream list(tool.run({"records"}).out);
        std::vector<std::string> lines;
        for (std::string line; std::getline(list, line);) {
            lines.push_back(line);
        }
        const nlohmann::json entries =
            nlohmann::json::parse(tool.run({"records", "--json"}).out)["records"];
        // If the count is off, the indexing below would run past the lines, so the test stops
        // here.
        ASSERT_EQ(lines.size(), c.saved.size() + 1);  // the folder's line, then the records
        ASSERT_EQ(entries.size(), c.saved.size());
        for (std::size_t i = 0; i < c.saved.size(); ++i) {
            // Entry i is saved[size - 1 - i]; with four saved, entry 0 is second 3.
            const Saved& expected = c.saved[c.saved.size() - 1 - i];  // newest first
            const std::string outcome = "at second " + std::to_string(expected.second);
            const std::string& line = lines[i + 1];
            EXPECT_TRUE(contains(line, outcome)) << line;
            // A real record's line must not end with the mark, and a virtual one's must.
            EXPECT_EQ(line.ends_with(mark), expected.isVirtual) << line;
            EXPECT_EQ(entries[i]["outcome"], outcome);
            EXPECT_EQ(entries[i]["virtual"], expected.isVirtual);
        }

        // The trailing newline makes sure "at second 1" does not also match, for example, "at
        // second 10".
        const std::string lastOutcome = "Outcome: at second " + std::to_string(c.lastSecond) + "\n";
        const std::string last = tool.run({"records", "--last"}).out;
        EXPECT_TRUE(contains(last, lastOutcome)) << last;
        // A real device's record is printed as it is, from its first line.
        EXPECT_EQ(last.starts_with("Zelmark Updater record\n"), !c.lastIsVirtual) << last;
        const nlohmann::json lastJson =
            nlohmann::json::parse(tool.run({"records", "--last", "--json"}).out);
        // The JSON form of --last carries the virtual flag and the record text apart.
        EXPECT_EQ(lastJson["virtual"], c.lastIsVirtual);
        EXPECT_TRUE(contains(lastJson["record"].get<std::string>(), lastOutcome));
    }
}

// records --serial N lists the records of that device alone, real and virtual ones, newest first,
// under a line that names it; --last prints its newest of a real device. A serial number without
// records is said so and is no error: the folder was read, and holds none.
TEST(FlashTool, RecordsOfOneSerialNumber) {
    // One folder of records is shared by every case below; only reads follow the saving.
    TempDir home;
    InProcess tool;
    tool.recordsFolder = home.path() / "records";
    const std::string folder = tool.recordsFolder.string();
    // serial is optional because a record without info, like one where the device never answered,
    // has no serial number.
    struct Saved {
        std::optional<std::uint16_t> serial;  // none: the device never answered
        bool isVirtual;
    };
    // Serial 4661 appears at seconds 1, 3 and 4, the last of them virtual; 14661 must not match
    // 4661 as a substring.
    const Saved saved[] = {{4660, false}, {4661, false}, {std::nullopt, false},
                           {4661, false}, {4661, true},  {14661, false}};
    const auto start = std::chrono::system_clock::now();
    for (std::size_t i = 0; i < std::size(saved); ++i) {
        UpdateRecord record;
        record.time = start + std::chrono::seconds(i);
        record.outcome = "at second " + std::to_string(i);
        if (saved[i].serial) {
            // Only the model and serial are filled in; the rest of DeviceInfo keeps its defaults.
            record.info = DeviceInfo{.model = 3098, .serial = *saved[i].serial};
        }
        ASSERT_TRUE(RecordFolder(saved[i].isVirtual ? virtualRecordsFolder(tool.recordsFolder)
                                                    : tool.recordsFolder)
                        .save(record));
    }
    struct Case {
        std::vector<std::string> args;
        std::string firstLine;
        // seconds lists the records as listed, newest first: 4661 gives 4, 3, 1.
        std::vector<int> seconds;  // of the records listed, in order
    };
    const Case cases[] = {
        {{"records", "--serial", "4661"},
         "Update records of serial number 4661 in " + folder + ", newest first:",
         {4, 3, 1}},
        {{"--lang", "da", "records", "--serial", "4661"},
         "Opdateringslog for serienummer 4661 i " + folder + ", nyeste først:",
         {4, 3, 1}},
        {{"records", "--serial", "4660"},
         "Update records of serial number 4660 in " + folder + ", newest first:",
         {0}},
        {{"records", "--serial", "4662"},
         "No update records of serial number 4662 in " + folder + ".",
         {}},
    };
    for (const Case& c : cases) {
        // The last argument is the serial, which names the case in failures.
        SCOPED_TRACE(c.args.back());
        const Outcome run = tool.run(c.args);
        // Even a serial with no records exits with success.
        EXPECT_EQ(run.code, ExitSuccess);
        std::istringstream out(run.out);
        std::string line;
        // Every run prints at least the heading line, even when no record matches.
        ASSERT_TRUE(std::getline(out, line));
        EXPECT_EQ(line, c.firstLine);
        // The Danish case is recognised by "--lang" coming first.
        const std::string mark =
            c.args.front() == "--lang" ? "(virtuel enhed)" : "(virtual device)";
        std::vector<int> seconds;
        while (std::getline(out, line)) {
            const std::size_t at = line.find("at second ");
            ASSERT_NE(at, std::string::npos) << line;
            // 10 is the length of "at second ", so the number that follows is parsed; it equals
            // the index into saved, because each outcome was built from i.
            seconds.push_back(std::stoi(line.substr(at + 10)));
            // Looking up saved by that second gives the virtual flag the line must show.
            EXPECT_EQ(line.ends_with(mark), saved[seconds.back()].isVirtual) << line;
        }
        EXPECT_EQ(seconds, c.seconds) << run.out;
    }

    const nlohmann::json json =
        nlohmann::json::parse(tool.run({"records", "--serial", "4661", "--json"}).out);
    // The JSON gives the serial as a string, "4661", not a number.
    EXPECT_EQ(json["serial"], "4661");
    ASSERT_EQ(json["records"].size(), 3u);
    EXPECT_EQ(json["records"][0]["serial"], "4661");
    // The newest of serial 4661 is the virtual record at second 4.
    EXPECT_EQ(json["records"][0]["virtual"], true);
    const nlohmann::json none =
        nlohmann::json::parse(tool.run({"records", "--serial", "4662", "--json"}).out);
    EXPECT_EQ(none["records"].size(), 0u);
    // A serial with no records still reports ExitSuccess in the JSON.
    EXPECT_EQ(none["exitCode"], ExitSuccess);

    // --last skips the virtual record at second 4 and prints the newest real one, at second 3.
    const std::string last = tool.run({"records", "--serial", "4661", "--last"}).out;
    EXPECT_TRUE(last.starts_with("Zelmark Updater record\n")) << last;
    EXPECT_TRUE(contains(last, "Outcome: at second 3\n")) << last;
}

// Without --lang the tool speaks the user's language; --lang still wins.
TEST(FlashTool, UsersLanguageUnlessLangGiven) {
    InProcess tool;
    // The user's language stands in for the language the program would otherwise use when --lang
    // is absent.
    tool.language = LangDanish;
    // The output is Danish with no --lang.
    EXPECT_TRUE(contains(tool.run({"--simulate", "info"}).out, "Serienummer:"));
    // --lang en overrides the user's Danish.
    EXPECT_TRUE(contains(tool.run({"--simulate", "--lang", "en", "info"}).out, "Serial number:"));
    // The language applies even to usage errors; with --lang en the error is in English.
    EXPECT_TRUE(contains(tool.run({"--lang", "en", "nonsense"}).err, "unknown command"));
    // Without --lang the same error comes in the user's Danish.
    EXPECT_TRUE(contains(tool.run({"nonsense"}).err, "ukendt kommando"));
}

// A bench's lines on a terminal are redrawn in place at most every 100 ms on the tool's clock: a
// change that comes sooner waits for the next change, for a quiet spell (a device waiting for its
// answer while the others have ended), or for the end, and is drawn then.
TEST(BenchDisplay, ChangesHeldBackAreDrawnInAQuietSpell) {
    // The clock is first advanced to 5 s, so the display's timing is tested away from time zero.
    VirtualClock clock;
    clock.sleepUs(5'000'000);
    std::ostringstream out;
    // The display is drawn for a terminal of 80 columns, with two devices' labels and their first
    // states.
    BenchDisplay display(
        out, true, [] { return 80u; }, {"#0 4660", "#1 4661"}, {"reading", "reading"}, clock);
    // The constructor draws every line at once: each begins with a carriage return and ends with
    // ESC [K, which clears the rest of the line.
    EXPECT_EQ(out.str(), "\r#0 4660  reading\x1b[K\n\r#1 4661  reading\x1b[K\n");
    out.str("");
    // The first drawing happened at construction time, so these changes within the interval are
    // held back.
    display.show(0, "updated to 1.05", true);
    display.show(1, "block 12 of 91", false);
    clock.sleepUs(BenchDisplay::RedrawEveryUs - 1);
    // At one microsecond short of RedrawEveryUs after the first drawing, the changes are still
    // held back.
    display.catchUp();  // within the interval of the first drawing: held back still
    EXPECT_EQ(out.str(), "");
    clock.sleepUs(1);
    // At exactly one interval the held changes are drawn: ESC [2A moves the cursor up both lines,
    // and both are drawn again.
    display.catchUp();
    EXPECT_EQ(out.str(),
              "\x1b[2A\r#0 4660  updated to 1.05\x1b[K\n\r#1 4661  block 12 of 91\x1b[K\n");
    out.str("");
    clock.sleepUs(BenchDisplay::RedrawEveryUs);
    // A full interval has passed, but with no change catchUp draws nothing.
    display.catchUp();  // nothing new: nothing drawn again
    EXPECT_EQ(out.str(), "");
    // The interval since the last drawing has passed, so this change is drawn at once rather than
    // waiting.
    display.show(1, "block 13 of 91", false);  // due: drawn at once
    EXPECT_NE(out.str().find("#1 4661  block 13 of 91"), std::string::npos) << out.str();
    out.str("");
    // This change comes within the interval and is held back, until finish draws it.
    display.show(1, "block 14 of 91", false);
    display.finish();
    EXPECT_NE(out.str().find("#1 4661  block 14 of 91"), std::string::npos) << out.str();
}
