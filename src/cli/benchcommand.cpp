// zelmark-flash info and update on a service bench: every device read at once and shown in a
// table, the bench stopped before anything is sent when a device cannot be read, two answer with
// one serial number or the count is not the one expected; then, after one confirmation, every
// fitting device updated side by side, each on its own line, and a summary.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <optional>

#include "bench.h"
#include "benchchecks.h"
#include "benchdisplay.h"
#include "benchtexts.h"
#include "boxtexts.h"
#include "flashcommands.h"
#include "flashsession.h"
#include "imageheader.h"
#include "progressline.h"
#include "tracefile.h"
#include "versioncheckwords.h"
#include "versiontext.h"

namespace zelmark {

using namespace flashtext;
using Json = nlohmann::json;

namespace {

// How often the program looks at Ctrl-C while it waits for the bench's events.
constexpr std::chrono::milliseconds EventWait{50};

// A table of text: each column as wide as its widest cell, two blanks between columns.
std::vector<std::string> tableLines(const std::vector<std::vector<std::string>>& rows) {
    // Each column's width is the most characters() any cell in it has; rows may differ in length,
    // and the widths vector grows to the longest row. Example: rows {"#","Device"} and
    // {"10","usb-1"} give widths 2 and 6.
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
            // Every cell but a row's last is padded to its column's width plus two blanks, and the
            // last is left as it is, so lines carry no trailing blanks. With widths 2 and 6, the
            // row {"#","Device"} becomes "#   Device".
            line += c + 1 < row.size() ? padRight(row[c], widths[c] + 2) : row[c];
        }
        lines.push_back(line);
    }
    return lines;
}

// Keeps each device's state in vectors indexed by its bench number: devices_, readings_, results_,
// and traces_ with tracePaths_ when tracing. run() calls chooseDevices, openTraces, readAll,
// stopForProblems and updateFitting in that order, and each needs the vectors filled by the ones
// before it.
class BenchCommand {
public:
    BenchCommand(const FlashOptions& options, FlashEnvironment& env, FlashReport& report)
        : options_(options), env_(env), report_(report) {}
    // closeTraces clears traces_, so after run() this closes nothing. It closes the files only
    // when run() returned before its own closeTraces, and the code it returns is dropped.
    ~BenchCommand() { closeTraces(ExitSuccess); }

    int run();

private:
    int chooseDevices();
    int openTraces();
    int closeTraces(int code);
    int readAll();
    int stopForProblems();
    std::vector<std::size_t> sortOutFitting(std::vector<DeviceInfo>& checked);
    int askToSend(std::size_t fitting);
    int updateFitting();
    void showUpdateEvent(const BenchEvent& event, BenchDisplay& display, std::size_t row);
    void drawTable();
    void drawSummary();
    void reportDevices();
    void finishRecords();
    int exitCode() const;

    void pumpStage(const std::function<void(const BenchEvent&)>& onEvent);
    void emit(Json line);
    Json deviceHead(std::size_t index) const;
    Json deviceSummary(std::size_t index) const;
    std::string label(std::size_t index) const;
    std::string readingProblem(const DeviceReading& reading) const;
    std::string verdictCell(std::size_t index) const;
    std::string outcomeText(std::size_t index) const;
    std::string problemText(const BenchProblem& problem) const;
    std::string devicesList(const std::vector<std::size_t>& devices) const;

    // These references are held, not copied, so the options, environment and report must outlive
    // the command; benchCommand keeps all three alive for its whole run.
    const FlashOptions& options_;
    FlashEnvironment& env_;
    FlashReport& report_;
    std::vector<FlashDevice> devices_;
    // Either empty (no --trace) or one open file per entry of devices_, in the same order, because
    // openTraces stops at the first file it cannot open.
    std::vector<std::unique_ptr<TraceFile>> traces_;
    std::vector<std::string> tracePaths_;
    std::unique_ptr<Bench> bench_;
    std::vector<DeviceReading> readings_;
    // Empty until a device is taken: refused in sortOutFitting or finished by the bench. exitCode
    // and drawSummary count only the filled entries.
    std::vector<std::optional<BenchResult>> results_;
    // Set only on the paths that stop before a transfer. finishRecords passes it for every device
    // that has no result.
    std::string stoppedBecause_;  // why no device was taken, for the records
};

