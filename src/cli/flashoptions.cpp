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
// unless it is the value, so that "--port info" is not read as two mistakes. An option that may
// be given several times keeps each value; one given without a value keeps an empty one.
CLI::Option* valueOption(CLI::App& app, const std::string& name, std::vector<std::string>& values) {
    return app.add_option(name, values)
        ->expected(0, 1)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

// What the command line gave, before it is checked. Each list holds one entry per time its
// option was given, in order, an empty one for an option given without its value.
struct Given {
    std::vector<std::string> ports, presets, traces, languages, devices, expects, jobs, serials;
    std::vector<std::string> commands;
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
    app.add_flag("--all", options.all);
    app.add_flag("--verify", options.verify);
    app.add_flag("--again", options.again);
    app.add_flag("--simulate{fit}", given.presets)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    const std::pair<const char*, std::vector<std::string>*> valued[] = {
        {"--port", &given.ports},     {"--trace", &given.traces},   {"--lang", &given.languages},
        {"--device", &given.devices}, {"--expect", &given.expects}, {"--jobs", &given.jobs},
        {"--serial", &given.serials}};
    for (const auto& [name, values] : valued) {
        valueOption(app, name, *values);
    }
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
    given.extras = app.remaining();
    return std::nullopt;
}

// A whole number from the command line, or none when it is not one.
std::optional<std::uint32_t> number(const std::string& text) {
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

template <typename Value>
bool repeats(const std::vector<Value>& values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (std::find(values.begin() + static_cast<long>(i) + 1, values.end(), values[i]) !=
            values.end()) {
            return true;
        }
    }
    return false;
}

// Where the devices come from: --port paths, --simulate presets or the ones attached (--device
// N, --all).
std::optional<Message> checkSource(const Given& given, FlashOptions& options) {
    auto text = [&](const Texts& sentence) { return say(sentence, options.language); };
    if (!given.ports.empty() && !given.presets.empty()) {
        return text(SourcesExclude);
    }
    if (!given.ports.empty()) {
#ifdef _WIN32
        return text(PortLinuxOnly);
#else
        for (const std::string& port : given.ports) {
            if (port.empty()) {
                return text(PortNeedsPath);
            }
        }
        if (repeats(given.ports)) {
            return text(NamedTwice);
        }
        options.source = FlashOptions::Source::Port;
        options.ports = given.ports;
        options.port = given.ports.front();
#endif
    }
    if (!given.presets.empty()) {
        for (const std::string& preset : given.presets) {
            if (!presetIdentity(preset)) {
                return text(UnknownPreset).arg(preset);
            }
        }
        options.source = FlashOptions::Source::Simulate;
        options.presets = given.presets;
        options.preset = given.presets.front();
    }
    for (const std::string& device : given.devices) {
        const std::optional<std::uint32_t> index = number(device);
        if (!index) {
            return text(DeviceNeedsNumber);
        }
        options.devices.push_back(*index);
    }
    if (!options.devices.empty()) {
        if (!given.ports.empty()) {
            return text(DeviceExcludesPort);
        }
        if (repeats(options.devices)) {
            return text(NamedTwice);
        }
        options.device = options.devices.front();
    }
    if (options.all && (!given.ports.empty() || !given.devices.empty())) {
        return text(AllExcludesChoice);
    }
    return std::nullopt;
}

// --expect, --jobs and --verify, and what a bench goes with.
std::optional<Message> checkBench(const Given& given, FlashOptions& options) {
    auto text = [&](const Texts& sentence) { return say(sentence, options.language); };
    if (!given.expects.empty()) {
        const std::optional<std::uint32_t> count = number(given.expects.back());
        if (!count || *count == 0) {
            return text(ExpectNeedsNumber);
        }
        options.expect = *count;
    }
    if (!given.jobs.empty()) {
        const std::optional<std::uint32_t> jobs = number(given.jobs.back());
        if (!jobs || *jobs == 0) {
            return text(JobsNeedsNumber);
        }
        options.jobs = *jobs;
    }
    if (options.bench() && options.command != "info" && options.command != "update") {
        return text(BenchNeedsInfoOrUpdate);
    }
    if (options.verify && options.command != "update") {
        return text(VerifyNeedsUpdate);
    }
    if (options.again && (options.command != "update" || !options.bench())) {
        return text(AgainNeedsBenchUpdate);
    }
    return std::nullopt;
}

// The trace, the language, what is left over, and the one command.
std::optional<Message> checkTheRest(const Given& given, FlashOptions& options) {
    auto text = [&](const Texts& sentence) { return say(sentence, options.language); };
    if (!given.traces.empty()) {
        if (given.traces.back().empty()) {
            return text(TraceNeedsFile);
        }
        options.traceFile = given.traces.back();
    }
    if (!given.languages.empty() && given.languages.back() != "da" &&
        given.languages.back() != "en") {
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
    if (!given.serials.empty()) {
        const std::optional<std::uint32_t> serial = number(given.serials.back());
        if (!serial || *serial > 0xFFFF) {
            return text(SerialNeedsNumber);
        }
        if (options.command != "records") {
            return text(SerialNeedsRecords);
        }
        options.serial = static_cast<std::uint16_t>(*serial);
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
    if (!given.languages.empty()) {
        if (const auto language = languageFromCode(given.languages.back())) {
            options.language = *language;
        }
    }
    if (auto error = checkSource(given, options)) {
        return error->str();
    }
    if (auto error = checkTheRest(given, options)) {
        return error->str();
    }
    if (auto error = checkBench(given, options)) {
        return error->str();
    }
    return std::nullopt;
}

}  // namespace zelmark
