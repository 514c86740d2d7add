#include "devicecommand.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>

#include "bench.h"
#include "benchtexts.h"
#include "benchview.h"
#include "devicesources.h"
#include "flashcommands.h"
#include "onedeviceview.h"
#include "outputcopy.h"
#include "tracefile.h"

namespace zelmark {

using namespace flashtext;

namespace {

// How long the program waits for the next event before it looks again: short enough to notice
// a stage's end at once, long enough to keep no core busy.
constexpr std::chrono::milliseconds EventWait{50};

class DeviceCommand {
public:
    DeviceCommand(const FlashOptions& options, FlashEnvironment& env, FlashReport& report)
        : options_(options), env_(env), report_(report) {}
    // The bench's threads end before the traces they write to are closed, however the command
    // ends.
    ~DeviceCommand() {
        if (env_.endAtOnce) {
            env_.endAtOnce->whenEnding({});
        }
        bench_.reset();
        closeTraces(ExitSuccess);
    }

    int run();

private:
    int findDevices();
    int findOne();
    int findBench();
    int openTraces();
    int closeTraces(int code);
    void startBench();
    int readAll(std::vector<std::size_t>& toUpdate);
    int askToSend(std::size_t count);
    int updateAll(const std::vector<std::size_t>& devices);
    void pumpStage(const std::function<void(const BenchEvent&)>& onEvent);
    void leaveOut(const std::vector<std::size_t>& taken);
    void finishRecords();