int BenchCommand::run() {
    // Before anything touches a device: a script that forgot --yes learns it at once.
    if (options_.command == "update" && !options_.yes && !env_.inIsTerminal) {
        return report_.usageError(report_.text(NeedsYes));
    }
    if (const int code = chooseDevices(); code != ExitSuccess) {
        return code;
    }
    if (const int code = openTraces(); code != ExitSuccess) {
        return code;
    }
    // Position i of this list is devices_[i], so the bench's device numbers match the indexes used
    // here. A device gets a null trace stream when no --trace was given.
    std::vector<BenchDevice> devices;
    for (std::size_t i = 0; i < devices_.size(); ++i) {
        const FlashDevice& each = devices_[i];
        devices.push_back({each.where, each.whereInEnglish, each.usbSerial, each.usb, each.chosen,
                           each.clock, traces_.empty() ? nullptr : &traces_[i]->stream()});
    }
    // The bench reads only the information query for "info" and does the whole update exchange for
    // "update". It is given env_.interrupted so that it can see Ctrl-C by itself.
    bench_ = std::make_unique<Bench>(
        std::move(devices),
        BenchSettings{.image = embeddedImage(),
                      .jobs = options_.jobs,
                      .verify = options_.verify,
                      .records = recordFolderFor(options_, env_),
                      .program = "zelmark-flash",
                      .exchange = options_.command == "update" ? Exchange::Update
                                                               : Exchange::InformationQuery,
                      .stopRequested = env_.interrupted});
    // results_ is sized here, before any early return, because reportDevices and finishRecords
    // index it for every device read.
    results_.assign(devices_.size(), std::nullopt);
    int code = readAll();
    if (code == ExitSuccess) {
        code = stopForProblems();
    }
    if (code == ExitSuccess && options_.command == "update") {
        code = updateFitting();
    }
    // Reached on every path once the bench exists, including a stop before any update. The traces
    // are closed and the records finished only after it returns.
    bench_->waitForStage();
    // A trace that failed to write turns a success into ExitTraceFailed; any earlier failure code
    // is kept.
    code = closeTraces(code);
    reportDevices();
    finishRecords();
    return code;
}

