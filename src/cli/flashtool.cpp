#include "flashtool.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <istream>
#include <nlohmann/json.hpp>
#include <ostream>

#include "flashtexts.h"
#include "imageheader.h"
#include "outputcopy.h"
#include "progressline.h"
#include "recordlist.h"
#include "textcatalogue.h"
#include "tracefile.h"
#include "tracingusb.h"
#include "updaterecorder.h"
#include "versiontext.h"

namespace zelmark {

namespace {

using namespace flashtext;
using Json = nlohmann::json;

// The tool writes UTF-8.
std::ostream& operator<<(std::ostream& out, const Message& text) {
    return out << text.str();
}

// One line of JSON. A text that is not UTF-8 (a port's name) is written with replacement
// characters rather than failing the report.
std::string compact(const Json& report) {
    return report.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string hex(unsigned value, int digits) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%0*X", digits, value);
    return buffer;
}

std::string hex4(unsigned value) {
    return hex(value, 4);
}

std::string modelText(std::uint16_t model) {
    return model == ZelmarkModelCode ? ModelText(model) + " (" + std::to_string(model) + ")"
                                     : std::to_string(model);
}

const char* verdictName(Verdict verdict) {
    switch (verdict) {
        case Verdict::Ready:
            return "ready";
        case Verdict::WrongFirmware:
            return "wrong-updater";
        case Verdict::WrongSubmodel:
            return "wrong-submodel";
        case Verdict::WrongModel:
            return "wrong-model";
    }
    return "unknown";
}

const Sentence& statusWords(SiStatus status) {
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

// Why a file could not be written, in the tool's language where it knows the words.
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
        case EDQUOT:
            return say(ErrorQuota, language);
#endif
        default:
            return std::strerror(error);
    }
}

// A usage error is one line and where to read more, not the whole help that would scroll it away.
int usageError(std::ostream& err, Json& report, const std::string& message, std::uint8_t language) {
    err << "zelmark-flash: " << message << "\n" << say(SeeHelp, language) << "\n";
    report["error"] = "usage";
    report["message"] = message;
    return ExitUsage;
}

// After this long without the information reply the tool says that it is waiting: a device
// that answers does so within a few hundred milliseconds.
constexpr std::uint64_t WaitingNoticeAfterUs = 1000000;

class Flash {
public:
    Flash(const FlashOptions& options, FlashEnvironment& env)
        : options_(options), env_(env), language_(options.language) {}

    int run() {
        // What the user sees, for the record of an exchange.
        std::optional<OutputCopy> shown;
        if (!env_.recordsFolder.empty()) {
            shown.emplace(std::vector<std::ostream*>{&env_.out, &env_.err});
        }
        int code = execute();
        if (!options_.traceFile.empty()) {
            code = closeTrace(code);
        }
        if (options_.json) {
            report_["exitCode"] = code;
            env_.out << compact(report_) << "\n";
        }
        if (recorder_) {
            finishRecord(shown->text());
        }
        return code;
    }

private:
    Message text(const Sentence& sentence) const { return say(sentence, language_); }
    const std::string& where() const { return device_.where; }

    // Says what went wrong and what to do about it, on standard error and in the JSON report.
    int fail(int code, const char* error, const std::string& message, const std::string& fix = {}) {
        env_.err << message << "\n";
        if (!fix.empty()) {
            env_.err << fix << "\n";
        }
        report_["error"] = error;
        report_["message"] = message;
        if (!fix.empty()) {
            report_["fix"] = fix;
        }
        return code;
    }

    // With --json, standard output holds the report alone: the prompt, the progress and the
    // closing lines of an update go to standard error.
    std::ostream& talk() { return options_.json ? env_.err : env_.out; }

    int interruptedNothingSent() {
        return fail(ExitInterrupted, "interrupted", text(InterruptedNothingSent));
    }

