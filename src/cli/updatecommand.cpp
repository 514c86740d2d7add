// zelmark-flash update: the device's values and the verdict, the confirmation, and the transfer
// with its progress on the terminal.
#include <algorithm>
#include <cmath>
#include <istream>

#include "benchtexts.h"
#include "flashcommands.h"
#include "flashtexts.h"
#include "imageheader.h"
#include "progressline.h"
#include "versioncheckwords.h"

namespace zelmark {

using namespace flashtext;

namespace {

std::string hex4(unsigned value) {
    return hexNumber(value, 4);
}

// On a terminal one line redrawn in place, never wider than the terminal; elsewhere a line every
// ten blocks.
class Progress final : public TransferObserver {
public:
    // The start time is taken here, so elapsedS() counts from just before sendFirmware. columns_
    // keeps a reference to the caller's std::function, which must outlive this object; env.columns
    // does.
    Progress(std::ostream& out, bool terminal, const std::function<unsigned()>& columns,
             Clock& clock, std::uint8_t language)
        : out_(out),
          terminal_(terminal),
          columns_(columns),
          clock_(clock),
          language_(language),
          startUs_(clock.nowUs()) {}

    // On a terminal the width is read again for each frame, so a resized window is followed.
    // Elsewhere only frames 10, 20, 30 and so on, and the last frame, are written.
    void frameAcknowledged(const TransferProgress& p) override {
        if (terminal_) {
            const unsigned width = columns_();
            redraw(progressLine(p, elapsedS(), language_, width), width);
        } else if (p.frame % 10 == 0 || p.frame == TransferFrameCount) {
            // A log behind a pipe sees each line at once.
            out_ << progressLine(p, elapsedS(), language_) << std::endl;
        }
    }
    // Ends the redrawn line so that the result lines start on a line of their own; nothing was
    // drawn without a terminal, so nothing is added then.
    void finish() {
        if (terminal_ && drawn_ > 0) {
            out_ << "\n";
        }
    }
    // Microseconds to seconds: 2'500'000 µs gives 2.5.
    double elapsedS() const { return static_cast<double>(clock_.nowUs() - startUs_) / 1e6; }

private:
    // Blanks over what is left of a longer line before, never up to the last column.
    void redraw(const std::string& line, unsigned width) {
        const auto length = static_cast<std::ptrdiff_t>(characters(line));
        // The last column stays free. With width 80, a line of 70 before and 60 now: room = 80 - 1
        // - 60 = 19, blanks = clamp(10, 0, 19) = 10. If the window shrank to 65, room = 4 and only
        // 4 blanks are written. A line of 79 or more gets none.
        const std::ptrdiff_t room = static_cast<std::ptrdiff_t>(width) - 1 - length;
        const std::ptrdiff_t blanks =
            std::clamp<std::ptrdiff_t>(drawn_ - length, 0, std::max<std::ptrdiff_t>(room, 0));
        // Only the text's length is kept, not the blanks, so the next redraw covers just what was
        // visible.
        drawn_ = length;
        // The carriage return goes back to the line's start, and the flush is needed because no
        // newline follows.
        out_ << "\r" << line << std::string(static_cast<std::size_t>(blanks), ' ') << std::flush;
    }