// The summary's "devices": each device as far as it came, whatever ended the bench.
void BenchCommand::reportDevices() {
    Json devices = Json::array();
    for (std::size_t i = 0; i < readings_.size(); ++i) {
        // A device with a result gets the same fields as its "finished" line. Any other device
        // gets what its reading gave, or why it could not be read.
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
    // readings_ is empty when the command failed before reading, and then no "devices" key is
    // written at all.
    if (!readings_.empty()) {
        report_.set("devices", devices);
    }
}

// --all, the --device numbers, the --port paths, or the --simulate presets.
int BenchCommand::chooseDevices() {
    if (options_.source == FlashOptions::Source::Port) {
        // Each path is checked before its device is made, and the first bad path ends the command
        // with checkPortPath's code.
        for (const std::string& port : options_.ports) {
            if (const int code = checkPortPath(port, env_, report_); code != ExitSuccess) {
                return code;
            }
            devices_.push_back(env_.portDevice(port));
        }
        return ExitSuccess;
    }
    std::vector<FlashDevice> attached = attachedOrSimulated(options_, env_);
    // A library that cannot be loaded shows up on the first entry of the list, so only that entry
    // is looked at.
    if (!attached.empty() && attached.front().libraryProblem) {
        return report_.fail(ExitNoDevice, "no-library",
                            report_.text(*attached.front().libraryProblem));
    }
    // Without --device numbers every attached device is taken. Otherwise only the numbered ones
    // are taken, in the order they were given.
    if (options_.devices.empty()) {
        devices_ = std::move(attached);
    }
    for (const std::uint32_t index : options_.devices) {
        // Example: --device 3 with two devices attached fails with NoSuchDevices, given 3 and 2.
        if (index >= attached.size()) {
            return report_.fail(ExitNoDevice, "no-device",
                                report_.text(NoSuchDevices).arg(index).arg(attached.size()));
        }
        devices_.push_back(attached[index]);
    }
    // Fails when nothing is attached, or when --simulate gave no presets.
    if (devices_.empty()) {
        return report_.fail(ExitNoDevice, "no-device", report_.text(NoDevice));
    }
    return ExitSuccess;
}

// --trace FILE on a bench: a file for each device, its number before the file's extension
// (update.txt: update-0.txt, update-1.txt, ...).
int BenchCommand::openTraces() {
    if (options_.traceFile.empty()) {
        return ExitSuccess;
    }
    const std::filesystem::path whole = options_.traceFile;
    for (std::size_t i = 0; i < devices_.size(); ++i) {
        // Example: --trace logs/update.txt gives logs/update-0.txt, logs/update-1.txt and so on; a
        // name with no extension, such as "trace", gives trace-0.
        std::filesystem::path file = whole;
        file.replace_filename(whole.stem().string() + "-" + std::to_string(i) +
                              whole.extension().string());
        traces_.push_back(std::make_unique<TraceFile>());
        tracePaths_.push_back(file.string());
        if (const int error = traces_.back()->open(file.string()); error != 0) {
            // The file that failed to open is removed, so closeTraces and the destructor close
            // only files that are open.
            traces_.pop_back();
            return report_.fail(ExitUsage, "trace",
                                report_.text(TraceCannotOpen)
                                    .arg(file.string(), fileError(error, options_.language)));
        }
    }
    return ExitSuccess;
}

// A trace that could not be written in full is said, and turns a success into ExitTraceFailed,
// as for one device.
int BenchCommand::closeTraces(int code) {
    for (std::size_t i = 0; i < traces_.size(); ++i) {
        // Every file is closed, even after one fails, and each failure gets its own warning.
        if (const int error = traces_[i]->close(); error != 0) {
            report_.warn("traceError",
                         report_.text(TraceWriteFailed)
                             .arg(tracePaths_[i], fileError(error, options_.language)));
            code = code == ExitSuccess ? ExitTraceFailed : code;
        }
    }
    // Clearing makes a second call, such as the destructor's, do nothing.
    traces_.clear();
    return code;
}

void BenchCommand::pumpStage(const std::function<void(const BenchEvent&)>& onEvent) {
    // Waits at most EventWait for each event, so Ctrl-C is noticed within about 50 ms. stop() is
    // called again on every pass for as long as the interrupted flag stays set.
    for (;;) {
        if (env_.interrupted()) {
            bench_->stop();
        }
        const std::optional<BenchEvent> event = bench_->events().take(EventWait);
        if (!event) {
            continue;
        }
        // StageEnded ends the loop and is not passed to onEvent.
        if (event->kind == BenchEvent::Kind::StageEnded) {
            break;
        }
        onEvent(*event);
    }
    // Waits for the stage's work to return before the caller reads the readings or results that
    // onEvent stored.
    bench_->waitForStage();
}

void BenchCommand::emit(Json line) {
    if (report_.json()) {
        // The replace handler writes invalid UTF-8 as U+FFFD instead of throwing from dump().
        // std::endl flushes each line, so a reader sees each event as it happens.
        env_.out << line.dump(-1, ' ', false, Json::error_handler_t::replace) << std::endl;
    }
}

// Every device read at once; then the table.
int BenchCommand::readAll() {
    // Every device starts as a default reading; event.device indexes this vector, which the events
    // fill in.
    readings_.assign(devices_.size(), DeviceReading{});
    bench_->startReading();
    pumpStage([this](const BenchEvent& event) {
        readings_[event.device] = event.reading;
        Json line = deviceHead(event.device);
        line["event"] = "read";
        if (event.reading.read()) {
            line.update(deviceFields(event.reading.info, event.reading.verdict, report_));
        } else {
            line["error"] = readingProblem(event.reading);
        }
        emit(std::move(line));
    });
    // Ctrl-C during reading ends the command before the table is drawn, and nothing is sent.
    if (env_.interrupted()) {
        stoppedBecause_ = "interrupted: nothing was sent";
        return report_.fail(ExitInterrupted, "interrupted", report_.text(InterruptedNothingSent));
    }
    drawTable();
    return ExitSuccess;
}

int BenchCommand::stopForProblems() {
    // benchProblems applies the three bench checks: a device that could not be read, a serial
    // number shared by more than one device, and a count different from --expect.
    const std::vector<BenchProblem> problems = benchProblems(readings_, options_.expect);
    if (problems.empty()) {
        return ExitSuccess;
    }
    std::string said;
    Json reasons = Json::array();
    for (const BenchProblem& problem : problems) {
        const std::string text = problemText(problem);
        // The message gives one problem per line, and "problems" keeps each one as its own string.
        said += (said.empty() ? "" : "\n") + text;
        reasons.push_back(text);
    }
    report_.set("problems", reasons);
    stoppedBecause_ = "the bench was stopped before any transfer: " + said;
    return report_.fail(ExitBenchStopped, "bench-stopped", said, report_.text(BenchStopped));
}

// The devices that fit, in bench order, with what was read of each; the others are refused
// and get no transfer.
std::vector<std::size_t> BenchCommand::sortOutFitting(std::vector<DeviceInfo>& checked) {
    // checked grows alongside fitting, so checked[k] is the reading of device fitting[k]. Example:
    // device 0 fits, 1 is refused and 2 fits, giving fitting {0,2}, checked {info0, info2} and a
    // Refused result for device 1.
    std::vector<std::size_t> fitting;
    for (std::size_t i = 0; i < readings_.size(); ++i) {
        if (readings_[i].read() && readings_[i].verdict == Verdict::Ready) {
            fitting.push_back(i);
            checked.push_back(readings_[i].info);
        } else {
            // A refused device gets a result with no transfer and zero seconds, so the summary and
            // the exit code count it as taken.
            results_[i] = BenchResult{.outcome = BenchOutcome::Refused,
                                      .reading = readings_[i],
                                      .transfer = std::nullopt,
                                      .check = std::nullopt,
                                      .seconds = 0};
        }
    }
    return fitting;
}

// One question for the whole bench; ExitSuccess when the user agrees.
int BenchCommand::askToSend(std::size_t fitting) {
    // A Ctrl-C that comes while the question is asked counts as a no, even when the answer was
    // yes.
    if (confirmed(options_, env_, report_, report_.text(ConfirmBench).arg(fitting).str()) &&
        !env_.interrupted()) {
        return ExitSuccess;
    }
    stoppedBecause_ = "declined: nothing was sent";
    // Both ways out return ExitInterrupted and differ only in the reason they name.
    if (env_.interrupted()) {
        return report_.fail(ExitInterrupted, "interrupted", report_.text(InterruptedNothingSent));
    }
    return report_.fail(ExitInterrupted, "declined", report_.text(NothingSent));
}

int BenchCommand::updateFitting() {
    std::vector<DeviceInfo> checked;
    const std::vector<std::size_t> fitting = sortOutFitting(checked);
    // When nothing fits, the summary lists only refused rows and the command ends with ExitRefused
    // without asking.
    if (fitting.empty()) {
        drawSummary();
        return report_.fail(ExitRefused, "refused", report_.text(NoneFits));
    }
    if (const int code = askToSend(fitting.size()); code != ExitSuccess) {
        return code;
    }
    // Labels follow the order of fitting, so display row r always shows device fitting[r].
    std::vector<std::string> labels;
    for (const std::size_t i : fitting) {
        labels.push_back(label(i));
    }
    // The cursor can be moved only when the terminal allows it and the stream it checks is a
    // terminal: stderr with --json, stdout otherwise. Every row starts as Queued.
    BenchDisplay display(
        report_.talk(),
        (report_.json() ? env_.errIsTerminal : env_.outIsTerminal) && env_.terminalMovesCursor,
        env_.columns, labels, std::vector<std::string>(fitting.size(), report_.text(Queued)));
    bench_->startUpdates(fitting, checked);
    pumpStage([&](const BenchEvent& event) {
        // Turns a device number into its display row. Example: with fitting {0,2}, events of
        // device 2 go to row 1.
        const auto row = static_cast<std::size_t>(
            std::find(fitting.begin(), fitting.end(), event.device) - fitting.begin());
        showUpdateEvent(event, display, row);
    });
    display.finish();
    drawSummary();
    // Only a stop gets a failure message here; any other code is returned as it is, after the
    // summary has been shown.
    const int code = exitCode();
    if (code == ExitInterrupted) {
        report_.fail(code, "interrupted", report_.text(OutcomeStopped));
    }
    return code;
}

// An event of a device's update: its line on the screen, and with --json a line of JSON.
void BenchCommand::showUpdateEvent(const BenchEvent& event, BenchDisplay& display,
                                   std::size_t row) {
    // Built first for the lines that need only the head; Finished replaces it with the device's
    // whole summary.
    Json line = deviceHead(event.device);
    switch (event.kind) {
        case BenchEvent::Kind::Rechecking:
            // The re-read before sending changes only the screen, and no JSON line is written.
            display.show(row, report_.text(Rereading), false);
            return;
        case BenchEvent::Kind::TransferStarted:
            display.show(row, report_.text(Sending), false);
            line["event"] = "transfer-started";
            break;
        case BenchEvent::Kind::Progress: {
            const unsigned frame = event.progress.frame;
            // Only every tenth frame and the last one are passed as tenth and get a JSON line.
            // Example: frame 37 updates only its row, and frame 40 also writes a "progress" line.
            const bool tenth = frame % 10 == 0 || frame == TransferFrameCount;
            display.show(row, blockName(frame, report_.language()), tenth);
            if (!tenth) {
                return;
            }
            line["event"] = "progress";
            line["frame"] = frame;
            // The JSON always names the block in English, whatever language the screen uses.
            line["block"] = blockName(frame, LangEnglish);
            break;
        }
        case BenchEvent::Kind::WaitingForReconnect:
            display.show(row, report_.text(ReconnectNow), true);
            line["event"] = "waiting-for-reconnect";
            break;
        case BenchEvent::Kind::Finished:
            // Stored before outcomeText and deviceSummary run, because both dereference results_
            // for this device.
            results_[event.device] = event.result;
            display.show(row, outcomeText(event.device), true);
            line = deviceSummary(event.device);
            line["event"] = "finished";
            break;
        // Other kinds of event are left out: nothing is shown and nothing is written.
        default:
            return;
    }
    emit(std::move(line));
}

// 0 only when every device taken was updated.
int BenchCommand::exitCode() const {
    std::size_t updated = 0, unverified = 0, refused = 0;
    for (const auto& result : results_) {
        if (!result) {
            continue;
        }
        switch (result->outcome) {
            case BenchOutcome::Updated:
                ++updated;
                break;
            case BenchOutcome::NotVerified:
                ++unverified;
                break;
            case BenchOutcome::Refused:
                ++refused;
                break;
            case BenchOutcome::Stopped:
                // A single stopped device makes the whole bench's code ExitInterrupted, whatever
                // the others did.
                return ExitInterrupted;
            default:
                break;
        }
    }
    // Devices that were refused count as taken. Examples with three taken: three Updated gives 0;
    // two Updated and one NotVerified gives ExitNotVerified; two Updated and one Refused gives
    // ExitSomeUpdated; three Refused gives ExitRefused; one Refused and two Failed gives
    // ExitTransferFailed.
    const auto taken = static_cast<std::size_t>(std::count_if(
        results_.begin(), results_.end(), [](const auto& r) { return r.has_value(); }));
    if (updated == taken) {
        return ExitSuccess;
    }
    if (updated + unverified == taken) {
        return ExitNotVerified;
    }
    if (updated + unverified > 0) {
        return ExitSomeUpdated;
    }
    return refused == taken ? ExitRefused : ExitTransferFailed;
}

// ---- What each device is called and how it ended -------------------------------------------

std::string BenchCommand::label(std::size_t index) const {
    const DeviceReading& reading = readings_[index];
    // Example: "#1 " followed by the device's where text, two blanks and its serial number. The
    // serial is left out when the device could not be read.
    return "#" + std::to_string(index) + " " + devices_[index].where +
           (reading.read() ? "  " + std::to_string(reading.info.serial) : "");
}

Json BenchCommand::deviceHead(std::size_t index) const {
    const DeviceReading& reading = readings_[index];
    const std::string& usbSerial = devices_[index].usbSerial;
    // Both an empty USB serial and a serial that could not be read are written as JSON null, not
    // as an empty string.
    return {{"index", index},
            {"device", devices_[index].where},
            {"usbSerial", usbSerial.empty() ? Json() : Json(usbSerial)},
            {"serial", reading.read() ? Json(reading.info.serial) : Json()}};
}

std::string BenchCommand::readingProblem(const DeviceReading& reading) const {
    switch (reading.result) {
        case DeviceReading::Result::Read:
            return {};
        case DeviceReading::Result::NotOpened:
            // CannotOpen gets an empty first argument, so only the status name fills it.
            return report_.text(CannotOpen).arg("", statusName(reading.openStatus)).str();
        case DeviceReading::Result::Gone:
            return report_.text(GoneShort);
        case DeviceReading::Result::NoAnswer:
            return report_.text(NoAnswerShort);
        case DeviceReading::Result::Unreadable:
            // Passes on how many bytes the unreadable reply had.
            return report_.text(UnreadableShort).arg(reading.replyBytes);
    }
    return {};
}

std::string BenchCommand::verdictCell(std::size_t index) const {
    const DeviceReading& reading = readings_[index];
    if (!reading.read()) {
        // A cell has one of three forms: "not read" with the reason, fits, or refused with
        // refusalReason's words.
        return report_.text(NotRead).arg(readingProblem(reading));
    }
    if (reading.verdict == Verdict::Ready) {
        return report_.text(FitsShort);
    }
    return report_.text(RefusedValue).arg(refusalReason(reading.info, reading.verdict, report_));
}

void BenchCommand::drawTable() {
    std::vector<std::vector<std::string>> rows{
        {"#", report_.text(ColumnDevice), report_.text(ColumnUsbSerial), report_.text(ColumnSerial),
         report_.text(ColumnVersion), report_.text(ColumnUpdater), report_.text(ColumnVerdict)}};
    for (std::size_t i = 0; i < readings_.size(); ++i) {
        const DeviceReading& reading = readings_[i];
        // Computed for every row, but its texts are used only when the device was read; otherwise
        // the row shows "-".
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

std::string BenchCommand::outcomeText(std::size_t index) const {
    // Expects a result for this device, and uses the reading made before the update for the old
    // version.
    const BenchResult& result = *results_[index];
    const TransferProgress at = result.transfer ? result.transfer->progress : TransferProgress{};
    switch (result.outcome) {
        case BenchOutcome::Updated:
            // An update whose new version was checked says what the check found; without a check
            // it says only that the device was updated.
            return result.check ? versionCheckText(*result.check,
                                                   readings_[index].info.currentVersion, report_)
                                : report_.text(OutcomeUpdated).str();
        case BenchOutcome::NotVerified:
            // Expects NotVerified to carry a check, which it dereferences.
            return report_.text(OutcomeNotVerified)
                .arg(
                    versionCheckText(*result.check, readings_[index].info.currentVersion, report_));
        case BenchOutcome::Refused:
            return report_.text(OutcomeRefused)
                .arg(refusalReason(result.reading.info, result.reading.verdict, report_));
        case BenchOutcome::Failed:
            // A failure with no transfer happened before sending, so the reason comes from the
            // reading.
            if (!result.transfer) {
                return report_.text(OutcomeFailedBefore).arg(readingProblem(result.reading));
            }
            return report_.text(OutcomeFailed)
                .arg(blockPlace(at, report_.language()))
                .arg(failureReason(*result.transfer, report_));
        case BenchOutcome::Gone:
            // A device that went away before its first frame gets the plain text, without a place.
            if (!result.transfer || at.frame == 0) {
                return report_.text(OutcomeGone);
            }
            return report_.text(OutcomeGoneAt).arg(blockPlace(at, report_.language()));
        case BenchOutcome::Swapped:
            return report_.text(OutcomeSwapped).arg(result.reading.info.serial);
        case BenchOutcome::Stopped:
            if (!result.transfer || at.frame == 0) {
                return report_.text(OutcomeStopped);
            }
            // A stop after some frames names the last block that was reached.
            return report_.text(OutcomeStoppedAfter).arg(blockName(at.frame, report_.language()));
    }
    return {};
}

// One row per device: its serial, the version before and after, how long it took and the
// outcome, the longest last.
void BenchCommand::drawSummary() {
    std::vector<std::vector<std::string>> rows{
        {"#", report_.text(ColumnSerial), report_.text(ColumnBefore), report_.text(ColumnAfter),
         report_.text(ColumnTime), report_.text(ColumnOutcome)}};
    std::size_t updated = 0;
    for (std::size_t i = 0; i < results_.size(); ++i) {
        // Only devices that were taken get a row. The total below still divides by every device on
        // the bench, so one stopped early shows as not updated.
        if (!results_[i]) {
            continue;
        }
        const BenchResult& result = *results_[i];
        const DeviceBoxTexts before = deviceBoxTexts(readings_[i].info);
        // "After" comes from the check's new reading when there is one. Otherwise an Updated
        // device shows the version of the embedded image, and any other outcome shows "-".
        std::string after = "-";
        if (result.check && result.check->reading.read()) {
            after = deviceBoxTexts(result.check->reading.info).currentVersion;
        } else if (result.outcome == BenchOutcome::Updated) {
            after = VersionText(MainVersion(embeddedImage()));
        }
        // NotVerified is not counted here, so "2 of 4 updated" counts only confirmed updates.
        updated += result.outcome == BenchOutcome::Updated ? 1 : 0;
        rows.push_back({std::to_string(i), before.serialNumber, before.currentVersion, after,
                        decimal(result.seconds, 1, report_.language()) + " s", outcomeText(i)});
    }
    std::ostream& out = report_.talk();
    for (const std::string& line : tableLines(rows)) {
        out << line << "\n";
    }
    out << report_.text(BenchTotal).arg(updated).arg(results_.size()).str() << "\n";
}

// What update --json tells of one device, for this one.
Json BenchCommand::deviceSummary(std::size_t index) const {
    Json fields = deviceHead(index);
    const BenchResult& result = *results_[index];
    const DeviceReading& read = readings_[index];
    fields.update(deviceFields(read.info, read.verdict, report_));
    if (result.transfer) {
        fields.update(transferFields(*result.transfer, result.seconds));
    }
    // Failed and Gone keep "failed". NotVerified reports as "completed", and "verify" tells how
    // its check went.
    const char* outcome = "failed";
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
            break;
    }
    fields["outcome"] = outcome;
    // A message is added when no transfer ran and the device was not refused, for example a
    // failure before sending.
    if (!result.transfer && result.outcome != BenchOutcome::Refused) {
        fields["message"] = outcomeText(index);
    }
    if (result.check) {
        fields["verify"] = versionCheckFields(*result.check);
    }
    // Rounded to milliseconds: 12.34567 s is written as 12.346.
    fields["seconds"] = std::round(result.seconds * 1000.0) / 1000.0;
    return fields;
}

std::string BenchCommand::devicesList(const std::vector<std::size_t>& devices) const {
    std::string list;
    for (std::size_t i = 0; i < devices.size(); ++i) {
        // Example: {1,3,4} gives "1, 3 & 4", {2,5} gives "2 & 5", and {2} gives "2".
        list += (i == 0 ? "" : i + 1 == devices.size() ? " & " : ", ") + std::to_string(devices[i]);
    }
    return list;
}

std::string BenchCommand::problemText(const BenchProblem& problem) const {
    switch (problem.kind) {
        case BenchProblem::Kind::Unreadable: {
            // Only the first device of the problem is named, with its reading problem.
            const std::size_t i = problem.devices.front();
            return report_.text(BenchUnreadable)
                .arg(std::to_string(i), devices_[i].where)
                .arg(readingProblem(readings_[i]));
        }
        case BenchProblem::Kind::SameSerial:
            return report_.text(BenchSameSerial)
                .arg(devicesList(problem.devices))
                .arg(problem.serial);
        case BenchProblem::Kind::UnexpectedCount:
            return report_.text(BenchCount).arg(problem.found).arg(problem.expected);
    }
    return {};
}

// Each device's record ends with what the user was shown of it.
void BenchCommand::finishRecords() {
    // bench_ is null when run() stopped before the bench was made, and then there are no records
    // to finish.
    if (!bench_) {
        return;
    }
    bench_->finishRecords(
        [this](std::size_t i) {
            // The first function gives each device's last line as the user saw it: its label with
            // the outcome, or with the verdict if it was not taken. The second gives why it was
            // not taken, which is empty for taken devices.
            return results_[i] ? label(i) + "  " + outcomeText(i)
                               : label(i) + "  " + verdictCell(i);
        },
        [this](std::size_t i) { return results_[i] ? std::string() : stoppedBecause_; });
}

}  // namespace

int benchCommand(const FlashOptions& options, FlashEnvironment& env, FlashReport& report) {
    // The command is destroyed only after report.finish has returned, so any trace still open is
    // closed after the report has finished.
    BenchCommand command(options, env, report);
    return report.finish(command.run());
}

}  // namespace zelmark
