/*
 * Runs a set of devices in stages on background threads. Each device has a Station holding its
 * layer stack and a CheckedDevice road. Readings run readOne per device, and startUpdates hands
 * device indices to a bounded pool of workers running updateOne. Every step posts a BenchEvent,
 * stamped with the device index and its clock's time, to the mailbox. Stages are Jobs that the
 * program's thread alone starts and joins. Station lookups go through stationsMutex_, and the
 * transfer progress read by writeRecordsNow is guarded by each station's own progressMutex.
 */
#include "bench.h"

#include <algorithm>
#include <mutex>

#include "devicestack.h"
#include "words.h"

namespace zelmark {

namespace {

// A device that has not answered its information query for this long is said to be waited for.
constexpr std::uint64_t StillReadingAfterUs = 1000000;

}  // namespace

// One device of the bench: the layers over its backend and the device on its road. Used by one
// thread at a time, its reading's, then its update's; what another thread may look at meanwhile
// (how far its transfer came) is kept apart under a lock.
struct Bench::Station {
    AttachedDevice device;
    std::unique_ptr<DeviceStack> stack;
    // Built over the stack's usb(), so its traffic passes through whatever layers the stack set
    // up, the recorder's trace among them.
    std::unique_ptr<CheckedDevice> road;
    DeviceReading reading;  // its answer to its check; read by the update once reading has ended

    // The reading's thread alone: since when it waits for the device, and whether it said so.
    std::optional<std::uint64_t> readingSinceUs;
    // Reset by readOne before each reading, so StillReading is posted at most once per reading.
    bool stillReadingPosted = false;

    std::mutex progressMutex;
    // True only while road->update runs; writeRecordsNow names the reached block only then.
    bool transferring = false;
    TransferProgress reached;  // the last frame acknowledged

