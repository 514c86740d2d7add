/*
 * Presents an info or update run on one Zelmark: it turns the device reading, the transfer's
 * events and the final result into rows, messages and exit codes, all written through FlashReport.
 * The report's set stores fields, talk carries running text and fail reports the error that ends
 * the run. The caller drives it in order: readingsJudged, then question and declined, then
 * updatesStarting, which builds the progress line that updateEvent and updatesEnded use, then
 * recordNote and shownOf for the update record. Only the first reading and result are read, so
 * both must hold this device's entry.
 */
#include "onedeviceview.h"

#include <algorithm>
#include <cstddef>
#include <ostream>

#include "benchtexts.h"
#include "flashcommands.h"
#include "flashtexts.h"
#include "imageheader.h"
#include "openfailuretext.h"
#include "progressline.h"
#include "roundrules.h"
#include "versioncheckwords.h"

namespace zelmark {

using namespace flashtext;

namespace {

// Returns a reference to the constant itself, not a copy: explainOpenFailure compares the address
// with StatusOther to decide whether the numeric status must be filled in. Any status not listed
// falls to StatusOther.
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
        case SiNotDistinct:
            return StatusNotDistinct;
        default:
            return StatusOther;
    }
}

// The catalogue's incomplete-update sentence and its try-again sentence joined by one space, given
// as the fix after an interrupted or failed transfer.
std::string tryAgain(const FlashReport& report) {
    return report.text(TxtUpdateIncomplete).str() + " " + report.text(TryAgain).str();
}

}  // namespace

// On a terminal one line redrawn in place, never wider than the terminal; elsewhere a line every
// ten blocks.
class OneDeviceView::ProgressLine {
public:
    // language_ fixes the language of every progress line this object draws, and out_ is the
    // report's talk stream chosen by updatesStarting.
    ProgressLine(std::ostream& out, bool terminal, const std::function<unsigned()>& columns,
                 std::uint8_t language)
        : out_(out), terminal_(terminal), columns_(columns), language_(language) {}

    // On a terminal the width is asked again on every frame, so a resized window is followed.
    // Elsewhere, frames 0, 10, 20, ... and the final frame TransferFrameCount are printed: with 45
    // frames that is 0, 10, 20, 30, 40 and 45.
    void show(const TransferProgress& p, double seconds) {
        if (terminal_) {
            const unsigned width = columns_();
            redraw(progressLine(p, seconds, language_, width), width);
        } else if (p.frame % 10 == 0 || p.frame == TransferFrameCount) {
            // A log behind a pipe sees each line at once.
            out_ << progressLine(p, seconds, language_) << std::endl;
        }
    }
    // A newline is written only when something was drawn, and drawn_ returns to 0, so a second
    // call is harmless; updatesEnded calls this again after the TransferEnded event already did.
    void finish() {
        if (terminal_ && drawn_ > 0) {
            out_ << "\n";
            drawn_ = 0;
        }
    }

private:
    // Blanks over what is left of a longer line before, never up to the last column.
    void redraw(const std::string& line, unsigned width) {
        // Example: the line before was 50 characters, the new one 42 and the width 80, so room is
        // 80 - 1 - 42 = 37 and blanks is clamp(8, 0, 37) = 8. At width 45, room is 2, so only 2
        // blanks are written and the last column stays free, so the cursor never wraps.
        const auto length = static_cast<std::ptrdiff_t>(characters(line));
        const std::ptrdiff_t room = static_cast<std::ptrdiff_t>(width) - 1 - length;
        const std::ptrdiff_t blanks =
            std::clamp<std::ptrdiff_t>(drawn_ - length, 0, std::max<std::ptrdiff_t>(room, 0));
        drawn_ = length;
        out_ << "\r" << line << std::string(static_cast<std::size_t>(blanks), ' ') << std::flush;
    }

    std::ostream& out_;
    bool terminal_;
    // A reference to the environment's function, not a copy: the FlashEnvironment must outlive
    // this line.
    const std::function<unsigned()>& columns_;
    std::uint8_t language_;
    // Length of the line now on screen; 0 once finish has ended it, so the next redraw blanks
    // nothing.
    std::ptrdiff_t drawn_ = 0;
};

