#pragma once

#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "attacheddevice.h"
#include "benchmailbox.h"
#include "firmwareimage.h"
#include "recordfolder.h"
#include "updaterecorder.h"

// A service bench: several Zelmarks read and updated side by side, each over its own handle on a
// thread of its own, sharing nothing but the read-only image. One device's failure (its cable
// pulled, a storm of NAKs, silence) never stops, slows or changes another's transfer. zelmark-flash
// runs a single device as a bench of one: every update of the tool takes this road.
//
// The bench goes in stages, each started by the program and reported through the mailbox: first
// every device is read at once, and each that fits is held open from then on; then, once the
// program has checked the readings and the user has agreed, the chosen devices are updated, at
// most `jobs` at a time, each over the handle it answered its check on. Each device's road leaves
// its update record the moment it ends. Nothing here knows of a terminal or a window: the
// program draws the events.
//
// A window's bench lives longer than one round: devices are added as they are plugged in, each
// read on arrival while other devices are being updated, and a device added during a round waits
// for the next one; it is never taken into a round already running.
namespace zelmark {

struct BenchSettings {
    ImageBytes image = embeddedImage();
    unsigned jobs = 0;    // transfers at the same time; 0: all at once
    bool verify = false;  // after a transfer, wait for the device to come back and read it
    // Each device's road leaves its update record here; none without.
    std::optional<RecordFolder> records;
    std::string program = "zelmark-flash";
    Exchange exchange = Exchange::Update;  // what the records call the road
    // Asked between frames and during waits: the user wants every device to stop.
    std::function<bool()> stopRequested;
    // What the user is shown of a device whose update has ended, for its record. Called on the
    // device's thread the moment its road ends, before its Finished event is posted. None: the
    // program writes the record itself (leaveOut) once it has shown the outcome.
    std::function<std::string(std::size_t device, const BenchResult& result)> shownAtEnd;
};

class Bench {
public:
    Bench(std::vector<AttachedDevice> devices, BenchSettings settings);
    ~Bench();  // stops every device, waits for the threads, lets go of every device
    Bench(const Bench&) = delete;
    Bench& operator=(const Bench&) = delete;

    std::size_t size() const;
    const AttachedDevice& device(std::size_t index) const;
    BenchMailbox& events() { return mailbox_; }

    // A device plugged in since the bench began; its number. Only the program's thread adds.
    std::size_t add(AttachedDevice device);

    // Every device's information query at once: a Read event for each, then StageEnded. A device
    // the image fits is held open for its transfer from then on.
    void startReading();
    // The given devices read at once, each on a thread of its own, beside whatever else runs (a
    // round of updates of other devices): a Read event for each, no StageEnded. A device read
    // again lets go of what it held and starts a new record.
    void startReadingOf(std::vector<std::size_t> devices);
    // The given devices updated, at most `jobs` at once, each over the handle it answered its
    // check on; with verify, its new version read once it has been connected again. Events as
    // they come, a Finished for each device once its record is written, then StageEnded.
    void startUpdates(std::vector<std::size_t> devices);
    void startUpdates(std::vector<std::size_t> devices, bool verify);
    // Every device stops at its next safe point: between two frames, or in a wait.
    void stop() { stopping_ = true; }
    // After a stopped round has ended: the next round and readings run again.
    void resume() { stopping_ = false; }
    // Waits for every running stage's threads to end (they end after StageEnded).
    void waitForStage();
    // Lets go of every device still held; once no stage runs.
    void releaseAll();

    // A device that gets no update (refused, or not taken: the bench stopped, the user said no,
    // or only its information was asked for): let go of, and its record written now with what
    // the user was shown of it and, when not empty, why it got no transfer.
    void leaveOut(std::size_t device, const std::string& shown, const std::string& why);
    // A device that went away before it could be read: let go of, and its record dropped.
    void forget(std::size_t device);
    // The program must end at once (a second Ctrl-C, the session ending): every record not yet
    // written is written now, without waiting for the threads, each running exchange's saying
    // why and the block its transfer had reached. shown: what the user saw of each device.
    void writeRecordsNow(const std::string& why,
                         const std::function<std::string(std::size_t)>& shown);

private:
    struct Station;
    struct Job {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    Station& station(std::size_t index) const;
    bool stopping() const;
    // Posts a device's event, stamped with the time on its clock.
    void post(std::size_t index, BenchEvent event);
    void readOne(std::size_t index);
    BenchResult updateOne(std::size_t index, bool verify);
    void transfer(std::size_t index, bool verify, BenchResult& result);
    // The work on a thread of its own, so that the program can draw meanwhile; StageEnded once
    // it is done, when asked.
    void runJob(std::function<void()> work, bool postStageEnded);
    void joinFinishedJobs();

    BenchSettings settings_;
    // Added to while devices' threads look their own stations up: a deque keeps each in place.
    mutable std::mutex stationsMutex_;
    std::deque<std::unique_ptr<Station>> stations_;
    BenchMailbox mailbox_;
    std::atomic<bool> stopping_{false};
    std::vector<Job> jobs_;  // the program's thread alone starts and joins them
};

}  // namespace zelmark