    std::ostream& out_;
    bool terminal_;
    const std::function<unsigned()>& columns_;
    Clock& clock_;
    std::uint8_t language_;
    std::uint64_t startUs_;
    std::ptrdiff_t drawn_ = 0;
};

}  // namespace

// Standard input is a terminal here. A Ctrl-C ends the wait for the answer: the read is not
// restarted after the signal.
bool confirmed(const FlashOptions& options, FlashEnvironment& env, FlashReport& report,
               const std::string& question) {
    if (options.yes) {
        return true;
    }
    report.talk() << question << std::flush;
    std::string answer;
    // A failed read (end of input, or the empty read a Ctrl-C leaves) counts as no. The newline
    // keeps the next output off the question's line.
    if (env.interrupted() || !std::getline(env.in, answer)) {
        report.talk() << "\n";
        return false;
    }
    // Only the first character counts: "yes", "Ja" and "y" accept. "n", an empty line and any
    // other answer decline.
    return !answer.empty() &&
           (answer[0] == 'y' || answer[0] == 'Y' || answer[0] == 'j' || answer[0] == 'J');
}

namespace {

std::string tryAgain(const FlashReport& report) {
    return report.text(TxtUpdateIncomplete).str() + " " + report.text(TryAgain).str();
}

}  // namespace

// Why the frame was not acknowledged: gone, or the attempts and the last reply.
std::string failureReason(const TransferResult& result, const FlashReport& report) {
    return words::failureReason(result, report.language());
}

namespace {

// at.frame is the frame that was not acknowledged.
int transferFailed(const TransferResult& result, FlashReport& report) {
    const TransferProgress& at = result.progress;
    return report.fail(ExitTransferFailed, "transfer-failed",
                       report.text(TransferFailed)
                           .arg(blockPlace(at, report.language()))
                           .arg(failureReason(result, report)),
                       tryAgain(report));
}

int transferStopped(const TransferProgress& at, FlashReport& report) {
    // Frame 0: no block had been reached yet, so no block place is named.
    if (at.frame == 0) {
        return report.fail(ExitInterrupted, "interrupted", report.text(InterruptedBeforeFirstBlock),
                           tryAgain(report));
    }
    return report.fail(ExitInterrupted, "interrupted",
                       report.text(InterruptedAfter).arg(blockPlace(at, report.language())),
                       tryAgain(report));
}

int transferEnded(const TransferResult& result, double seconds, FlashSession& session,
                  FlashReport& report) {
    const TransferProgress& at = result.progress;
    const nlohmann::json fields = transferFields(result, seconds);
    // The transfer's fields go into the report as top-level keys, whatever the outcome.
    for (const auto& [key, value] : fields.items()) {
        report.set(key, value);
    }
    switch (result.outcome) {
        case TransferOutcome::Completed:
            report.talk() << report.text(Done)
                                 .arg(at.byteCounter)
                                 .arg(decimal(seconds, 1, report.language()))
                                 .arg(at.resends)
                                 .str()
                          << "\n"
                          << report.text(TxtRemoveCable).str() << "\n";
            return ExitSuccess;
        case TransferOutcome::NotOpened:
            return session.explainOpenFailure(result.lastStatus);
        case TransferOutcome::Stopped:
            return transferStopped(at, report);
        case TransferOutcome::Failed:
            return transferFailed(result, report);
    }
    // Reached only when outcome holds a value outside the four cases.
    return ExitTransferFailed;
}

}  // namespace

nlohmann::json transferFields(const TransferResult& result, double seconds) {
    const TransferProgress& at = result.progress;
    // Indexed by the outcome's integer value, so this order must follow TransferOutcome's
    // declaration.
    const char* outcomes[] = {"not-opened", "completed", "failed", "interrupted"};
    // A failure at frame 40 means frames up to 39 were acknowledged. For a stopped transfer,
    // at.frame is taken as the count.
    const unsigned acknowledged = result.outcome == TransferOutcome::Completed ? TransferFrameCount
                                  : result.outcome == TransferOutcome::Failed  ? at.frame - 1
                                                                               : at.frame;
    nlohmann::json fields = {{"outcome", outcomes[static_cast<int>(result.outcome)]},
                             {"frames", acknowledged},
                             {"resends", at.resends},
                             {"bytes", at.byteCounter},
                             {"seconds", std::round(seconds * 1000.0) / 1000.0}};
    if (result.outcome == TransferOutcome::Failed) {
        // Only a failed transfer gets this object. The block name is always in English, so the
        // JSON is the same in every language.
        fields["failure"] = {
            {"block", blockName(at.frame, LangEnglish)},
            {"frame", at.frame},
            {"flashAddress", hex4(at.flashAddress)},
            {"reason",
             result.reason == FailureReason::DeviceGone ? "device-gone" : "no-acknowledge"}};
    }
    return fields;
}

int updateCommand(const FlashOptions& options, FlashEnvironment& env, FlashSession& session,
                  FlashReport& report) {
    // The device's values are reported before any decision, so a refusal still shows them.
    reportDevice(session, report);
    if (session.verdict() != Verdict::Ready) {
        report.set("outcome", "refused");
        return report.fail(
            ExitRefused, "refused",
            report.text(RefusedLine).arg(refusalReason(session.info(), session.verdict(), report)),
            report.text(NothingSent));
    }
    // The interruption is tested after the question: a Ctrl-C while it waits gives "interrupted",
    // not "declined". Both cases set the outcome "declined" and use the same exit code.
    const bool yes = confirmed(options, env, report, report.text(Confirm));
    if (!yes || env.interrupted()) {
        report.set("outcome", "declined");
        if (env.interrupted()) {
            return report.fail(ExitInterrupted, "interrupted", report.text(InterruptedNothingSent));
        }
        return report.fail(ExitInterrupted, "declined", report.text(NothingSent));
    }
    // With JSON output, the progress line's terminal test uses the standard error's, otherwise the
    // standard output's.
    Progress progress(report.talk(), options.json ? env.errIsTerminal : env.outIsTerminal,
                      env.columns, session.clock(), report.language());
    const TransferResult result = session.link().sendFirmware(progress);
    // The session hears the result before anything more is written. finish() must come before
    // transferEnded, so the result's lines do not continue the progress line.
    session.transferEnded(result);
    progress.finish();
    const int code = transferEnded(result, progress.elapsedS(), session, report);
    // Verification runs only after a completed transfer, and only when asked for.
    if (code != ExitSuccess || !options.verify) {
        return code;
    }
    return verifyNewVersion(env, session, report);
}

// The device restarts into its new program once it has been unplugged and connected again; then
// it is asked its version.
int verifyNewVersion(FlashEnvironment& env, FlashSession& session, FlashReport& report) {
    // Whole seconds by integer division: a wait of 2500 ms would be shown as 2.
    report.talk() << report.text(VerifyUnplug).arg(protocol::ReconnectWaitMs / 1000).str()
                  << std::endl;
    // The interruption test is handed on, so a Ctrl-C ends the wait for unplugging and
    // reconnecting.
    const VersionCheck check = checkNewVersion(session.link(), session.clock(), embeddedImage(),
                                               LinkHooks{{}, env.interrupted});
    session.versionChecked(check);
    report.set("verify", versionCheckFields(check));
    const std::string said = versionCheckText(check, session.info().currentVersion, report);
    // Only Verified succeeds and Stopped is an interruption. Every other result (another version,
    // not unplugged, not reconnected, unreadable) ends with ExitNotVerified.
    switch (check.result) {
        case VersionCheck::Result::Verified:
            report.talk() << said << "\n";
            return ExitSuccess;
        case VersionCheck::Result::Stopped:
            return report.fail(ExitInterrupted, "interrupted", said);
        default:
            return report.fail(ExitNotVerified, "not-verified",
                               report.text(NotVerifiedLine).arg(said));
    }
}

}  // namespace zelmark