// Every member except shown_ is a reference to an object the caller owns, so each must outlive the
// view; shown_ may be null.
OneDeviceView::OneDeviceView(const FlashOptions& options, FlashEnvironment& env,
                             FlashReport& report, const AttachedDevice& device,
                             const std::vector<DeviceReading>& readings,
                             const std::vector<std::optional<BenchResult>>& results,
                             const OutputCopy* shown)
    : options_(options),
      env_(env),
      report_(report),
      device_(device),
      readings_(readings),
      results_(results),
      shown_(shown) {}

OneDeviceView::~OneDeviceView() = default;

const std::string& OneDeviceView::where() const {
    return device_.where;
}

void OneDeviceView::stillReading(std::size_t) {
    // The index is ignored, since there is one device. The wait is given in whole seconds by
    // integer division, so a limit of 2500 ms would read "up to 2 s".
    env_.err << report_.text(Waiting).arg(protocol::CaptureSilenceLimitMs / 1000).str()
             << std::endl;
}

// The device's values and verdict in rows; for update, a device the image fits is the one to
// update, any other is refused.
int OneDeviceView::readingsJudged(std::vector<std::size_t>& toUpdate) {
    // The device field is set before any check, so even a failed reading reports which device it
    // was.
    const DeviceReading& reading = readings_.front();
    report_.set("device", where());
    if (!reading.read()) {
        return readingFailed(reading);
    }
    // An interruption is noticed only after a successful reading, before any row is shown, and
    // reports that nothing was sent.
    if (env_.interrupted()) {
        return report_.fail(ExitInterrupted, "interrupted", report_.text(InterruptedNothingSent));
    }
    reportDevice(where(), reading.info, reading.verdict, report_);
    // Commands other than update end successfully here, whatever the verdict; only update turns an
    // unfit device into a refusal with exit code 4.
    if (options_.command != "update") {
        return ExitSuccess;
    }
    if (!takenForUpdate(reading)) {
        report_.set("outcome", "refused");
        return report_.fail(
            ExitRefused, "refused",
            report_.text(RefusedLine).arg(refusalReason(reading.info, reading.verdict, report_)),
            report_.text(NothingSent));
    }
    // Index 0, the single device, is the one to update.
    toUpdate = {0};
    return ExitSuccess;
}

// No device, one that does not open or went away, or a reply without a whole record.
int OneDeviceView::readingFailed(const DeviceReading& reading) {
    // A device that did not open or went away is told apart by the result. Every other failed
    // reading is told apart by its byte count: 0 bytes gives no-answer with exit code 3, and 12
    // bytes, for example, gives unreadable-reply with exit code 5.
    switch (reading.result) {
        case DeviceReading::Result::NotOpened:
            return explainOpenFailure(reading.openStatus);
        case DeviceReading::Result::Gone:
            return report_.fail(ExitNoDevice, "device-gone", report_.text(QueryGone).arg(where()),
                                report_.text(QueryGoneFix));
        case DeviceReading::Result::NoAnswer:
        case DeviceReading::Result::Unreadable:
        case DeviceReading::Result::Read:
            break;
    }
    if (env_.interrupted()) {
        return report_.fail(ExitInterrupted, "interrupted", report_.text(InterruptedNothingSent));
    }
    if (reading.replyBytes == 0) {
        return report_.fail(ExitNoDevice, "no-answer", report_.text(NoAnswer).arg(where()),
                            report_.text(NoAnswerFix));
    }
    return report_.fail(ExitUnreadableReply, "unreadable-reply",
                        report_.text(UnreadableReply).arg(where()).arg(reading.replyBytes));
}

