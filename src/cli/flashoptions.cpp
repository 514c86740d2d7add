#include "flashoptions.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>

#include "flashtexts.h"
#include "languagechoice.h"
#include "recordtexts.h"
#include "textcatalogue.h"
#include "zelmarkpresets.h"

namespace zelmark {

using namespace flashtext;

namespace {

const char* const Commands[] = {"image", "info", "update", "list", "records"};

// An option whose value may be missing: CLI11 then reports it given without one, and the tool
// says what the value should be instead of CLI11's generic words. It never takes the next word
// unless it is the value, so that "--port info" is not read as two mistakes.
CLI::Option* valueOption(CLI::App& app, const std::string& name, std::string& value) {
    return app.add_option(name, value)
        ->expected(0, 1)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

}  // namespace

namespace {

// What the command line gave, before it is checked.
struct Given {
    std::string port, preset, trace, language, device;
    std::vector<std::string> commands;
    bool portGiven = false, simulateGiven = false, traceGiven = false, languageGiven = false,
         deviceGiven = false;
    std::vector<std::string> extras;
};

// The arguments through CLI11; an error that CLI11 itself finds comes back as the tool's message.
std::optional<std::string> readArguments(const std::vector<std::string>& args,
                                         FlashOptions& options, Given& given) {
    CLI::App app{"zelmark-flash"};
    app.set_help_flag();  // --help prints the tool's own text, in its language
    app.allow_extras();   // unknown options are told in the tool's words
    app.add_flag("--help,-h", options.help);
    app.add_flag("--version", options.version);
    app.add_flag("--yes,-y", options.yes);
    app.add_flag("--json", options.json);
    app.add_flag("--last", options.last);
    CLI::Option* port = valueOption(app, "--port", given.port);
    CLI::Option* simulate = app.add_flag("--simulate{fit}", given.preset);
    CLI::Option* trace = valueOption(app, "--trace", given.trace);
    CLI::Option* language = valueOption(app, "--lang", given.language);
    CLI::Option* device = valueOption(app, "--device", given.device);
    app.add_option("command", given.commands);

    std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 takes them last first
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& error) {
        // What the checks below do not catch first, e.g. a value given to a flag ("--yes=1").
        const auto bad = std::find_if(args.begin(), args.end(), [](const std::string& arg) {
            return arg.rfind("-", 0) == 0 && arg.find('=') != std::string::npos;
        });
        return say(UnknownOption, options.language).arg(bad != args.end() ? *bad : error.what());
    }
    given.portGiven = port->count() > 0;
    given.simulateGiven = simulate->count() > 0;
    given.traceGiven = trace->count() > 0;
    given.languageGiven = language->count() > 0;
    given.deviceGiven = device->count() > 0;
    given.extras = app.remaining();
    return std::nullopt;
}

// Where the device comes from: --port, --simulate or --device N, at most one of them.
std::optional<Message> checkSource(const Given& given, FlashOptions& options) {
    auto text = [&](const Texts& sentence) { return say(sentence, options.language); };
    if (given.portGiven && given.simulateGiven) {
        return text(SourcesExclude);
    }
    if (given.portGiven) {
#ifdef _WIN32
        return text(PortLinuxOnly);
#else
        if (given.port.empty()) {
            return text(PortNeedsPath);
        }
        options.source = FlashOptions::Source::Port;
        options.port = given.port;
#endif
    }
    if (given.simulateGiven) {
        if (!presetIdentity(given.preset)) {
            return text(UnknownPreset).arg(given.preset);
        }
        options.source = FlashOptions::Source::Simulate;
        options.preset = given.preset;
    }
    if (given.deviceGiven) {
        const std::string& device = given.device;
        std::uint32_t index = 0;
        const auto [end, error] =
            std::from_chars(device.data(), device.data() + device.size(), index);
        if (device.empty() || error != std::errc() || end != device.data() + device.size()) {
            return text(DeviceNeedsNumber);
        }
        if (given.portGiven || given.simulateGiven) {
            return text(DeviceExcludesSource);
        }
        options.device = index;
    }
    return std::nullopt;
}

// The trace, the language, what is left over, and the one command.
std::optional<Message> checkTheRest(const Given& given, FlashOptions& options) {
    auto text = [&](const Texts& sentence) { return say(sentence, options.language); };
    if (given.traceGiven) {
        if (given.trace.empty()) {
            return text(TraceNeedsFile);
        }
        options.traceFile = given.trace;
    }
    if (given.languageGiven && given.language != "da" && given.language != "en") {
        return text(LangValues);
    }
    for (const std::string& extra : given.extras) {
        return text(UnknownOption).arg(extra);
    }
    if (!given.commands.empty()) {
        const std::string& command = given.commands.front();
        if (std::find(std::begin(Commands), std::end(Commands), command) == std::end(Commands)) {
            return text(UnknownCommand).arg(command);
        }
        if (given.commands.size() > 1) {
            return text(OneCommand);
        }
        options.command = command;
    }
    if (options.last && options.command != "records") {
        return text(LastNeedsRecords);
    }
    if (options.command.empty() && !options.help && !options.version) {
        return text(CommandNeeded);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> parseFlashOptions(const std::vector<std::string>& args,
                                             FlashOptions& options) {
    // Taken before anything else, for an error that CLI11 itself finds.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--json") {
            options.json = true;
        } else if (args[i] == "--lang" && i + 1 < args.size()) {
            if (const auto language = languageFromCode(args[i + 1])) {
                options.language = *language;
            }
        }
    }
    Given given;
    if (auto error = readArguments(args, options, given)) {
        return error;
    }
    if (given.languageGiven && (given.language == "da" || given.language == "en")) {
        options.language = given.language == "da" ? LangDanish : LangEnglish;
    }
    if (auto error = checkSource(given, options)) {
        return error->str();
    }
    if (auto error = checkTheRest(given, options)) {
        return error->str();
    }
    return std::nullopt;
}

}  // namespace zelmark