    const FlashOptions& options_;
    FlashEnvironment& env_;
    FlashReport& report_;
    std::optional<OutputCopy> shown_;  // one device: all that is shown, for its record
    std::vector<AttachedDevice> devices_;
    std::vector<std::unique_ptr<TraceFile>> traces_;
    std::vector<std::string> tracePaths_;
    std::vector<DeviceReading> readings_;
    std::vector<std::optional<BenchResult>> results_;
    std::unique_ptr<DeviceView> view_;
    std::unique_ptr<Bench> bench_;
};

int DeviceCommand::run() {
    // Before anything touches a device: a script that forgot --yes learns it at once.
    if (options_.command == "update" && !options_.yes && !env_.inIsTerminal) {
        return report_.finish(report_.usageError(report_.text(NeedsYes)));
    }
    if (!options_.bench() && !env_.recordsFolder.empty()) {
        shown_.emplace(std::vector<std::ostream*>{&env_.out, &env_.err});
    }
    int code = findDevices();
    if (code == ExitSuccess) {
        code = openTraces();
    }
    if (code != ExitSuccess) {
        return report_.finish(closeTraces(code));
    }
    readings_.assign(devices_.size(), DeviceReading{});
    results_.assign(devices_.size(), std::nullopt);
    if (options_.bench()) {
        view_ = std::make_unique<BenchView>(options_, env_, report_, devices_, readings_);
    } else {
        view_ = std::make_unique<OneDeviceView>(options_, env_, report_, devices_.front(),
                                                readings_, results_, shown_ ? &*shown_ : nullptr);
    }
    startBench();
    std::vector<std::size_t> toUpdate;
    code = readAll(toUpdate);
    if (code == ExitSuccess && !toUpdate.empty()) {
        code = askToSend(toUpdate.size());
        if (code == ExitSuccess) {
            code = updateAll(toUpdate);
        }
    }
    // Every device let go of before the traces of its wire are closed; the records, which keep
    // their traces in memory, once all has been said.
    bench_->waitForStage();
    bench_->releaseAll();
    code = closeTraces(code);
    view_->reportEnd();
    code = report_.finish(code);
    finishRecords();
    return code;
}

// ---- The devices -------------------------------------------------------------------------

int DeviceCommand::findDevices() {
    return options_.bench() ? findBench() : findOne();
}

// --simulate, --port, --device N, or the one attached.
int DeviceCommand::findOne() {
    if (options_.source == FlashOptions::Source::Port) {
        if (const int code = checkPortPath(options_.port, env_, report_); code != ExitSuccess) {
            return code;
        }
    }
    if (const int code = checkLibrary(options_, env_, report_); code != ExitSuccess) {
        return code;
    }
    devices_.push_back(openChosenDevice(options_, env_));
    return ExitSuccess;
}

// --all, the --device numbers, the --port paths, or the --simulate presets.
int DeviceCommand::findBench() {
    if (options_.source == FlashOptions::Source::Port) {
        for (const std::string& port : options_.ports) {
            if (const int code = checkPortPath(port, env_, report_); code != ExitSuccess) {
                return code;
            }
            devices_.push_back(env_.portDevice(port));
        }
        return ExitSuccess;
    }
    if (const int code = checkLibrary(options_, env_, report_); code != ExitSuccess) {
        return code;
    }
    std::vector<AttachedDevice> attached = attachedOrSimulated(options_, env_);
    if (options_.devices.empty()) {
        devices_ = std::move(attached);
    }
    for (const std::uint32_t index : options_.devices) {
        if (index >= attached.size()) {
            return report_.fail(ExitNoDevice, "no-device",
                                report_.text(NoSuchDevices).arg(index).arg(attached.size()));
        }
        devices_.push_back(attached[index]);
    }
    if (devices_.empty()) {
        return report_.fail(ExitNoDevice, "no-device", report_.text(NoDevice));
    }
    return ExitSuccess;
}

// --trace FILE: on a bench a file for each device, its number before the file's extension
// (update.txt: update-0.txt, update-1.txt, ...).
int DeviceCommand::openTraces() {
    if (options_.traceFile.empty()) {
        return ExitSuccess;
    }
    const std::filesystem::path whole = options_.traceFile;
    for (std::size_t i = 0; i < devices_.size(); ++i) {
        std::filesystem::path file = whole;
        if (options_.bench()) {
            file.replace_filename(whole.stem().string() + "-" + std::to_string(i) +
                                  whole.extension().string());
        }
        traces_.push_back(std::make_unique<TraceFile>());
        tracePaths_.push_back(file.string());
        if (const int error = traces_.back()->open(file.string()); error != 0) {
            traces_.pop_back();
            return report_.fail(ExitUsage, "trace",
                                report_.text(TraceCannotOpen)
                                    .arg(file.string(), fileError(error, options_.language)));
        }
    }
    return ExitSuccess;
}

// A trace that could not be written in full is said, and turns a success into ExitTraceFailed.
int DeviceCommand::closeTraces(int code) {
    for (std::size_t i = 0; i < traces_.size(); ++i) {
        if (const int error = traces_[i]->close(); error != 0) {
            report_.warn("traceError",
                         report_.text(TraceWriteFailed)
                             .arg(tracePaths_[i], fileError(error, options_.language)));
            code = code == ExitSuccess ? ExitTraceFailed : code;
        }
    }
    traces_.clear();
    return code;
}

void DeviceCommand::startBench() {
    std::vector<AttachedDevice> devices = devices_;
    for (std::size_t i = 0; i < traces_.size(); ++i) {
        devices[i].trace = &traces_[i]->stream();
    }
    bench_ = std::make_unique<Bench>(
        std::move(devices),
        BenchSettings{.image = embeddedImage(),
                      .jobs = options_.jobs,
                      .verify = options_.verify,
                      .records = recordFolderFor(options_, env_),
                      .program = "zelmark-flash",
                      .exchange = options_.command == "update" ? Exchange::Update
                                                               : Exchange::InformationQuery,
                      .stopRequested = env_.interrupted,
                      .shownAtEnd = view_->shownAtRoadsEnd()});
    // Ended at once, the program writes every record not yet written: what is shown of one
    // device is all the tool has said; a bench's devices' records say how far each came.
    if (env_.endAtOnce) {
        env_.endAtOnce->whenEnding([this](const std::string& why) {
            bench_->writeRecordsNow(
                why, [this](std::size_t) { return shown_ ? shown_->text() : std::string(); });
        });
    }
}

// ---- The stages --------------------------------------------------------------------------

// The events of the running stage, in order, until it ends. The threads look at Ctrl-C
// themselves (the bench's stopRequested).
void DeviceCommand::pumpStage(const std::function<void(const BenchEvent&)>& onEvent) {
    for (;;) {
        const std::optional<BenchEvent> event = bench_->events().take(EventWait);
        if (!event) {
            view_->quiet();
            continue;
        }
        if (event->kind == BenchEvent::Kind::StageEnded) {
            break;
        }
        onEvent(*event);
    }
    bench_->waitForStage();
}

// Every device read at once, then judged: what is shown of it, and which devices are updated.
int DeviceCommand::readAll(std::vector<std::size_t>& toUpdate) {
    bench_->startReading();
    pumpStage([this](const BenchEvent& event) {
        if (event.kind == BenchEvent::Kind::StillReading) {
            view_->stillReading(event.device);
        } else if (event.kind == BenchEvent::Kind::Read) {
            readings_[event.device] = event.reading;
            view_->read(event.device);
        }
    });
    const int code = view_->readingsJudged(toUpdate);
    if (code != ExitSuccess) {
        toUpdate.clear();
    }
    leaveOut(toUpdate);
    return code;
}

// One question for all the devices; ExitSuccess when the user agrees.
int DeviceCommand::askToSend(std::size_t count) {
    if (confirmed(options_, env_, report_, view_->question(count)) && !env_.interrupted()) {
        return ExitSuccess;
    }
    const bool interrupted = env_.interrupted();
    view_->declined(interrupted);
    leaveOut({});
    if (interrupted) {
        return report_.fail(ExitInterrupted, "interrupted", report_.text(InterruptedNothingSent));
    }
    return report_.fail(ExitInterrupted, "declined", report_.text(NothingSent));
}

int DeviceCommand::updateAll(const std::vector<std::size_t>& devices) {
    view_->updatesStarting(devices);
    bench_->startUpdates(devices);
    pumpStage([this](const BenchEvent& event) {
        if (event.kind == BenchEvent::Kind::Finished) {
            results_[event.device] = event.result;
        }
        view_->updateEvent(event);
    });
    return view_->updatesEnded();
}

// ---- The records ---------------------------------------------------------------------------

// The devices that get no update are let go of, and, on a bench, their records written now:
// nothing more happens to them. One device's record holds all the tool said, to its end.
void DeviceCommand::leaveOut(const std::vector<std::size_t>& taken) {
    for (std::size_t i = 0; i < devices_.size(); ++i) {
        if (std::find(taken.begin(), taken.end(), i) != taken.end()) {
            continue;
        }
        if (options_.bench()) {
            bench_->leaveOut(i, view_->shownOf(i), view_->recordNote(i));
        }
    }
}

// Every record the engine has not written at its road's end, with all that was shown.
void DeviceCommand::finishRecords() {
    for (std::size_t i = 0; i < devices_.size(); ++i) {
        bench_->leaveOut(i, view_->shownOf(i), view_->recordNote(i));
    }
}

}  // namespace

int deviceCommand(const FlashOptions& options, FlashEnvironment& env, FlashReport& report) {
    DeviceCommand command(options, env, report);
    return command.run();
}

}  // namespace zelmark