    // May be null, as when no record folder is set; every caller checks before use.
    UpdateRecorder* recorder() { return stack->recorder(); }
};

namespace {

// The device's frames, as they are acknowledged, to the program, and to the station.
class ProgressPoster final : public TransferObserver {
public:
    ProgressPoster(std::function<void(BenchEvent)> post, std::mutex& mutex,
                   TransferProgress& reached)
        : post_(std::move(post)), mutex_(mutex), reached_(reached) {}
    // The lock covers only the copy into reached_, so posting the event never holds up
    // writeRecordsNow.
    void frameAcknowledged(const TransferProgress& progress) override {
        {
            const std::lock_guard lock(mutex_);
            reached_ = progress;
        }
        BenchEvent event;
        event.kind = BenchEvent::Kind::Progress;
        event.progress = progress;
        post_(std::move(event));
    }

private:
    std::function<void(BenchEvent)> post_;
    std::mutex& mutex_;
    TransferProgress& reached_;
};

// Maps a transfer's end to the bench outcome. A device that could not be opened because it was not
// found, or that failed by going away, counts as Gone; any other open status or failure reason
// counts as Failed.
BenchOutcome transferOutcome(const TransferResult& transfer) {
    switch (transfer.outcome) {
        case TransferOutcome::Completed:
            return BenchOutcome::Updated;
        case TransferOutcome::Stopped:
            return BenchOutcome::Stopped;
        case TransferOutcome::NotSent:
            return BenchOutcome::Gone;
        case TransferOutcome::NotOpened:
            return transfer.lastStatus == SiDeviceNotFound ? BenchOutcome::Gone
                                                           : BenchOutcome::Failed;
        case TransferOutcome::Failed:
            return transfer.reason == FailureReason::DeviceGone ? BenchOutcome::Gone
                                                                : BenchOutcome::Failed;
    }
    // Reached only for a value outside the listed enumerators.
    return BenchOutcome::Failed;
}

}  // namespace

Bench::Bench(std::vector<AttachedDevice> devices, BenchSettings settings)
    : settings_(std::move(settings)) {
    for (AttachedDevice& device : devices) {
        add(std::move(device));
    }
}

std::size_t Bench::add(AttachedDevice device) {
    auto station = std::make_unique<Station>();
    Station* self = station.get();
    station->device = std::move(device);
    Clock& clock = *station->device.clock;
    // The stack is built before stationsMutex_ is taken; only the index and the push need the
    // lock.
    station->stack =
        std::make_unique<DeviceStack>(*station->device.usb, clock,
                                      DeviceStack::Layers{.chosen = station->device.chosen,
                                                          .trace = station->device.trace,
                                                          .records = settings_.records,
                                                          .program = settings_.program});
    const std::lock_guard lock(stationsMutex_);
    // The index is the deque's size under the lock, so it equals the slot the station is pushed
    // into below.
    const std::size_t index = stations_.size();
    // While its query waits, a device that has not answered for a second is said so, once.
    auto pump = [this, self, index, &clock] {
        if (self->readingSinceUs && !self->stillReadingPosted &&
            clock.nowUs() - *self->readingSinceUs >= StillReadingAfterUs) {
            self->stillReadingPosted = true;
            BenchEvent event;
            event.kind = BenchEvent::Kind::StillReading;
            post(index, std::move(event));
        }
    };
    // The second hook lets the road check for a stop between frames and during waits.
    station->road = std::make_unique<CheckedDevice>(station->stack->usb(), clock, settings_.image,
                                                    LinkHooks{pump, [this] { return stopping(); }});
    stations_.push_back(std::move(station));
    return index;
}

Bench::~Bench() {
    // Stopping, then joining, then releasing: every thread has ended before any road is let go of.
    stop();
    waitForStage();
    releaseAll();
}

void Bench::releaseAll() {
    for (std::size_t index = 0; index < size(); ++index) {
        station(index).road->release();
    }
}

std::size_t Bench::size() const {
    const std::lock_guard lock(stationsMutex_);
    return stations_.size();
}

// The reference outlives the lock because stations are only ever added and never moved; at throws
// std::out_of_range on a bad index.
Bench::Station& Bench::station(std::size_t index) const {
    const std::lock_guard lock(stationsMutex_);
    return *stations_.at(index);
}

const AttachedDevice& Bench::device(std::size_t index) const {
    return station(index).device;
}

bool Bench::stopping() const {
    // Stops for either the bench's own flag or the program's request, when one is given.
    return stopping_ || (settings_.stopRequested && settings_.stopRequested());
}

void Bench::waitForStage() {
    // Joins every job, including single readings started by startReadingOf that post no
    // StageEnded.
    for (Job& job : jobs_) {
        job.thread.join();
    }
    jobs_.clear();
}

void Bench::joinFinishedJobs() {
    // Only jobs flagged done are joined; done is the thread's last step, so join returns at once.
    std::erase_if(jobs_, [](Job& job) {
        if (!*job.done) {
            return false;
        }
        job.thread.join();
        return true;
    });
}

void Bench::runJob(std::function<void()> work, bool postStageEnded) {
    joinFinishedJobs();
    auto done = std::make_shared<std::atomic<bool>>(false);
    // done is shared so the flag survives the Job being moved within jobs_; StageEnded is a
    // default BenchEvent, posted before the flag is set.
    jobs_.push_back({std::thread([this, work = std::move(work), done, postStageEnded] {
                         work();
                         if (postStageEnded) {
                             mailbox_.post(BenchEvent{});
                         }
                         *done = true;
                     }),
                     done});
}

void Bench::startReading() {
    // The previous stage is joined first. With three stations the list is {0, 1, 2}, and the copy
    // captured means a device added later is not read in this stage.
    waitForStage();
    std::vector<std::size_t> all(size());
    for (std::size_t index = 0; index < all.size(); ++index) {
        all[index] = index;
    }
    runJob(
        [this, all] {
            std::vector<std::thread> readers;
            for (const std::size_t index : all) {
                readers.emplace_back([this, index] { readOne(index); });
            }
            for (std::thread& reader : readers) {
                reader.join();
            }
        },
        true);
}

void Bench::startReadingOf(std::vector<std::size_t> devices) {
    for (const std::size_t index : devices) {
        // Lets go of what the device held before reading it again. Each reading is its own job
        // without waitForStage, so it runs beside a running round.
        station(index).road->release();
        runJob([this, index] { readOne(index); }, false);
    }
}

void Bench::post(std::size_t index, BenchEvent event) {
    event.device = index;
    event.atUs = station(index).device.clock->nowUs();
    mailbox_.post(std::move(event));
}

void Bench::readOne(std::size_t index) {
    Station& station = this->station(index);
    if (UpdateRecorder* recorder = station.recorder()) {
        // The record names the device by whereInEnglish when it has one, otherwise by where.
        recorder->started(settings_.exchange, station.device.whereInEnglish.empty()
                                                  ? station.device.where
                                                  : station.device.whereInEnglish);
    }
    station.stillReadingPosted = false;
    // Setting the start time arms the pump's one-second check; resetting it after the read disarms
    // it.
    station.readingSinceUs = station.device.clock->nowUs();
    station.reading = station.road->read();
    station.readingSinceUs.reset();
    if (UpdateRecorder* recorder = station.recorder()) {
        recorder->readingEnded(station.reading);
    }
    BenchEvent event;
    event.kind = BenchEvent::Kind::Read;
    // reading was stored in the station first, so a later updateOne can copy it into its result.
    event.reading = station.reading;
    post(index, std::move(event));
}

void Bench::startUpdates(std::vector<std::size_t> devices) {
    startUpdates(std::move(devices), settings_.verify);
}

void Bench::startUpdates(std::vector<std::size_t> devices, bool verify) {
    runJob(
        [this, devices = std::move(devices), verify] {
            // Example: jobs 2 with five devices gives two workers, jobs 8 with three devices gives
            // three, and jobs 0 gives one worker per device.
            const std::size_t workers = settings_.jobs == 0
                                            ? devices.size()
                                            : std::min<std::size_t>(settings_.jobs, devices.size());
            std::atomic<std::size_t> next{0};
            std::vector<std::thread> threads;
            for (std::size_t w = 0; w < workers; ++w) {
                threads.emplace_back([&] {
                    // The atomic post-increment hands each index to exactly one worker; a worker
                    // stops once its fetched index reaches the list's size.
                    for (std::size_t i = next++; i < devices.size(); i = next++) {
                        BenchEvent event;
                        event.kind = BenchEvent::Kind::Finished;
                        // The record is written inside updateOne, so it exists before Finished is
                        // posted.
                        event.result = updateOne(devices[i], verify);
                        post(devices[i], std::move(event));
                    }
                });
            }
            for (std::thread& thread : threads) {
                thread.join();
            }
        },
        true);
}

// The transfer over the handle held since the check, the version check when asked for, and the
// record written as the road ends.
BenchResult Bench::updateOne(std::size_t index, bool verify) {
    Station& station = this->station(index);
    Clock& clock = *station.device.clock;
    const std::uint64_t startUs = clock.nowUs();
    BenchResult result;
    result.reading = station.reading;
    UpdateRecorder* recorder = station.recorder();
    // A stop seen before the transfer gives the record a reason and skips the transfer; the road
    // is released either way.
    if (stopping()) {
        result.outcome = BenchOutcome::Stopped;
        if (recorder) {
            recorder->failed("stopped by the user before the transfer");
        }
    } else {
        transfer(index, verify, result);
    }
    station.road->release();
    // seconds covers the transfer, the version check and the release; transferSeconds covers the
    // transfer alone.
    result.seconds = static_cast<double>(clock.nowUs() - startUs) / 1e6;
    // The record is written here only when shownAtEnd is set; otherwise the program writes it
    // through leaveOut.
    if (recorder && settings_.shownAtEnd) {
        recorder->finish(settings_.shownAtEnd(index, result));
    }
    return result;
}

void Bench::transfer(std::size_t index, bool verify, BenchResult& result) {
    Station& station = this->station(index);
    UpdateRecorder* recorder = station.recorder();
    BenchEvent started;
    started.kind = BenchEvent::Kind::TransferStarted;
    post(index, std::move(started));
    const std::uint64_t startUs = station.device.clock->nowUs();
    {
        const std::lock_guard lock(station.progressMutex);
        station.transferring = true;
    }

    // The poster writes into station.reached under progressMutex, the same pair writeRecordsNow
    // reads.
    ProgressPoster progress([this, index](BenchEvent event) { post(index, std::move(event)); },
                            station.progressMutex, station.reached);
    // With a version check to follow, the device stays held after its update: its handle tells
    // when its cable is pulled, whatever is plugged in at once in its place.
    UpdateResult update =
        station.road->update(progress, verify ? DeviceLink::AfterTransfer::HoldIfCompleted
                                              : DeviceLink::AfterTransfer::Close);
    result.transferSeconds = static_cast<double>(station.device.clock->nowUs() - startUs) / 1e6;
    {
        const std::lock_guard lock(station.progressMutex);
        station.transferring = false;
    }
    if (recorder) {
        recorder->updateEnded(update);
    }
    result.transfer = update.transfer;
    // Swapped when another device answered in the checked one's place, Gone when nothing did.
    if (update.transfer.outcome == TransferOutcome::NotSent) {
        // Whatever answered in the checked device's place gets nothing.
        result.outcome =
            update.answered == Answerer::Another ? BenchOutcome::Swapped : BenchOutcome::Gone;
        result.answered = update.answered;
        result.inItsPlace = std::move(update.inItsPlace);
    } else {
        result.outcome = transferOutcome(update.transfer);
    }
    BenchEvent ended;
    ended.kind = BenchEvent::Kind::TransferEnded;
    ended.result = result;
    post(index, std::move(ended));
    // The version check runs only after a completed transfer with verify asked for.
    if (result.outcome != BenchOutcome::Updated || !verify) {
        return;
    }
    BenchEvent waiting;
    waiting.kind = BenchEvent::Kind::WaitingForReconnect;
    post(index, std::move(waiting));
    // No pump here; only stops are checked. Each other device that connects meanwhile is posted as
    // OtherConnected.
    result.check = station.road->checkNewVersion(LinkHooks{{}, [this] { return stopping(); }},
                                                 [this, index](const DeviceReading& other) {
                                                     BenchEvent event;
                                                     event.kind = BenchEvent::Kind::OtherConnected;
                                                     event.reading = other;
                                                     post(index, std::move(event));
                                                 });
    if (recorder) {
        recorder->versionChecked(*result.check);
    }
    // Any check result other than Verified turns Updated into NotVerified.
    if (result.check->result != VersionCheck::Result::Verified) {
        result.outcome = BenchOutcome::NotVerified;
    }
}

void Bench::leaveOut(std::size_t device, const std::string& shown, const std::string& why) {
    Station& station = this->station(device);
    station.road->release();
    if (UpdateRecorder* recorder = station.recorder()) {
        // An empty why keeps whatever outcome the record already has.
        if (!why.empty()) {
            recorder->failed(why);
        }
        recorder->finish(shown);
    }
}

void Bench::forget(std::size_t device) {
    Station& station = this->station(device);
    station.road->release();
    if (UpdateRecorder* recorder = station.recorder()) {
        recorder->discard();
    }
}

void Bench::writeRecordsNow(const std::string& why,
                            const std::function<std::string(std::size_t)>& shown) {
    for (std::size_t index = 0; index < size(); ++index) {
        Station& station = this->station(index);
        UpdateRecorder* recorder = station.recorder();
        // Skips stations without a recorder or whose record was already written or dropped.
        if (!recorder || !recorder->recording()) {
            continue;
        }
        std::string note = why;
        {
            const std::lock_guard lock(station.progressMutex);
            if (station.transferring) {
                // Example: why "ended by Ctrl-C" with frame 0 gives "ended by Ctrl-C, before the
                // first block was acknowledged".
                note += station.reached.frame == 0
                            ? ", before the first block was acknowledged"
                            : ", after " + words::blockPlace(station.reached, LangEnglish) +
                                  " was acknowledged";
            }
        }
        // Called on this thread while the device's own thread may still be running; without a
        // shown callback the record gets an empty text.
        recorder->finishNow(note, shown ? shown(index) : "");
    }
}

}  // namespace zelmark