    int execute() {
        if (options_.command == "image") {
            return image();
        }
        if (options_.command == "records") {
            return listRecords(options_, env_.recordsFolder, env_.out, report_);
        }
        if (options_.command == "list") {
            return list();
        }
        // Before anything touches the device: a script that forgot --yes learns it at once.
        if (options_.command == "update" && !options_.yes && !env_.inIsTerminal) {
            return usageError(env_.err, report_, text(NeedsYes), language_);
        }
        if (!options_.traceFile.empty()) {
            if (const int error = trace_.open(options_.traceFile); error != 0) {
                const std::string path = options_.traceFile;
                options_.traceFile.clear();  // nothing to close or to report at the end
                return fail(ExitUsage, "trace",
                            text(TraceCannotOpen).arg(path, fileError(error, language_)));
            }
        }
        if (options_.source == FlashOptions::Source::Port) {
            if (const int code = checkPort(); code != ExitSuccess) {
                return code;
            }
        }
        device_ = env_.openDevice(options_);
        if (device_.libraryProblem) {
            return fail(ExitNoDevice, "no-library",
                        catalogueText(*device_.libraryProblem, language_));
        }
        UsbXpress* usb = device_.usb.get();
        if (!options_.traceFile.empty()) {
            tracer_ = std::make_unique<TracingUsb>(*usb, *device_.clock, trace_.stream());
            usb = tracer_.get();
        }
        if (!env_.recordsFolder.empty()) {
            recorder_ = std::make_unique<UpdateRecorder>(
                *usb, *device_.clock, RecordFolder(env_.recordsFolder), "zelmark-flash");
            recorder_->started(
                options_.command == "update" ? Exchange::Update : Exchange::InformationQuery,
                where());
            usb = &recorder_->usb();
        }
        link_ =
            std::make_unique<DeviceLink>(*usb, *device_.clock, embeddedImage(),
                                         LinkHooks{[this] { noticeWaiting(); }, env_.interrupted});
        if (!link_->deviceAttached()) {
            return fail(ExitNoDevice, "no-device", text(NoDevice));
        }
        if (const int code = query(); code != ExitSuccess) {
            return code;
        }
        return options_.command == "info" ? info() : update();
    }

    int checkPort() {
        const std::string& port = options_.port;
        const PortCheck check = env_.examinePort(options_.port);
        report_["device"] = port;
        switch (check.problem) {
            case PortCheck::Problem::None:
                return ExitSuccess;
            case PortCheck::Problem::Missing:
                return fail(ExitNoDevice, "port-missing", text(PortMissing).arg(port),
                            text(PortFix));
            case PortCheck::Problem::NotSerialPort:
                return fail(ExitNoDevice, "not-a-serial-port", text(NotSerialPort).arg(port),
                            text(PortFix));
            case PortCheck::Problem::Unreachable:
                return fail(ExitNoDevice, "port-unreachable",
                            text(PortUnreachable).arg(port, fileError(check.error, language_)),
                            text(PortFix));
        }
        return ExitSuccess;
    }

    // The outcome the exchange's own steps did not name (no device, no answer, declined, ...)
    // is the tool's message; the record is written after everything was said.
    void finishRecord(const std::string& shown) {
        const std::string error = report_.value("error", "");
        if (!error.empty() && error != "refused" && error != "transfer-failed") {
            recorder_->failed(error + ": " + report_.value("message", ""));
        }
        recorder_->finish(shown);
    }

    int closeTrace(int code) {
        const int error = trace_.close();
        if (error == 0) {
            return code;
        }
        const std::string message =
            text(TraceWriteFailed).arg(options_.traceFile, fileError(error, language_));
        env_.err << message << "\n";
        report_["traceError"] = message;
        return code == ExitSuccess ? ExitTraceFailed : code;
    }

    // Labels are padded to one column for all rows of the language, at least the 19 characters
    // the English rows have always had.
    void row(const Sentence& label, const std::string& value) {
        static constexpr const Sentence* labels[] = {
            &LabelDevice,         &LabelModel,    &LabelSerial,        &LabelCurrentVersion,
            &LabelCurrentUpdater, &LabelSubmodel, &LabelVerdict,       &LabelMainVersion,
            &LabelMainFirmware,   &LabelTarget,   &LabelMinimumUpdater};
        std::size_t column = 19;
        for (const Sentence* each : labels) {
            column = std::max(column, characters(text(*each).str()) + 1);
        }
        env_.out << padRight(text(label), column) << value << "\n";
    }

    int image() {
        const ImageBytes image = embeddedImage();
        const std::uint8_t mainFirmware = MainFirmwareVersion(image);
        const bool named = namesMainFirmwareVersion(mainFirmware);
        if (options_.json) {
            report_["model"] = ModelCode(image);
            report_["modelName"] = ModelText(ModelCode(image));
            report_["mainVersion"] = VersionText(MainVersion(image));
            report_["mainFirmware"] = named ? Json(VersionText(mainFirmware)) : Json(nullptr);
            report_["target"] = TargetCode(image);
            report_["submodel"] = Submodel(image);
            report_["minUpdaterVersion"] = VersionText(MinUpdaterVersion(image));
            return ExitSuccess;
        }
        std::string target = TargetCode(image) == ZelmarkTargetCode ? TextTargetZelmark : "";
        if (named) {
            target += TextWithFirmware;
        }
        row(LabelModel, modelText(ModelCode(image)));
        row(LabelMainVersion, VersionText(MainVersion(image)));
        row(LabelMainFirmware, named ? VersionText(mainFirmware) : TextNoMainFirmware);
        row(LabelTarget, hex(TargetCode(image), 2) + (target.empty() ? "" : " (" + target + ")"));
        row(LabelSubmodel, std::to_string(Submodel(image)));
        row(LabelMinimumUpdater, VersionText(MinUpdaterVersion(image)));
        return ExitSuccess;
    }