// The window's text where it has one for the reason, else the tool's own fix. Several Zelmarks
// with none chosen are no device that failed to open: none was opened, and the tool says how to
// take one of them or all.
int OneDeviceView::explainOpenFailure(SiStatus status) {
    // No device found is reported without a status field. Every later case records the status name
    // before failing.
    if (status == SiDeviceNotFound) {
        return report_.fail(ExitNoDevice, "no-device", report_.text(NoDevice));
    }
    report_.set("status", statusName(status));
    if (status == SiSeveralDevices) {
        return report_.fail(ExitNoDevice, "several-devices", report_.text(SeveralAttached),
                            report_.text(ChooseOneOrAll));
    }
    std::string fix;
    if (const auto text = openFailureText(status)) {
        // The catalogue's text for this status, when it has one, comes before the tool's own
        // fixes.
        fix = report_.text(*text);
    } else {
        fix = options_.source == FlashOptions::Source::Port ? report_.text(PortFix)
                                                            : report_.text(QueryGoneFix);
    }
    // Only StatusOther takes the numeric status as its %1; the named statuses are used as they
    // stand.
    const Texts& words = statusWords(status);
    const std::string why =
        &words == &StatusOther ? report_.text(words).arg(status) : report_.text(words);
    return report_.fail(ExitNoDevice, "cannot-open", report_.text(CannotOpen).arg(where(), why),
                        fix);
}

// The index is ignored: the one device always gets the same Confirm prompt.
std::string OneDeviceView::question(std::size_t) const {
    return report_.text(Confirm);
}

// Only the outcome field is recorded; the bool argument is ignored.
void OneDeviceView::declined(bool) {
    report_.set("outcome", "declined");
}

// With --json the terminal test is of standard error, otherwise of standard output, matched to
// where the report's talk stream is taken to write.
void OneDeviceView::updatesStarting(const std::vector<std::size_t>&) {
    progress_ = std::make_unique<ProgressLine>(
        report_.talk(), options_.json ? env_.errIsTerminal : env_.outIsTerminal, env_.columns,
        report_.language());
}

// Must follow updatesStarting, since Progress and TransferEnded use progress_.
void OneDeviceView::updateEvent(const BenchEvent& event) {
    switch (event.kind) {
        case BenchEvent::Kind::TransferStarted:
            transferStartUs_ = event.atUs;
            break;
        case BenchEvent::Kind::Progress:
            // Elapsed seconds come from microseconds since TransferStarted: an event 3,500,000 µs
            // after the start shows 3.5 s.
            progress_->show(event.progress,
                            static_cast<double>(event.atUs - transferStartUs_) / 1e6);
            break;
        case BenchEvent::Kind::TransferEnded:
            // The progress line is ended first, so the outcome starts on its own line; the code is
            // kept so updatesEnded does not report the outcome a second time.
            progress_->finish();
            transferCode_ = transferEnded(event.result);
            break;
        case BenchEvent::Kind::WaitingForReconnect:
            // The wait is shown in whole seconds: ReconnectWaitMs divided by 1000.
            report_.talk() << report_.text(VerifyUnplug)
                                  .arg(report_.text(words::ReconnectNow).str())
                                  .arg(protocol::ReconnectWaitMs / 1000)
                                  .str()
                           << std::endl;
            break;
        case BenchEvent::Kind::OtherConnected:
            // %1 is the serial of the device now answering and %2 the serial of the one checked
            // before the update.
            report_.talk() << report_.text(OtherConnectedWaiting)
                                  .arg(event.reading.info.serial)
                                  .arg(readings_.front().info.serial)
                                  .str()
                           << std::endl;
            break;
        default:
            break;
    }
}

// results_.front() is dereferenced, so it must hold a value by now. The stored code is used when a
// TransferEnded event came; otherwise the outcome is reported here. The version check runs only
// after a successful transfer that has a check.
int OneDeviceView::updatesEnded() {
    progress_->finish();
    const BenchResult& result = *results_.front();
    const int code = transferCode_ ? *transferCode_ : transferEnded(result);
    if (code != ExitSuccess || !result.check) {
        return code;
    }
    return versionChecked(result);
}

