#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench.h"
#include "benchwindowmodel.h"
#include "clock.h"
#include "redrawthrottle.h"
#include "textcatalogue.h"

// The service bench window without a toolkit: which Zelmarks are attached, each read on arrival
// and shown in a row, the devices ticked for the next round, the round itself on the service
// bench's engine, and what each button does. A window (Qt, Win32) draws the model and passes the
// user's clicks, ticks and close requests here; it calls pump() from its timer.
namespace zelmark {

// Every Zelmark attached now, in the device choice's order, each to be opened on its own and
// followed by its bridge's USB serial number where that tells it apart: what the tool's bench
// takes for --all.
using FindAttached = std::function<std::vector<AttachedDevice>()>;

class BenchWindowCore {
public:
    struct Settings {
        FindAttached findAttached;
        Clock* clock = nullptr;  // the window's: when to look for devices, how often to redraw
        std::optional<RecordFolder> records;
        std::string program = "zelmark-updater";
        ImageBytes image = embeddedImage();
        std::uint8_t language = LangEnglish;
        std::function<void(std::uint8_t)> rememberLanguage;
        // A problem that keeps every device away (the device library is missing, say): said in
        // place of the count of attached devices, in the current language.
        std::optional<TextId> standingProblem = std::nullopt;
    };

    // How often the attached devices are looked for, and at most how often a row's progress is
    // redrawn.
    static constexpr std::uint64_t LookEveryUs = 1000000;
    static constexpr std::uint64_t RedrawRowEveryUs = 200000;

    explicit BenchWindowCore(Settings settings);
    // Stops every device, waits for the threads and writes every record not yet written.
    ~BenchWindowCore();
    BenchWindowCore(const BenchWindowCore&) = delete;
    BenchWindowCore& operator=(const BenchWindowCore&) = delete;

    // The window's timer: takes the bench's events and, once LookEveryUs has passed, looks for
    // devices. Returns whether the model changed.
    bool pump();
    // Looks for devices now: new ones are read, a pulled one's row is marked gone.
    void lookForDevices();

    // The user's actions; row: the row's place in the model.
    void toggle(std::size_t row);
    void readAgain(std::size_t row);
    void pressUpdate();
    void pressStop();
    void setVerify(bool verify);
    void setLanguage(std::uint8_t language);
    // The answer to the model's question.
    void answer(bool yes);
    // The user asks to close the window (its close box, Esc): whether it may close now. During a
    // round it asks first; a confirmed close stops the round and closes once it has ended.
    bool requestClose();
    // Whether the window is now to close by itself: once a confirmed close's round has ended.
    bool closeDue();
    // The program must end at once (the session ends): every record not yet written now.
    void endNow(const std::string& why);

    const BenchWindowModel& model() const { return model_; }
    std::uint8_t language() const { return language_; }
    // Whether a round runs: transfers, or devices waiting to be reconnected.
    bool roundRunning() const { return roundRunning_; }
    // While a round runs: why the window holds off the end of the session, in its language.
    std::optional<std::string> sessionEndHeldBecause() const;
    // The last round's outcome as text, one line per device and the total: for the clipboard.
    std::string summaryText() const;
    const std::optional<RecordFolder>& records() const { return settings_.records; }
    Bench& bench() { return *bench_; }

private:
    enum class RowState {
        Reading,
        NotRead,
        Fits,
        Refused,
        Gone,    // pulled out before it was updated
        Queued,  // in the round, not yet started
        Sending,
        Reconnect,  // updated; to be unplugged and connected again for its version check
        Ended,      // its road in a round ended: result
    };
    struct Row {
        std::size_t station = 0;
        std::string key;  // how the device is found again among the attached ones
        RowState state = RowState::Reading;
        bool stillReading = false;
        bool ticked = false;
        bool present = true;  // still attached (its key among them): an ended row may be pulled
        bool shown = true;
        bool inRound = false;  // taken into the running or last round
        bool readDuringRound = false;
        bool recordOpen = false;  // its record not yet written
        bool everRead = false;    // a reading has ended since the row was made
        bool again = false;       // read again on its return after a road that did not update it
        DeviceReading reading;
        TransferProgress progress;
        std::optional<DeviceReading> otherConnected;
        std::optional<BenchResult> result;
        // Drawing: a change waits until RedrawRowEveryUs has passed since the row was drawn.
        bool dirty = true;
        bool urgent = true;  // a change of state: drawn at once
        RedrawThrottle redraw{RedrawRowEveryUs};
        BenchRowModel drawn;
    };

    Row* rowShownAt(std::size_t row);
    void onEvent(const BenchEvent& event);
    void startRound();
    void roundEnded();
    void leaveOut(Row& row, const std::string& why);
    // A row made for a device that went before its first reading could reach it: neither the row
    // nor a record is kept.
    bool wentBeforeItWasRead(Row& row, const DeviceReading& reading);
    // Whether a device followed by this key is among those attached now.
    bool attachedNow(const std::string& key) const;
    // Reads the row's device again, its earlier record written.
    void startReading(Row& row);
    std::string versionHeld(const BenchResult& result) const;
    void changed(Row& row, bool now);
    void render();
    void renderRow(const Row& row, BenchRowModel& out) const;
    std::string statusOf(const Row& row) const;
    std::vector<Row*> tickedRows();
    std::string say(const Texts& texts) const;

    Settings settings_;
    std::unique_ptr<Bench> bench_;
    std::vector<Row> rows_;  // in the order the devices arrived
    BenchWindowModel model_;
    std::uint8_t language_ = LangEnglish;
    // The language the devices' threads write their records' "shown" text in.
    std::atomic<std::uint8_t> recordLanguage_{LangEnglish};
    std::optional<std::uint64_t> lookedAtUs_;
    bool roundRunning_ = false;
    bool stopping_ = false;
    bool closeAfterRound_ = false;
    bool closeDue_ = false;
    bool verify_ = false;
    std::size_t attached_ = 0;
    bool hadRound_ = false;
    std::vector<std::size_t> lastRound_;  // the stations the last round's summary counts
    bool modelChanged_ = true;
};

}  // namespace zelmark