    // The attached Zelmarks, one line each: the number --device takes, where it is, and the
    // serial number of its USB bridge.
    int list() {
        device_ = env_.openDevice(options_);
        if (device_.libraryProblem) {
            return fail(ExitNoDevice, "no-library",
                        catalogueText(*device_.libraryProblem, language_));
        }
        Json entries = Json::array();
        const std::vector<AttachedDevice> devices = env_.listDevices(options_);
        for (const AttachedDevice& each : devices) {
            entries.push_back(
                {{"index", each.index},
                 {"device", each.where},
                 {"serialNumber",
                  each.serialNumber.empty() ? Json(nullptr) : Json(each.serialNumber)}});
            if (!options_.json) {
                env_.out << each.index << "  " << each.where << "  "
                         << (each.serialNumber.empty()
                                 ? text(NoSerialNumber).str()
                                 : text(LabelSerial).str() + " " + each.serialNumber)
                         << "\n";
            }
        }
        report_["devices"] = entries;
        if (devices.empty()) {
            return fail(ExitNoDevice, "no-device", text(NoDevice));
        }
        return ExitSuccess;
    }

    void noticeWaiting() {
        if (querying_ && !waitingShown_ &&
            device_.clock->nowUs() - queryStartUs_ >= WaitingNoticeAfterUs) {
            waitingShown_ = true;
            env_.err << text(Waiting).arg(protocol::CaptureSilenceLimitMs / 1000) << std::endl;
        }
    }

    int query() {
        MemoryReplyStore reply;
        QueryOutcome outcome = QueryOutcome::Read;
        querying_ = true;
        queryStartUs_ = device_.clock->nowUs();
        report_["device"] = where();
        try {
            outcome = link_->queryInformation(reply);
        } catch (const IoError&) {
            querying_ = false;
            if (env_.interrupted()) {
                return interruptedNothingSent();
            }
            if (reply.bytes().empty()) {
                return fail(ExitNoDevice, "no-answer", text(NoAnswer).arg(where()),
                            text(NoAnswerFix));
            }
            return fail(ExitUnreadableReply, "unreadable-reply",
                        text(UnreadableReply).arg(where()).arg(reply.bytes().size()));
        }
        querying_ = false;
        switch (outcome) {
            case QueryOutcome::NotOpened:
                return explainOpenFailure(link_->lastOpenStatus());
            case QueryOutcome::DeviceGone:
                return fail(ExitNoDevice, "device-gone", text(QueryGone).arg(where()),
                            text(QueryGoneFix));
            case QueryOutcome::Read:
                break;
        }
        if (env_.interrupted()) {
            return interruptedNothingSent();
        }
        info_ = link_->deviceInfo();
        verdict_ = link_->verdict();
        if (recorder_) {
            recorder_->deviceAnswered(info_, verdict_);
        }
        return ExitSuccess;
    }

    int explainOpenFailure(SiStatus status) {
        std::string fix;
        switch (status) {
            case SiAccessDenied:
                fix = catalogueText(TxtAccessDenied, language_);
                break;
            case SiDeviceBusy:
                fix = catalogueText(TxtDeviceBusy, language_);
                break;
            case SiSeveralDevices:
                fix = std::string(catalogueText(TxtSeveralDevices, language_)) + "\n" +
                      text(ChooseDevice).str();
                break;
            case SiDeviceNotFound:
                fix = text(NoDevice);
                break;
            default:
                fix = options_.source == FlashOptions::Source::Port ? text(PortFix)
                                                                    : text(QueryGoneFix);
                break;
        }
        report_["status"] = statusName(status);
        const Sentence& words = statusWords(status);
        const std::string why = &words == &StatusOther ? text(words).arg(status) : text(words);
        return fail(ExitNoDevice, "cannot-open", text(CannotOpen).arg(where(), why), fix);
    }

    // Why the device is refused, with both values.
    std::string refusalReason() const {
        const ImageBytes image = embeddedImage();
        switch (verdict_) {
            case Verdict::WrongModel:
                return text(OtherModel).arg(info_.model).arg(ModelCode(image));
            case Verdict::WrongFirmware:
                return text(OldUpdater)
                    .arg(VersionText(info_.updaterVersion), VersionText(MinUpdaterVersion(image)));
            case Verdict::WrongSubmodel:
                return text(OtherSubmodel).arg(info_.submodel).arg(Submodel(image));
            case Verdict::Ready:
                break;
        }
        return {};
    }

