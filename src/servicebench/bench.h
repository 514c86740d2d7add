#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "benchdevice.h"
#include "benchmailbox.h"
#include "firmwareimage.h"
#include "recordfolder.h"
#include "updaterecorder.h"

// A service bench: several Zelmarks read and updated side by side, each over its own handle on a
// thread of its own, sharing nothing but the read-only image. One device's failure (its cable
// pulled, a storm of NAKs, silence) never stops, slows or changes another's transfer.
//
// The bench goes in stages, each started by the program and reported through the mailbox: first
// every device is read at once; then, once the program has checked the readings and the user has
// agreed, the chosen devices are updated, at most `jobs` at a time. Nothing here knows of a
// terminal or a window: the program draws the events.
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
};

class Bench {
public:
    Bench(std::vector<BenchDevice> devices, BenchSettings settings);
    ~Bench();  // stops every device and waits for the threads
    Bench(const Bench&) = delete;
    Bench& operator=(const Bench&) = delete;

    std::size_t size() const { return stations_.size(); }
    const BenchDevice& device(std::size_t index) const;
    BenchMailbox& events() { return mailbox_; }

    // Every device's information query at once: a Read event for each, then StageEnded.
    void startReading();
    // The given devices updated, at most `jobs` at once. Each is read again first and gets the
    // image only when it is the device that was checked (checked[i] for devices[i]); then,
    // with verify, its new version is read once it has been connected again. Events as they
    // come, a Finished for each device, then StageEnded.
    void startUpdates(std::vector<std::size_t> devices, std::vector<DeviceInfo> checked);
    // Every device stops at its next safe point: between two frames, or in a wait.
    void stop() { stopping_ = true; }
    // Waits for the running stage's threads to end (they end after StageEnded).
    void waitForStage();

    // Ends each device's update record with what the user was shown of it, and why a device
    // that got no transfer got none (not taken: empty). Called once the bench is over.
    void finishRecords(const std::function<std::string(std::size_t)>& shown,
                       const std::function<std::string(std::size_t)>& notTakenBecause);

private:
    struct Station;

    bool stopping() const;
    void readOne(std::size_t index);
    BenchResult updateOne(std::size_t index, const DeviceInfo& checked);
    void transfer(std::size_t index, BenchResult& result);
    void runStage(std::function<void()> work);

    BenchSettings settings_;
    std::vector<std::unique_ptr<Station>> stations_;
    BenchMailbox mailbox_;
    std::atomic<bool> stopping_{false};
    std::thread stage_;
};

}  // namespace zelmark
