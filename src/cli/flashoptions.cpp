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
    CLI::App app{"zelmark-flash"};
    app.set_help_flag();  // --help prints the tool's own text, in its language
    app.allow_extras();   // unknown options are told in the tool's words
    std::string port;
    std::string preset;
    std::string trace;
    std::string language;
    std::string device;
    std::vector<std::string> commands;
    app.add_flag("--help,-h", options.help);
    app.add_flag("--version", options.version);
    app.add_flag("--yes,-y", options.yes);
    app.add_flag("--json", options.json);
    app.add_flag("--last", options.last);
    CLI::Option* portOption = valueOption(app, "--port", port);
    CLI::Option* simulateOption = app.add_flag("--simulate{fit}", preset);
    CLI::Option* traceOption = valueOption(app, "--trace", trace);
    CLI::Option* languageOption = valueOption(app, "--lang", language);
    CLI::Option* deviceOption = valueOption(app, "--device", device);
    app.add_option("command", commands);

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

    if (*languageOption && (language == "da" || language == "en")) {
        options.language = language == "da" ? LangDanish : LangEnglish;
    }
    auto text = [&](const Sentence& sentence) { return say(sentence, options.language); };

    const bool portGiven = portOption->count() > 0;
    const bool simulateGiven = simulateOption->count() > 0;
    if (portGiven && simulateGiven) {
        return text(SourcesExclude);
    }
    if (portGiven) {
#ifdef _WIN32
        return text(PortLinuxOnly);
#else
        if (port.empty()) {
            return text(PortNeedsPath);
        }
        options.source = FlashOptions::Source::Port;
        options.port = port;
#endif
    }
    if (simulateGiven) {
        if (!presetIdentity(preset)) {
            return text(UnknownPreset).arg(preset);
        }
        options.source = FlashOptions::Source::Simulate;
        options.preset = preset;
    }
    if (*deviceOption) {
        std::uint32_t index = 0;
        const auto [end, error] =
            std::from_chars(device.data(), device.data() + device.size(), index);
        if (device.empty() || error != std::errc() || end != device.data() + device.size()) {
            return text(DeviceNeedsNumber);
        }
        if (portGiven || simulateGiven) {
            return text(DeviceExcludesSource);
        }
        options.device = index;
    }
    if (*traceOption) {
        if (trace.empty()) {
            return text(TraceNeedsFile);
        }
        options.traceFile = trace;
    }
    if (*languageOption && language != "da" && language != "en") {
        return text(LangValues);
    }
    for (const std::string& extra : app.remaining()) {
        return text(UnknownOption).arg(extra);
    }
    if (!commands.empty()) {
        if (std::find(std::begin(Commands), std::end(Commands), commands.front()) ==
            std::end(Commands)) {
            return text(UnknownCommand).arg(commands.front());
        }
        if (commands.size() > 1) {
            return text(OneCommand);
        }
        options.command = commands.front();
    }
    if (options.last && options.command != "records") {
        return text(LastNeedsRecords);
    }
    if (options.help || options.version) {
        return std::nullopt;
    }
    if (options.command.empty()) {
        return text(CommandNeeded);
    }
    return std::nullopt;
}

}  // namespace zelmark