    void reportInfo() {
        report_["model"] = info_.model;
        report_["serial"] = info_.serial;
        report_["currentVersion"] = info_.currentVersion == CorruptVersion
                                        ? TextCorrupt
                                        : VersionText(info_.currentVersion);
        report_["updaterVersion"] = VersionText(info_.updaterVersion);
        report_["submodel"] = info_.submodel;
        report_["verdict"] = verdictName(verdict_);
        report_["fits"] = verdict_ == Verdict::Ready;
        if (verdict_ != Verdict::Ready) {
            report_["refusal"] = refusalReason();
        }
    }

    void printInfo() {
        const std::string current = info_.currentVersion == CorruptVersion
                                        ? text(Corrupt)
                                        : VersionText(info_.currentVersion);
        row(LabelDevice, where());
        row(LabelModel, modelText(info_.model));
        row(LabelSerial, std::to_string(info_.serial));
        row(LabelCurrentVersion, current);
        row(LabelCurrentUpdater, VersionText(info_.updaterVersion));
        row(LabelSubmodel, std::to_string(info_.submodel));
        row(LabelVerdict, verdict_ == Verdict::Ready
                              ? text(Fits).arg(VersionText(MainVersion(embeddedImage())))
                              : text(RefusedValue).arg(refusalReason()));
    }

    int info() {
        reportInfo();
        if (!options_.json) {
            printInfo();
        }
        return ExitSuccess;
    }

    // Standard input is a terminal here. A Ctrl-C ends the wait for the answer: the read is not
    // restarted after the signal.
    bool confirmed(std::ostream& prompt) {
        if (options_.yes) {
            return true;
        }
        prompt << text(Confirm) << std::flush;
        std::string answer;
        if (env_.interrupted() || !std::getline(env_.in, answer)) {
            prompt << "\n";
            return false;
        }
        return !answer.empty() &&
               (answer[0] == 'y' || answer[0] == 'Y' || answer[0] == 'j' || answer[0] == 'J');
    }

    class Progress;

    int update();
    int transferEnded(const TransferResult& result, double seconds);

private:
    FlashOptions options_;
    FlashEnvironment& env_;
    std::uint8_t language_;
    Json report_ = Json::object();
    TraceFile trace_;
    FlashDevice device_;
    std::unique_ptr<TracingUsb> tracer_;
    std::unique_ptr<UpdateRecorder> recorder_;
    std::unique_ptr<DeviceLink> link_;
    bool querying_ = false;
    bool waitingShown_ = false;
    std::uint64_t queryStartUs_ = 0;
    DeviceInfo info_;
    Verdict verdict_ = Verdict::Ready;
};

// On a terminal one line redrawn in place, never wider than the terminal; elsewhere a line every
// ten blocks.
class Flash::Progress final : public TransferObserver {
public:
    Progress(std::ostream& out, bool terminal, const std::function<unsigned()>& columns,
             Clock& clock, std::uint8_t language)
        : out_(out),
          terminal_(terminal),
          columns_(columns),
          clock_(clock),
          language_(language),
          startUs_(clock.nowUs()) {}

