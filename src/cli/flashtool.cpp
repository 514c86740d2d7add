#include "flashtool.h"

#include <optional>
#include <ostream>

#include "flashcommands.h"
#include "flashreport.h"
#include "flashsession.h"
#include "flashtexts.h"
#include "imageheader.h"
#include "outputcopy.h"
#include "recordlist.h"
#include "versiontext.h"

namespace zelmark {

namespace {

// The commands that work on a device: the device opened, asked who it is, then the command; the
// report ended, and then the exchange's update record written with all that the user saw.
int deviceCommand(const FlashOptions& options, FlashEnvironment& env, FlashReport& report) {
    // Before anything touches the device: a script that forgot --yes learns it at once.
    if (options.command == "update" && !options.yes && !env.inIsTerminal) {
        return report.finish(report.usageError(report.text(flashtext::NeedsYes)));
    }
    std::optional<OutputCopy> shown;
    if (!env.recordsFolder.empty()) {
        shown.emplace(std::vector<std::ostream*>{&env.out, &env.err});
    }
    FlashSession session(options, env, report);
    int code = session.open();
    if (code == ExitSuccess) {
        code = session.query();
    }
    if (code == ExitSuccess) {
        code = options.command == "info" ? infoCommand(session, report)
                                         : updateCommand(options, env, session, report);
    }
    code = report.finish(session.closeTrace(code));
    if (shown) {
        session.finishRecord(shown->text());
    }
    return code;
}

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
    if (options.bench()) {
        return benchCommand(options, env, report);
    }
    return deviceCommand(options, env, report);
}

}  // namespace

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
