#include "bench.h"

#include <algorithm>

#include "devicestack.h"

namespace zelmark {

// One device of the bench: the layers over its backend and the protocol with it. Used by one
// thread at a time: its reading's, then its update's.
struct Bench::Station {
    BenchDevice device;
    std::unique_ptr<DeviceStack> stack;
    std::unique_ptr<DeviceLink> link;
};

namespace {

// The device's frames, as they are acknowledged, to the program.
class ProgressPoster final : public TransferObserver {
public:
    ProgressPoster(BenchMailbox& mailbox, std::size_t device)
        : mailbox_(mailbox), device_(device) {}
    void frameAcknowledged(const TransferProgress& progress) override {
        BenchEvent event;
        event.kind = BenchEvent::Kind::Progress;
        event.device = device_;
        event.progress = progress;
        mailbox_.post(std::move(event));
    }

private:
    BenchMailbox& mailbox_;
    std::size_t device_;
};

BenchOutcome transferOutcome(const TransferResult& transfer) {
    switch (transfer.outcome) {
        case TransferOutcome::Completed:
            return BenchOutcome::Updated;
        case TransferOutcome::Stopped:
            return BenchOutcome::Stopped;
        case TransferOutcome::NotOpened:
            return transfer.lastStatus == SiDeviceNotFound ? BenchOutcome::Gone
                                                           : BenchOutcome::Failed;
        case TransferOutcome::Failed:
            return transfer.reason == FailureReason::DeviceGone ? BenchOutcome::Gone
                                                                : BenchOutcome::Failed;
    }
    return BenchOutcome::Failed;
}

// A device that could not be read again before its transfer.
BenchOutcome unreadOutcome(const DeviceReading& reading) {
    const bool gone = reading.result == DeviceReading::Result::Gone ||
                      (reading.result == DeviceReading::Result::NotOpened &&
                       reading.openStatus == SiDeviceNotFound);
    return gone ? BenchOutcome::Gone : BenchOutcome::Failed;
}

}  // namespace

Bench::Bench(std::vector<BenchDevice> devices, BenchSettings settings)
    : settings_(std::move(settings)) {
    for (BenchDevice& device : devices) {
        auto station = std::make_unique<Station>();
        station->device = std::move(device);
        station->stack =
            std::make_unique<DeviceStack>(*station->device.backend, *station->device.clock,
                                          DeviceStack::Layers{.chosen = station->device.chosen,
                                                              .trace = station->device.trace,
                                                              .records = settings_.records,
                                                              .program = settings_.program});
        station->link = std::make_unique<DeviceLink>(station->stack->usb(), *station->device.clock,
                                                     settings_.image,
                                                     LinkHooks{{}, [this] { return stopping(); }});
        stations_.push_back(std::move(station));
    }
}

Bench::~Bench() {
    stop();
    waitForStage();
}

const BenchDevice& Bench::device(std::size_t index) const {
    return stations_.at(index)->device;
}

bool Bench::stopping() const {
    return stopping_ || (settings_.stopRequested && settings_.stopRequested());
}

void Bench::waitForStage() {
    if (stage_.joinable()) {
        stage_.join();
    }
}

// The stage's work on a thread of its own, so that the program can draw meanwhile; StageEnded
// once it is done.
void Bench::runStage(std::function<void()> work) {
    waitForStage();
    stage_ = std::thread([this, work = std::move(work)] {
        work();
        mailbox_.post(BenchEvent{});
    });
}

void Bench::startReading() {
    runStage([this] {
        std::vector<std::thread> readers;
        for (std::size_t index = 0; index < stations_.size(); ++index) {
            readers.emplace_back([this, index] { readOne(index); });
        }
        for (std::thread& reader : readers) {
            reader.join();
        }
    });
}

void Bench::readOne(std::size_t index) {
    Station& station = *stations_[index];
    if (UpdateRecorder* recorder = station.stack->recorder()) {
        recorder->started(settings_.exchange, station.device.whereInEnglish.empty()
                                                  ? station.device.where
                                                  : station.device.whereInEnglish);
    }
    BenchEvent event;
    event.kind = BenchEvent::Kind::Read;
    event.device = index;
    event.reading = readDevice(*station.link);
    if (UpdateRecorder* recorder = station.stack->recorder()) {
        recorder->readingEnded(event.reading);
    }
    mailbox_.post(std::move(event));
}

void Bench::startUpdates(std::vector<std::size_t> devices, std::vector<DeviceInfo> checked) {
    runStage([this, devices = std::move(devices), checked = std::move(checked)] {
        const std::size_t workers = settings_.jobs == 0
                                        ? devices.size()
                                        : std::min<std::size_t>(settings_.jobs, devices.size());
        std::atomic<std::size_t> next{0};
        std::vector<std::thread> threads;
        for (std::size_t w = 0; w < workers; ++w) {
            threads.emplace_back([&] {
                for (std::size_t i = next++; i < devices.size(); i = next++) {
                    BenchEvent event;
                    event.kind = BenchEvent::Kind::Finished;
                    event.device = devices[i];
                    event.result = updateOne(devices[i], checked[i]);
                    mailbox_.post(std::move(event));
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
    });
}

// Read again, so that a device put in the checked one's place meanwhile gets nothing; then the
// transfer, and the version check when asked for.
BenchResult Bench::updateOne(std::size_t index, const DeviceInfo& checked) {
    Station& station = *stations_[index];
    Clock& clock = *station.device.clock;
    const std::uint64_t startUs = clock.nowUs();
    BenchResult result;
    if (stopping()) {
        result.outcome = BenchOutcome::Stopped;
        return result;
    }
    BenchEvent rechecking;
    rechecking.kind = BenchEvent::Kind::Rechecking;
    rechecking.device = index;
    mailbox_.post(std::move(rechecking));
    result.reading = readDevice(*station.link);
    UpdateRecorder* recorder = station.stack->recorder();
    if (recorder) {
        recorder->readingEnded(result.reading);
    }
    if (stopping()) {
        result.outcome = BenchOutcome::Stopped;
        if (recorder) {
            recorder->failed("stopped by the user before the transfer");
        }
    } else if (!result.reading.read()) {
        result.outcome = unreadOutcome(result.reading);
    } else if (!sameDevice(result.reading.info, checked)) {
        result.outcome = BenchOutcome::Swapped;
        if (recorder) {
            recorder->failed("another device answered in the place of the one checked (serial " +
                             std::to_string(checked.serial) + "): nothing was sent");
        }
    } else if (result.reading.verdict != Verdict::Ready) {
        result.outcome = BenchOutcome::Refused;
    } else {
        transfer(index, result);
    }
    result.seconds = static_cast<double>(clock.nowUs() - startUs) / 1e6;
    return result;
}

void Bench::transfer(std::size_t index, BenchResult& result) {
    Station& station = *stations_[index];
    BenchEvent started;
    started.kind = BenchEvent::Kind::TransferStarted;
    started.device = index;
    mailbox_.post(std::move(started));

    ProgressPoster progress(mailbox_, index);
    result.transfer = station.link->sendFirmware(progress);
    if (UpdateRecorder* recorder = station.stack->recorder()) {
        recorder->transferEnded(*result.transfer);
    }
    result.outcome = transferOutcome(*result.transfer);
    if (result.outcome != BenchOutcome::Updated || !settings_.verify) {
        return;
    }
    BenchEvent waiting;
    waiting.kind = BenchEvent::Kind::WaitingForReconnect;
    waiting.device = index;
    mailbox_.post(std::move(waiting));
    result.check = checkNewVersion(*station.link, *station.device.clock, settings_.image,
                                   LinkHooks{{}, [this] { return stopping(); }});
    if (UpdateRecorder* recorder = station.stack->recorder()) {
        recorder->versionChecked(*result.check);
    }
    if (result.check->result != VersionCheck::Result::Verified) {
        result.outcome = BenchOutcome::NotVerified;
    }
}

void Bench::finishRecords(const std::function<std::string(std::size_t)>& shown,
                          const std::function<std::string(std::size_t)>& notTakenBecause) {
    waitForStage();
    for (std::size_t index = 0; index < stations_.size(); ++index) {
        UpdateRecorder* recorder = stations_[index]->stack->recorder();
        if (!recorder) {
            continue;
        }
        if (const std::string why = notTakenBecause(index); !why.empty()) {
            recorder->failed(why);
        }
        recorder->finish(shown(index));
    }
}

}  // namespace zelmark