    void frameAcknowledged(const TransferProgress& p) override {
        if (terminal_) {
            const unsigned width = columns_();
            const std::string line = progressLine(p, elapsedS(), language_, width);
            const auto length = static_cast<std::ptrdiff_t>(characters(line));
            // Blanks over what is left of a longer line before, never up to the last column.
            const std::ptrdiff_t room = static_cast<std::ptrdiff_t>(width) - 1 - length;
            const std::ptrdiff_t blanks =
                std::clamp<std::ptrdiff_t>(drawn_ - length, 0, std::max<std::ptrdiff_t>(room, 0));
            drawn_ = length;
            out_ << "\r" << line << std::string(static_cast<std::size_t>(blanks), ' ')
                 << std::flush;
        } else if (p.frame % 10 == 0 || p.frame == TransferFrameCount) {
            // A log behind a pipe sees each line at once.
            out_ << progressLine(p, elapsedS(), language_) << std::endl;
        }
    }
    void finish() {
        if (terminal_ && drawn_ > 0) {
            out_ << "\n";
        }
    }
    double elapsedS() const { return static_cast<double>(clock_.nowUs() - startUs_) / 1e6; }

private:
    std::ostream& out_;
    bool terminal_;
    const std::function<unsigned()>& columns_;
    Clock& clock_;
    std::uint8_t language_;
    std::uint64_t startUs_;
    std::ptrdiff_t drawn_ = 0;
};

int Flash::update() {
    reportInfo();
    if (!options_.json) {
        printInfo();
    }
    if (verdict_ != Verdict::Ready) {
        report_["outcome"] = "refused";
        return fail(ExitRefused, "refused", text(RefusedLine).arg(refusalReason()),
                    text(NothingSent));
    }
    std::ostream& talk = this->talk();
    if (!confirmed(talk)) {
        report_["outcome"] = "declined";
        if (env_.interrupted()) {
            return interruptedNothingSent();
        }
        return fail(ExitInterrupted, "declined", text(NothingSent));
    }
    if (env_.interrupted()) {
        report_["outcome"] = "declined";
        return interruptedNothingSent();
    }

    Progress progress(talk, options_.json ? env_.errIsTerminal : env_.outIsTerminal, env_.columns,
                      *device_.clock, language_);
    const TransferResult result = link_->sendFirmware(progress);
    progress.finish();
    if (recorder_) {
        recorder_->transferEnded(result);
    }
    return transferEnded(result, progress.elapsedS());
}

int Flash::transferEnded(const TransferResult& result, double seconds) {
    const TransferProgress& at = result.progress;
    const char* outcomes[] = {"not-opened", "completed", "failed", "interrupted"};
    report_["outcome"] = outcomes[static_cast<int>(result.outcome)];
    const unsigned acknowledged = result.outcome == TransferOutcome::Completed ? TransferFrameCount
                                  : result.outcome == TransferOutcome::Failed  ? at.frame - 1
                                                                               : at.frame;
    report_["frames"] = acknowledged;
    report_["resends"] = at.resends;
    report_["bytes"] = at.byteCounter;
    report_["seconds"] = std::round(seconds * 1000.0) / 1000.0;

    switch (result.outcome) {
        case TransferOutcome::Completed:
            talk() << text(Done)
                          .arg(at.byteCounter)
                          .arg(decimal(seconds, 1, language_))
                          .arg(at.resends)
                   << "\n"
                   << catalogueText(TxtRemoveCable, language_) << "\n";
            return ExitSuccess;
        case TransferOutcome::NotOpened:
            return explainOpenFailure(result.lastStatus);
        case TransferOutcome::Stopped:
            if (at.frame == 0) {
                return fail(ExitInterrupted, "interrupted", text(InterruptedBeforeFirstBlock),
                            text(TransferAdvice));
            }
            return fail(
                ExitInterrupted, "interrupted",
                text(InterruptedAfter).arg(blockName(at.frame, language_), hex4(at.flashAddress)),
                text(TransferAdvice));
        case TransferOutcome::Failed: {
            std::string reason = result.reason == FailureReason::DeviceGone
                                     ? text(DeviceWentAway)
                                     : text(NoAck).arg(protocol::MaxFrameAttempts);
            if (result.reason == FailureReason::NoAcknowledge) {
                reason += result.lastReply < 0 ? text(NoReply)
                          : result.lastReply == protocol::Nak
                              ? text(LastReply).arg("NAK")
                              : text(LastReply).arg(hex4(static_cast<unsigned>(result.lastReply)));
            }
            report_["failure"] = {
                {"block", blockName(at.frame, LangEnglish)},
                {"frame", at.frame},
                {"flashAddress", hex4(at.flashAddress)},
                {"reason",
                 result.reason == FailureReason::DeviceGone ? "device-gone" : "no-acknowledge"}};
            return fail(ExitTransferFailed, "transfer-failed",
                        text(TransferFailed)
                            .arg(blockName(at.frame, language_), hex4(at.flashAddress))
                            .arg(reason),
                        text(TransferAdvice));
        }
    }
    return ExitTransferFailed;
}

}  // namespace

int runFlash(const std::vector<std::string>& args, FlashEnvironment& env) {
    FlashOptions options;
    options.language = env.language;
    if (const auto error = parseFlashOptions(args, options)) {
        Json report = Json::object();
        const int code = usageError(env.err, report, *error, options.language);
        if (options.json) {
            report["exitCode"] = code;
            env.out << compact(report) << "\n";
        }
        return code;
    }
    if (options.help) {
        env.out << say(Usage, options.language);
        return ExitSuccess;
    }
    if (options.version) {
        env.out << "zelmark-flash " << ZELMARK_VERSION << " (firmware image "
                << VersionText(MainVersion(embeddedImage())) << ")\n";
        return ExitSuccess;
    }
    return Flash(options, env).run();
}

}  // namespace zelmark
