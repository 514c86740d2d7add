#include "flashtool.h"

#include <ostream>

#include "flashcommands.h"
#include "flashreport.h"
#include "flashsession.h"
#include "flashtexts.h"
#include "imageheader.h"
#include "versiontext.h"

namespace zelmark {

namespace {

// The commands that work on a device: the device opened, asked who it is, then the command.
int deviceCommand(const FlashOptions& options, FlashEnvironment& env, FlashReport& report) {
    // Before anything touches the device: a script that forgot --yes learns it at once.
    if (options.command == "update" && !options.yes && !env.inIsTerminal) {
        return report.usageError(report.text(flashtext::NeedsYes));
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
    return session.closeTrace(code);
}

int command(const FlashOptions& options, FlashEnvironment& env, FlashReport& report) {
    if (options.command == "image") {
        return imageCommand(report);
    }
    if (options.command == "list") {
        return listCommand(options, env, report);
    }
    return deviceCommand(options, env, report);
}

}  // namespace

int runFlash(const std::vector<std::string>& args, FlashEnvironment& env) {
    FlashOptions options;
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
    return report.finish(command(options, env, report));
}

}  // namespace zelmark
