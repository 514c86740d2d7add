/*
 * Runs one invocation of zelmark-flash. It parses the arguments into FlashOptions, builds the
 * FlashReport that every later message goes through, answers --help and --version at once, and
 * otherwise hands the command to its handler; the handler's exit code comes back unchanged.
 */
#include "flashtool.h"

#include <optional>
#include <ostream>

#include "devicecommand.h"
#include "flashcommands.h"
#include "flashreport.h"
#include "flashtexts.h"
#include "imageheader.h"
#include "recordlist.h"
#include "versiontext.h"

namespace zelmark {

namespace {

// image, list and records end here through report.finish. Any other command, including info and
// update, goes to deviceCommand, whose exit code is returned without a finish call here.
int command(const FlashOptions& options, FlashEnvironment& env, FlashReport& report) {
    if (options.command == "image") {
        return report.finish(imageCommand(report));
    }
    if (options.command == "list") {
        return report.finish(listCommand(options, env, report));
    }
    if (options.command == "records") {
        return report.finish(listRecords(options, env.recordsFolder, env.out, report));
    }
    return deviceCommand(options, env, report);
}

}  // namespace

// The environment's language is set before parsing so that --lang can override it, and the report
// is built afterwards with the parsed --json and language, so even a usage error uses them. A
// parse error wins over --help; --help and --version write plain text straight to env.out rather
// than through the report.
int runFlash(const std::vector<std::string>& args, FlashEnvironment& env) {
    FlashOptions options;
    options.language = env.language;
    const auto error = parseFlashOptions(args, options);
    FlashReport report(env, options.json, options.language);
    if (error) {
        return report.finish(report.usageError(*error));
    }
    if (options.help) {
        env.out << flashtext::say(flashtext::Usage, options.language).str();
        return ExitSuccess;
    }
    if (options.version) {
        env.out << "zelmark-flash " << ZELMARK_VERSION << " (firmware image "
                << VersionText(MainVersion(embeddedImage())) << ")\n";
        return ExitSuccess;
    }
    return command(options, env, report);
}

}  // namespace zelmark