int OneDeviceView::transferEnded(const BenchResult& result) {
    // No transfer record means the run stopped before the transfer began, reported as an
    // interruption with nothing sent.
    if (!result.transfer) {  // stopped before its transfer began
        return report_.fail(ExitInterrupted, "interrupted", report_.text(InterruptedNothingSent));
    }
    const TransferResult& transfer = *result.transfer;
    const TransferProgress& at = transfer.progress;
    const nlohmann::json fields = transferFields(transfer, result.transferSeconds);
    // Every transfer field is copied into the report before the outcome is judged, so failures
    // carry them too.
    for (const auto& [key, value] : fields.items()) {
        report_.set(key, value);
    }
    switch (transfer.outcome) {
        case TransferOutcome::Completed:
            report_.talk() << report_.text(Done)
                                  .arg(at.byteCounter)
                                  .arg(decimal(result.transferSeconds, 1, report_.language()))
                                  .arg(at.resends)
                                  .str()
                           << "\n"
                           << report_.text(TxtRemoveCable).str() << "\n";
            return ExitSuccess;
        case TransferOutcome::NotOpened:
            return explainOpenFailure(transfer.lastStatus);
        case TransferOutcome::NotSent:
            return notSent(result);
        case TransferOutcome::Stopped:
            // Frame 0 means no block was acknowledged yet, so there is no block to name.
            if (at.frame == 0) {
                return report_.fail(ExitInterrupted, "interrupted",
                                    report_.text(InterruptedBeforeFirstBlock), tryAgain(report_));
            }
            return report_.fail(
                ExitInterrupted, "interrupted",
                report_.text(InterruptedAfter).arg(blockPlace(at, report_.language())),
                tryAgain(report_));
        case TransferOutcome::Failed:
            // Replies that could not be matched to the frames sent give exit code 11; every other
            // failure gives exit code 1.
            return report_.fail(transfer.reason == FailureReason::RepliesUnclear
                                    ? ExitRepliesUnclear
                                    : ExitTransferFailed,
                                "transfer-failed",
                                report_.text(TransferFailed)
                                    .arg(blockPlace(at, report_.language()))
                                    .arg(failureReason(transfer, report_)),
                                tryAgain(report_));
    }
    // Reached only for an outcome value outside the five handled cases.
    return ExitTransferFailed;
}

// The device that was checked is not the one there now: which one answered, or that it went
// away, and that nothing was sent.
int OneDeviceView::notSent(const BenchResult& result) {
    const DeviceIdentity checked = readings_.front().identity();
    report_.set("checked", identityFields(checked));
    // Counts as another device only when another answered and its reading is present; otherwise
    // the device is reported as gone. Both cases exit with code 10.
    const bool another = result.answered == Answerer::Another && result.inItsPlace;
    if (another) {
        report_.set("answered", identityFields(result.inItsPlace->identity()));
    }
    report_.set("outcome", "not-sent");
    const std::string said =
        words::notSentText(checked, result.answered, result.inItsPlace, report_.language());
    // The sentence from notSentText gets a capital and a full stop here, so it can stand as the
    // message.
    return report_.fail(ExitNotSent, another ? "another-device" : "device-gone",
                        capitalized(said) + ".", report_.text(NotSentFix));
}

int OneDeviceView::versionChecked(const BenchResult& result) {
    // The previous version from the first reading is passed along so the text can set it beside
    // the version now seen.
    const VersionCheck& check = *result.check;
    report_.set("verify", versionCheckFields(check));
    const std::string said =
        versionCheckText(check, readings_.front().info.currentVersion, report_);
    switch (check.result) {
        case VersionCheck::Result::Verified:
            report_.talk() << said << "\n";
            return ExitSuccess;
        case VersionCheck::Result::Stopped:
            return report_.fail(ExitInterrupted, "interrupted", said);
        // Any result besides Verified and Stopped means the device's new version was not seen, so
        // the exit code is 8.
        default:
            return report_.fail(ExitNotVerified, "not-verified",
                                report_.text(NotVerifiedLine).arg(said));
    }
}

std::string OneDeviceView::shownOf(std::size_t) const {
    // Empty when no output copy was given.
    return shown_ ? shown_->text() : std::string();
}

// The outcome the road's own steps did not name (no device, no answer, declined, ...) is the
// tool's message.
std::string OneDeviceView::recordNote(std::size_t) const {
    // Refusals, transfer failures and not-sent outcomes are left out, as the note for them is
    // given elsewhere. Any other error gives "key: message", e.g. "no-answer: The device did not
    // answer (/dev/ttyUSB0).".
    const std::string error = report_.field("error");
    if (error.empty() || error == "refused" || error == "transfer-failed" ||
        report_.field("outcome") == "not-sent") {
        return {};
    }
    return error + ": " + report_.field("message");
}

}  // namespace zelmark
