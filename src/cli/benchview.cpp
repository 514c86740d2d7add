/*
 * Presents a bench round: a table of every reading, the checks that stop the bench before sending,
 * a live line per device during the update and a closing summary, plus one JSON line per event
 * when the report is JSON. `readingsJudged` picks the devices to update and gives every other
 * device a Refused result. `updateEvent`, `quiet` and `updatesEnded` use the display that
 * `updatesStarting` creates. `results_` holds one optional result per device, filled when a device
 * is refused or finishes. The summary, exit code, record notes and `reportEnd` all read it.
 */
#include "benchview.h"

#include <algorithm>
#include <cmath>

#include "benchchecks.h"
#include "benchtexts.h"
#include "benchwords.h"
#include "boxtexts.h"
#include "devicesources.h"
#include "flashcommands.h"
#include "imageheader.h"
#include "progressline.h"
#include "roundrules.h"
#include "versioncheckwords.h"
#include "versiontext.h"

namespace zelmark {

using namespace flashtext;
using Json = nlohmann::json;

namespace {

// A table of text: each column as wide as its widest cell, two blanks between columns.
std::vector<std::string> tableLines(const std::vector<std::vector<std::string>>& rows) {
    // Each column is as wide as its widest cell by `characters`. Rows may differ in length, so
    // `widths` grows to the longest row. Cells "#" and "12" give width 2, so "#" is padded to 4.
    std::vector<std::size_t> widths;
    for (const auto& row : rows) {
        widths.resize(std::max(widths.size(), row.size()), 0);
        for (std::size_t c = 0; c < row.size(); ++c) {
            widths[c] = std::max(widths[c], characters(row[c]));
        }
    }
    std::vector<std::string> lines;
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c) {
            // The last cell of a row is not padded, so no line ends in blanks.
            line += c + 1 < row.size() ? padRight(row[c], widths[c] + 2) : row[c];
        }
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

BenchView::BenchView(const FlashOptions& options, FlashEnvironment& env, FlashReport& report,
                     const std::vector<AttachedDevice>& devices,
                     const std::vector<DeviceReading>& readings)
    : options_(options),
      env_(env),
      report_(report),
      devices_(devices),
      readings_(readings),
      results_(devices.size()) {}

BenchView::~BenchView() = default;

void BenchView::emit(Json line) {
    if (report_.json()) {
        // The replace handler turns invalid UTF-8 in strings into replacement characters instead
        // of throwing while dumping.
        env_.out << line.dump(-1, ' ', false, Json::error_handler_t::replace) << std::endl;
    }
}

void BenchView::read(std::size_t device) {
    const DeviceReading& reading = readings_[device];
    Json line = deviceHead(device);
    line["event"] = "read";
    // A reading that failed gets an `error` field with its problem text instead of the device
    // fields.
    if (reading.read()) {
        line.update(deviceFields(reading.info, reading.verdict, report_));
    } else {
        line["error"] = readingProblem(reading);
    }
    emit(std::move(line));
}

// The table; the bench stopped for its problems; for update, the devices that fit, the others
// refused.
int BenchView::readingsJudged(std::vector<std::size_t>& toUpdate) {
    // Checked before the table is drawn. No result exists yet, so every record note becomes this
    // reason through `recordNote`.
    if (env_.interrupted()) {
        stoppedBecause_ = "interrupted: nothing was sent";
        return report_.fail(ExitInterrupted, "interrupted", report_.text(InterruptedNothingSent));
    }
    drawTable();
    // The problem check comes before the command test, so `info` stops on the same problems as
    // `update`.
    if (const int code = stopForProblems(); code != ExitSuccess) {
        return code;
    }
    if (options_.command != "update") {
        return ExitSuccess;
    }
    // Each device not taken gets a Refused result now, so the summary and exit code count it.
    // Taken devices get a result only when they finish.
    for (std::size_t i = 0; i < readings_.size(); ++i) {
        if (takenForUpdate(readings_[i])) {
            toUpdate.push_back(i);
        } else {
            BenchResult refused;
            refused.outcome = BenchOutcome::Refused;
            refused.reading = readings_[i];
            results_[i] = std::move(refused);
        }
    }
    if (options_.again && !toUpdate.empty()) {
        if (const int code = keepThoseWorthAnotherTry(toUpdate); code != ExitSuccess) {
            return code;
        }
        // `--again` leaving nothing is a success, said with `NoneAgain`, not the refusal below.
        if (toUpdate.empty()) {
            report_.line(report_.text(NoneAgain).str());
            return ExitSuccess;
        }
    }
    // Reached empty only when no device fit. Every device then holds a Refused result, so the
    // summary lists all of them.
    if (toUpdate.empty()) {
        drawSummary();
        return report_.fail(ExitRefused, "refused", report_.text(NoneFits));
    }
    return ExitSuccess;
}

// update --again: of the devices that fit, only those whose last update did not send the whole
// image, by the records.
int BenchView::keepThoseWorthAnotherTry(std::vector<std::size_t>& toUpdate) {
    const std::optional<RecordFolder> folder = recordFolderFor(options_, env_);
    if (!folder) {
        // `--again` without a record folder fails as a usage error, since the choice depends on
        // the records.
        return report_.fail(ExitUsage, "no-records", report_.text(AgainNeedsRecords));
    }
    std::vector<RecordSummary> records;
    for (const std::filesystem::path& file : folder->records()) {
        // Records that `readRecordSummary` cannot read are skipped.
        if (std::optional<RecordSummary> summary = readRecordSummary(file)) {
            records.push_back(std::move(*summary));
        }
    }
    // `erase_if` keeps the remaining indexes in order. Each device left out is said with its index
    // and serial.
    std::erase_if(toUpdate, [&](std::size_t i) {
        if (worthAnotherTry(records, readings_[i].info)) {
            return false;
        }
        report_.line(report_.text(AgainLeftOut).arg(i).arg(readings_[i].info.serial).str());
        return true;
    });
    return ExitSuccess;
}

int BenchView::stopForProblems() {
    const std::vector<BenchProblem> problems = benchProblems(readings_, options_.expect);
    if (problems.empty()) {
        return ExitSuccess;
    }
    std::string said;
    Json reasons = Json::array();
    for (const BenchProblem& problem : problems) {
        std::string text;
        switch (problem.kind) {
            case BenchProblem::Kind::Unreadable: {
                // An Unreadable problem is reported for its first device only.
                const std::size_t i = problem.devices.front();
                text = report_.text(BenchUnreadable)
                           .arg(std::to_string(i), devices_[i].where)
                           .arg(readingProblem(readings_[i]));
                break;
            }
            case BenchProblem::Kind::SameSerial:
                text = report_.text(BenchSameSerial)
                           .arg(devicesList(problem.devices))
                           .arg(problem.serial);
                break;
            case BenchProblem::Kind::UnexpectedCount:
                text = report_.text(BenchCount).arg(problem.found).arg(problem.expected);
                break;
        }
        // `said` joins the problems with newlines for the text report, while `reasons` keeps each
        // one as its own JSON entry. Two problems A and B give "A\nB" and ["A","B"].
        said += (said.empty() ? "" : "\n") + text;
        reasons.push_back(text);
    }
    report_.set("problems", reasons);
    // No device has a result yet, so every record note carries this reason.
    stoppedBecause_ = "the bench was stopped before any transfer: " + said;
    return report_.fail(ExitBenchStopped, "bench-stopped", said, report_.text(BenchStopped));
}

std::string BenchView::question(std::size_t devices) const {
    return report_.text(ConfirmBench).arg(devices);
}

void BenchView::declined(bool interrupted) {
    // Only feeds the record notes. The report itself is left to the caller.
    stoppedBecause_ = interrupted ? "interrupted: nothing was sent" : "declined: nothing was sent";
}

void BenchView::updatesStarting(const std::vector<std::size_t>& devices) {
    updating_ = devices;
    std::vector<std::string> labels;
    for (const std::size_t i : devices) {
        labels.push_back(label(i));
    }
    // With JSON, standard output carries the lines from `emit`, so the check looks at the error
    // stream instead. Either way, the terminal must also be able to move its cursor. The
    // environment's clock is used when given, else `realClock_`.
    display_ = std::make_unique<BenchDisplay>(
        report_.talk(),
        (report_.json() ? env_.errIsTerminal : env_.outIsTerminal) && env_.terminalMovesCursor,
        env_.columns, labels, std::vector<std::string>(devices.size(), report_.text(Queued)),
        env_.clock ? *env_.clock : realClock_);
}

void BenchView::quiet() {
    if (display_) {
        display_->catchUp();
    }
}

// An event of a device's update: its line on the screen, and with --json a line of JSON.
void BenchView::updateEvent(const BenchEvent& event) {
    // The row is the device's position in `updating_`, the order `updatesStarting` gave the
    // display's labels.
    const auto row = static_cast<std::size_t>(
        std::find(updating_.begin(), updating_.end(), event.device) - updating_.begin());
    Json line = deviceHead(event.device);
    switch (event.kind) {
        case BenchEvent::Kind::TransferStarted:
            display_->show(row, report_.text(Sending), false);
            line["event"] = "transfer-started";
            break;
        case BenchEvent::Kind::Progress: {
            const unsigned frame = event.progress.frame;
            // Only frame 0, every tenth frame and the last go to a log and to JSON. Frame 20 is
            // logged and emitted; frame 7 only changes a terminal line and returns without JSON.
            const bool tenth = frame % 10 == 0 || frame == TransferFrameCount;
            display_->show(row, blockName(frame, report_.language()), tenth);
            if (!tenth) {
                return;
            }
            line["event"] = "progress";
            line["frame"] = frame;
            // The JSON block name is always English, whatever language the screen uses.
            line["block"] = blockName(frame, LangEnglish);
            break;
        }
        case BenchEvent::Kind::WaitingForReconnect:
            display_->show(row, report_.text(words::ReconnectNow), true);
            line["event"] = "waiting-for-reconnect";
            break;
        case BenchEvent::Kind::OtherConnected:
            display_->show(row,
                           words::say(words::OtherConnected, report_.language())
                               .arg(event.reading.info.serial),
                           true);
            line["event"] = "other-connected";
            line["answered"] = identityFields(event.reading.identity());
            break;
        case BenchEvent::Kind::Finished:
            // Stored first, because `deviceSummary` just below reads `results_[event.device]`.
            results_[event.device] = event.result;
            display_->show(row, outcomeText(event.device, event.result), true);
            line = deviceSummary(event.device);
            line["event"] = "finished";
            break;
        // Other kinds draw nothing and emit nothing.
        default:
            return;
    }
    emit(std::move(line));
}

int BenchView::updatesEnded() {
    // Pending states are drawn before the summary is written below the lines.
    display_->finish();
    drawSummary();
    const int code = exitCode();
    // Only an interruption is reported as a failure here; other codes are returned as they are.
    if (code == ExitInterrupted) {
        report_.fail(code, "interrupted", report_.text(OutcomeStopped));
    }
    return code;
}

// The round's end, as an exit code: 0 only when every device taken was updated.
int BenchView::exitCode() const {
    // A value outside the listed cases falls through to the transfer-failed code after the switch.
    switch (summarize(results_).end) {
        case RoundEnd::Updated:
            return ExitSuccess;
        case RoundEnd::NotVerified:
            return ExitNotVerified;
        case RoundEnd::SomeUpdated:
            return ExitSomeUpdated;
        case RoundEnd::Refused:
            return ExitRefused;
        case RoundEnd::NotSent:
            return ExitNotSent;
        case RoundEnd::Failed:
            return ExitTransferFailed;
        case RoundEnd::Stopped:
            return ExitInterrupted;
    }
    return ExitTransferFailed;
}

// ---- What each device is called and how it ended -------------------------------------------

std::string BenchView::label(std::size_t index) const {
    const DeviceReading& reading = readings_[index];
    // Index 2 at "/dev/ttyUSB2" with serial 4662 gives "#2 /dev/ttyUSB2  4662". The serial is left
    // off when the device was not read.
    return "#" + std::to_string(index) + " " + devices_[index].where +
           (reading.read() ? "  " + std::to_string(reading.info.serial) : "");
}

Json BenchView::deviceHead(std::size_t index) const {
    const DeviceReading& reading = readings_[index];
    const std::string& usbSerial = devices_[index].usbSerial;
    // An empty USB serial or an unread serial becomes JSON null, not "" or 0.
    return {{"index", index},
            {"device", devices_[index].where},
            {"usbSerial", usbSerial.empty() ? Json() : Json(usbSerial)},
            {"serial", reading.read() ? Json(reading.info.serial) : Json()}};
}

std::string BenchView::readingProblem(const DeviceReading& reading) const {
    return benchwords::readingProblem(reading, report_.language());
}

std::string BenchView::verdictCell(std::size_t index) const {
    return verdictShort(readings_[index], embeddedImage(), report_.language());
}

void BenchView::drawTable() {
    // A header row, then one row per reading. Unread devices show "-" in the serial and version
    // columns, and the updater column also shows "-" when the box texts have no updater version.
    std::vector<std::vector<std::string>> rows{
        {"#", report_.text(ColumnDevice), report_.text(ColumnUsbSerial), report_.text(ColumnSerial),
         report_.text(ColumnVersion), report_.text(ColumnUpdater), report_.text(ColumnVerdict)}};
    for (std::size_t i = 0; i < readings_.size(); ++i) {
        const DeviceReading& reading = readings_[i];
        const DeviceBoxTexts box = deviceBoxTexts(reading.info);
        rows.push_back({std::to_string(i), devices_[i].where,
                        devices_[i].usbSerial.empty() ? "-" : devices_[i].usbSerial,
                        reading.read() ? box.serialNumber : "-",
                        reading.read() ? box.currentVersion : "-",
                        reading.read() ? box.updaterVersion.value_or("-") : "-", verdictCell(i)});
    }
    for (const std::string& line : tableLines(rows)) {
        report_.line(line);
    }
}

// Of the result alone: it is also said on the device's own thread, for its record, the moment
// its road ends.
std::string BenchView::outcomeText(std::size_t, const BenchResult& result) const {
    // The index is unused, so the text depends on the result alone, as the device's own thread
    // words it.
    return benchwords::outcomeText(result, embeddedImage(), report_.language());
}

// One row per device: its serial, the version before and after, how long it took and the
// outcome, the longest last.
void BenchView::drawSummary() {
    std::vector<std::vector<std::string>> rows{
        {"#", report_.text(ColumnSerial), report_.text(ColumnBefore), report_.text(ColumnAfter),
         report_.text(ColumnTime), report_.text(ColumnOutcome)}};
    for (std::size_t i = 0; i < results_.size(); ++i) {
        // Devices that never got a result, because they were neither refused nor finished, are
        // left out.
        if (!results_[i]) {
            continue;
        }
        const BenchResult& result = *results_[i];
        const DeviceBoxTexts before = deviceBoxTexts(readings_[i].info);
        std::string after = "-";
        // The version after comes from the version check when it read the device. Otherwise an
        // Updated device is shown with the embedded image's main version, and anything else with
        // "-".
        if (result.check && result.check->reading.read()) {
            after = deviceBoxTexts(result.check->reading.info).currentVersion;
        } else if (result.outcome == BenchOutcome::Updated) {
            after = VersionText(MainVersion(embeddedImage()));
        }
        rows.push_back({std::to_string(i), before.serialNumber, before.currentVersion, after,
                        decimal(result.seconds, 1, report_.language()) + " s",
                        outcomeText(i, result)});
    }
    std::ostream& out = report_.talk();
    for (const std::string& line : tableLines(rows)) {
        out << line << "\n";
    }
    const RoundSummary summary = summarize(results_);
    out << report_.text(BenchTotal).arg(summary.updated).arg(summary.taken).str() << "\n";
}

// What update --json tells of one device, for this one.
Json BenchView::deviceSummary(std::size_t index) const {
    Json fields = deviceHead(index);
    // Requires a result at this index; `reportEnd` checks first and `updateEvent` has just stored
    // it.
    const BenchResult& result = *results_[index];
    const DeviceReading& read = readings_[index];
    fields.update(deviceFields(read.info, read.verdict, report_));
    if (result.transfer) {
        fields.update(transferFields(*result.transfer, result.transferSeconds));
    }
    const char* outcome = "failed";
    // NotVerified counts as completed because the image was sent. Failed and Gone become
    // "not-sent" when `nothingSent` holds.
    switch (result.outcome) {
        case BenchOutcome::Updated:
        case BenchOutcome::NotVerified:
            outcome = "completed";
            break;
        case BenchOutcome::Refused:
            outcome = "refused";
            break;
        case BenchOutcome::Swapped:
            outcome = "swapped";
            break;
        case BenchOutcome::Stopped:
            outcome = "interrupted";
            break;
        case BenchOutcome::Failed:
        case BenchOutcome::Gone:
            outcome = nothingSent(result) ? "not-sent" : "failed";
            break;
    }
    fields["outcome"] = outcome;
    // When nothing was sent, the identity that was checked is given. The one that answered is
    // added only when another device answered in its place.
    if (nothingSent(result)) {
        fields["checked"] = identityFields(read.identity());
        if (result.answered == Answerer::Another && result.inItsPlace) {
            fields["answered"] = identityFields(result.inItsPlace->identity());
        }
    }
    // A message is added only when no transfer was recorded or nothing was sent, and never for a
    // refusal, whose verdict is already among the device fields.
    if ((!result.transfer || nothingSent(result)) && result.outcome != BenchOutcome::Refused) {
        fields["message"] = outcomeText(index, result);
    }
    if (result.check) {
        fields["verify"] = versionCheckFields(*result.check);
    }
    // Rounded to milliseconds: 1.23456 s becomes 1.235.
    fields["seconds"] = std::round(result.seconds * 1000.0) / 1000.0;
    return fields;
}

// The summary's "devices": each device as far as it came, whatever ended the bench.
void BenchView::reportEnd() {
    Json devices = Json::array();
    // Devices without a result were never taken: the bench stopped or the user declined. They get
    // their reading instead.
    for (std::size_t i = 0; i < readings_.size(); ++i) {
        if (results_[i]) {
            devices.push_back(deviceSummary(i));
            continue;
        }
        Json fields = deviceHead(i);
        if (readings_[i].read()) {
            fields.update(deviceFields(readings_[i].info, readings_[i].verdict, report_));
        } else {
            fields["error"] = readingProblem(readings_[i]);
        }
        if (options_.command == "update") {
            fields["outcome"] = "not-sent";  // the bench stopped, or the user said no
        }
        devices.push_back(std::move(fields));
    }
    // With no readings, "devices" is left unset rather than given as an empty array.
    if (!readings_.empty()) {
        report_.set("devices", devices);
    }
}

std::string BenchView::devicesList(const std::vector<std::size_t>& devices) const {
    std::string list;
    for (std::size_t i = 0; i < devices.size(); ++i) {
        // {1, 3, 4} gives "1, 3 & 4", {1, 3} gives "1 & 3", and {1} gives "1".
        list += (i == 0 ? "" : i + 1 == devices.size() ? " & " : ", ") + std::to_string(devices[i]);
    }
    return list;
}

// ---- The records -----------------------------------------------------------------------------

// A device's line as it ends: its label and its outcome.
std::function<std::string(std::size_t, const BenchResult&)> BenchView::shownAtRoadsEnd() {
    // The lambda captures `this`, so it must not be called after this view is destroyed.
    return [this](std::size_t index, const BenchResult& result) {
        return label(index) + "  " + outcomeText(index, result);
    };
}

std::string BenchView::shownOf(std::size_t index) const {
    // A finished device shows its outcome, and any other device its verdict cell.
    return results_[index] ? label(index) + "  " + outcomeText(index, *results_[index])
                           : label(index) + "  " + verdictCell(index);
}

std::string BenchView::recordNote(std::size_t index) const {
    // Empty for devices with a result; otherwise the reason stored by an interruption, a stop or a
    // refusal to confirm, which stays empty if none happened.
    return results_[index] ? std::string() : stoppedBecause_;
}

}  // namespace zelmark
