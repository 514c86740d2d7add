/*
 * Finds the devices a command works on, checks what stands in its way, and words the failures. The
 * checks are checkLibrary and checkPortPath: on a problem each says it in the report and returns
 * the exit code, so a caller returns at once on any code other than ExitSuccess. Only then do
 * openChosenDevice or attachedOrSimulated make the devices. fileError turns an errno value into
 * text for these reports and for the trace files.
 */
#include "devicesources.h"

#include <cerrno>
#include <cstring>

#include "flashtexts.h"
#include "recordfolder.h"
#include "simulateddevice.h"

namespace zelmark {

using namespace flashtext;

std::string fileError(int error, std::uint8_t language) {
    switch (error) {
        // A missing file and a path through something that is not a folder read the same to the
        // user.
        case ENOENT:
        case ENOTDIR:
            return say(ErrorNoEntry, language);
        case EACCES:
        case EPERM:
            return say(ErrorAccess, language);
        case EISDIR:
            return say(ErrorIsDirectory, language);
        case ENOSPC:
            return say(ErrorNoSpace, language);
        case EROFS:
            // EDQUOT is not defined on every platform, so its case exists only where it is.
            return say(ErrorReadOnly, language);
#ifdef EDQUOT
        case EDQUOT:
            return say(ErrorQuota, language);
#endif
        default:
            // Any other errno falls back to the C library's message, which is not in the tool's
            // language.
            return std::strerror(error);
    }
}

AttachedDevice openChosenDevice(const FlashOptions& options, FlashEnvironment& env) {
    if (options.source == FlashOptions::Source::Simulate) {
        // A simulateDevice set in the environment takes the place of the built-in virtual device.
        return env.simulateDevice ? env.simulateDevice(options)
                                  : simulatedDevice(options, env.simulateInVirtualTime);
    }
    return env.openDevice(options);
}

std::vector<AttachedDevice> attachedOrSimulated(const FlashOptions& options,
                                                FlashEnvironment& env) {
    if (options.source == FlashOptions::Source::Simulate) {
        return simulatedDevices(options, env.simulateInVirtualTime);
    }
    return env.attachedDevices(options);
}

int checkLibrary(const FlashOptions& options, FlashEnvironment& env, FlashReport& report) {
    // A simulated device needs no device library, so its absence never stops --simulate.
    if (options.source == FlashOptions::Source::Simulate) {
        return ExitSuccess;
    }
    if (const std::optional<TextId> problem = env.libraryProblem()) {
        return report.fail(ExitNoDevice, "no-library", report.text(*problem));
    }
    return ExitSuccess;
}

std::optional<RecordFolder> recordFolderFor(const FlashOptions& options,
                                            const FlashEnvironment& env) {
    // An empty recordsFolder means the program keeps no records at all.
    if (env.recordsFolder.empty()) {
        return std::nullopt;
    }
    // A virtual device's records are kept apart: they never push a real one out.
    return RecordFolder(options.source == FlashOptions::Source::Simulate
                            ? virtualRecordsFolder(env.recordsFolder)
                            : env.recordsFolder);
}

int checkPortPath(const std::string& port, FlashEnvironment& env, FlashReport& report) {
    const PortCheck check = env.examinePort(port);
    // The port is set before it is checked, so every failure below is reported with the path it
    // concerns.
    report.set("device", port);
    // Every problem ends in ExitNoDevice with the same PortFix hint; only Unreachable carries an
    // errno, worded by fileError.
    switch (check.problem) {
        case PortCheck::Problem::None:
            return ExitSuccess;
        case PortCheck::Problem::Missing:
            return report.fail(ExitNoDevice, "port-missing", report.text(PortMissing).arg(port),
                               report.text(PortFix));
        case PortCheck::Problem::NotSerialPort:
            return report.fail(ExitNoDevice, "not-a-serial-port",
                               report.text(NotSerialPort).arg(port), report.text(PortFix));
        case PortCheck::Problem::Unreachable:
            return report.fail(
                ExitNoDevice, "port-unreachable",
                report.text(PortUnreachable).arg(port, fileError(check.error, report.language())),
                report.text(PortFix));
    }
    // Reached only for a Problem value that none of the cases above lists.
    return ExitSuccess;
}

}  // namespace zelmark
