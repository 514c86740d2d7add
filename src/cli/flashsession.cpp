/*
 * Opens the one device a command works on and runs the information query over it, putting every
 * failure into the report with its exit code. FlashSession::open builds the parts in order: the
 * trace file, a check of the --port path, the device, a DeviceStack that may carry the trace
 * stream and an update recorder, then a DeviceLink over the stack. query() reads the device
 * through that link, and its waiting hook calls noticeWaiting while the read is running.
 * closeTrace and finishRecord end the command, and the session only borrows the options, the
 * environment and the report it is given.
 */
#include "flashsession.h"

#include <cerrno>
#include <cstring>

#include "devicereading.h"
#include "flashtexts.h"
#include "openfailuretext.h"
#include "recordfolder.h"
#include "simulateddevice.h"

namespace zelmark {

using namespace flashtext;

namespace {

// After this long without the information reply the tool says that it is waiting: a device
// that answers does so within a few hundred milliseconds.
constexpr std::uint64_t WaitingNoticeAfterUs = 1000000;

// Any status not named here gets StatusOther; explainOpenFailure spots that case by its address
// and adds the raw status number.
const Texts& statusWords(SiStatus status) {
    switch (status) {
        case SiDeviceNotFound:
            return StatusNotFound;
        case SiIoFailed:
            return StatusIoFailed;
        case SiAccessDenied:
            return StatusAccessDenied;
        case SiDeviceBusy:
            return StatusBusy;
        case SiSeveralDevices:
            return StatusSeveral;
        default:
            return StatusOther;
    }
}

}  // namespace

// ENOTDIR counts as a missing entry and EPERM as denied access; any other errno gets
// std::strerror's text, which is not in the tool's language.
std::string fileError(int error, std::uint8_t language) {
    switch (error) {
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
            return say(ErrorReadOnly, language);
#ifdef EDQUOT
        // Guarded because not every platform defines EDQUOT.
        case EDQUOT:
            return say(ErrorQuota, language);
#endif
        default:
            return std::strerror(error);
    }
}

// An environment that sets simulateDevice replaces the built-in virtual Zelmark; the Auto and Port
// sources both go to env.openDevice.
FlashDevice openChosenDevice(const FlashOptions& options, FlashEnvironment& env) {
    if (options.source == FlashOptions::Source::Simulate) {
        return env.simulateDevice ? env.simulateDevice(options)
                                  : simulatedDevice(options, env.simulateInVirtualTime);
    }
    return env.openDevice(options);
}

// Unlike openChosenDevice, env.simulateDevice is not consulted here.
std::vector<FlashDevice> attachedOrSimulated(const FlashOptions& options, FlashEnvironment& env) {
    if (options.source == FlashOptions::Source::Simulate) {
        return simulatedDevices(options, env.simulateInVirtualTime);
    }
    return env.attachedDevices(options);
}

std::optional<RecordFolder> recordFolderFor(const FlashOptions& options,
                                            const FlashEnvironment& env) {
    // An empty recordsFolder means the program keeps no records, so the stack gets none.
    if (env.recordsFolder.empty()) {
        return std::nullopt;
    }
    // A virtual device's records are kept apart: they never push a real one out.
    return RecordFolder(options.source == FlashOptions::Source::Simulate
                            ? virtualRecordsFolder(env.recordsFolder)
                            : env.recordsFolder);
}

FlashSession::FlashSession(const FlashOptions& options, FlashEnvironment& env, FlashReport& report)
    : options_(options), env_(env), report_(report) {}

FlashSession::~FlashSession() = default;

// The port is checked before the device is opened, so a bad path fails with its own message. The
// trace is opened first so that the stack can take its stream.
int FlashSession::open() {
    if (const int code = openTrace(); code != ExitSuccess) {
        return code;
    }
    if (const int code = checkPort(); code != ExitSuccess) {
        return code;
    }
    device_ = openChosenDevice(options_, env_);
    // The command stops here, before the stack or the link is built on this device.
    if (device_.libraryProblem) {
        return report_.fail(ExitNoDevice, "no-library", report_.text(*device_.libraryProblem));
    }
    stack_ = std::make_unique<DeviceStack>(
        *device_.usb, *device_.clock,
        DeviceStack::Layers{.chosen = device_.chosen,
                            .trace = traceOpen_ ? &trace_.stream() : nullptr,
                            .records = recordFolderFor(options_, env_),
                            .program = "zelmark-flash"});
    // recorder_ is null when the stack keeps no records, so every use of it is guarded.
    recorder_ = stack_->recorder();
    if (recorder_) {
        // In English, as the record is.
        recorder_->started(
            options_.command == "update" ? Exchange::Update : Exchange::InformationQuery,
            device_.whereInEnglish.empty() ? where() : device_.whereInEnglish);
    }
    // The link calls noticeWaiting while it waits for a reply, and checks env_.interrupted so that
    // Ctrl-C can stop the wait.
    link_ = std::make_unique<DeviceLink>(stack_->usb(), *device_.clock, embeddedImage(),
                                         LinkHooks{[this] { noticeWaiting(); }, env_.interrupted});
    if (!link_->deviceAttached()) {
        return report_.fail(ExitNoDevice, "no-device", report_.text(NoDevice));
    }
    return ExitSuccess;
}

void FlashSession::transferEnded(const TransferResult& result) {
    if (recorder_) {
        recorder_->transferEnded(result);
    }
}

void FlashSession::versionChecked(const VersionCheck& check) {
    if (recorder_) {
        recorder_->versionChecked(check);
    }
}

// The outcome the exchange's own steps did not name (no device, no answer, declined, ...) is the
// tool's message.
void FlashSession::finishRecord(const std::string& shown) {
    if (!recorder_) {
        return;
    }
    // An empty error means the command succeeded, so only finish is recorded.
    const std::string error = report_.field("error");
    if (!error.empty() && error != "refused" && error != "transfer-failed") {
        recorder_->failed(error + ": " + report_.field("message"));
    }
    recorder_->finish(shown);
}

int FlashSession::openTrace() {
    if (options_.traceFile.empty()) {
        return ExitSuccess;
    }
    // A nonzero return is an errno value. The file name and its reason go into a usage failure.
    if (const int error = trace_.open(options_.traceFile); error != 0) {
        return report_.fail(ExitUsage, "trace",
                            report_.text(TraceCannotOpen)
                                .arg(options_.traceFile, fileError(error, options_.language)));
    }
    traceOpen_ = true;
    return ExitSuccess;
}

int FlashSession::closeTrace(int code) {
    if (!traceOpen_) {
        return code;
    }
    // Cleared before closing, so a second call returns the code unchanged.
    traceOpen_ = false;
    if (const int error = trace_.close(); error != 0) {
        report_.warn("traceError",
                     report_.text(TraceWriteFailed)
                         .arg(options_.traceFile, fileError(error, options_.language)));
        // Only a success is turned into ExitTraceFailed. For example, ExitNoDevice stays
        // ExitNoDevice, and the warning is still written to the report.
        return code == ExitSuccess ? ExitTraceFailed : code;
    }
    return code;
}

int FlashSession::checkPort() {
    if (options_.source != FlashOptions::Source::Port) {
        return ExitSuccess;
    }
    // Only the first --port is examined here.
    return checkPortPath(options_.port, env_, report_);
}

int checkPortPath(const std::string& port, FlashEnvironment& env, FlashReport& report) {
    const PortCheck check = env.examinePort(port);
    // The device field is set even when the path is fine, so every later failure names it.
    report.set("device", port);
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
    // Reached only for a problem value the switch does not list.
    return ExitSuccess;
}

void FlashSession::noticeWaiting() {
    // The notice appears at most once per session, and only during query(). For example, if the
    // query started at 5,000,000 µs, a call at 5,999,999 stays silent and a call at 6,000,000
    // prints the notice.
    if (querying_ && !waitingShown_ &&
        device_.clock->nowUs() - queryStartUs_ >= WaitingNoticeAfterUs) {
        waitingShown_ = true;
        // The limit is shown in whole seconds, because the integer division drops any remainder.
        env_.err << report_.text(Waiting).arg(protocol::CaptureSilenceLimitMs / 1000).str()
                 << std::endl;
    }
}

int FlashSession::interruptedNothingSent() {
    return report_.fail(ExitInterrupted, "interrupted", report_.text(InterruptedNothingSent));
}

int FlashSession::query() {
    // These are set before readDevice because the link's hook may run noticeWaiting during the
    // read. The device's own clock is used, so a virtual clock works too.
    querying_ = true;
    queryStartUs_ = device_.clock->nowUs();
    report_.set("device", where());
    const DeviceReading reading = readDevice(*link_);
    querying_ = false;
    switch (reading.result) {
        case DeviceReading::Result::NotOpened:
            return explainOpenFailure(reading.openStatus);
        case DeviceReading::Result::Gone:
            return report_.fail(ExitNoDevice, "device-gone", report_.text(QueryGone).arg(where()),
                                report_.text(QueryGoneFix));
        case DeviceReading::Result::NoAnswer:
        case DeviceReading::Result::Unreadable:
            return queryFailed(reading.replyBytes);
        case DeviceReading::Result::Read:
            break;
    }
    // If an interruption arrived during a full read, it still counts as nothing sent, and info_ is
    // not stored.
    if (env_.interrupted()) {
        return interruptedNothingSent();
    }
    info_ = reading.info;
    verdict_ = reading.verdict;
    if (recorder_) {
        recorder_->deviceAnswered(info_, verdict_);
    }
    return ExitSuccess;
}

// The reply held no whole record: interrupted, nothing at all, or too little.
int FlashSession::queryFailed(std::size_t replyBytes) {
    // The interruption is checked first, so a Ctrl-C that cut the reply short is not reported as a
    // silent or broken device.
    if (env_.interrupted()) {
        return interruptedNothingSent();
    }
    // Zero bytes means the device never answered. Any nonzero count that still held no whole
    // record is treated as unreadable.
    if (replyBytes == 0) {
        return report_.fail(ExitNoDevice, "no-answer", report_.text(NoAnswer).arg(where()),
                            report_.text(NoAnswerFix));
    }
    return report_.fail(ExitUnreadableReply, "unreadable-reply",
                        report_.text(UnreadableReply).arg(where()).arg(replyBytes));
}

// The window's text where it has one for the reason, else the tool's own fix.
int FlashSession::explainOpenFailure(SiStatus status) {
    std::string fix;
    if (const auto text = openFailureText(status)) {
        fix = report_.text(*text);
        // Several matching devices also get the advice to choose one.
        if (status == SiSeveralDevices) {
            fix += "\n" + report_.text(ChooseDevice).str();
        }
    } else if (status == SiDeviceNotFound) {
        fix = report_.text(NoDevice);
    } else {
        // When there is no window text, the fallback depends on the source: a --port user gets the
        // port advice, everyone else the advice for a device that went away.
        fix = options_.source == FlashOptions::Source::Port ? report_.text(PortFix)
                                                            : report_.text(QueryGoneFix);
    }
    report_.set("status", statusName(status));
    const Texts& words = statusWords(status);
    // Only an unnamed status gets its number filled in; the named ones have fixed words.
    const std::string why =
        &words == &StatusOther ? report_.text(words).arg(status) : report_.text(words);
    return report_.fail(ExitNoDevice, "cannot-open", report_.text(CannotOpen).arg(where(), why),
                        fix);
}

}  // namespace zelmark
