#include "campaignrun.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "faultybus.h"
#include "ledgerplant.h"
#include "protocol.h"
#include "textcatalogue.h"
#include "virtualbus.h"
#include "windowcore.h"
#include "windowstack.h"
#include "zelmarkpresets.h"

namespace zelmark::campaign {

namespace {

constexpr std::uint64_t TickUs = 1'000'000;  // the presence timer's interval
// The owner gives up waiting for anything more after this many quiet ticks, and every run ends
// after RunLimitUs on the virtual clock whatever happens.
constexpr unsigned PatienceTicks = 20;
constexpr std::uint64_t RunLimitUs = 600'000'000;
// The owner presses UPDATE again after a failed transfer, up to this many times in all, and once
// more for a device put in the place of the one that was read.
constexpr unsigned UpdatePresses = 2;

std::string english(TextId id) {
    return catalogueText(id, LangEnglish);
}

// The refusal the window must show for a preset, or none for a fitting device.
std::optional<TextId> expectedRefusal(const std::string& preset) {
    if (preset == "other-model") {
        return TxtWrongModel;
    }
    if (preset == "other-submodel") {
        return TxtWrongSubmodel;
    }
    if (preset == "old-updater") {
        return TxtWrongFirmware;
    }
    return std::nullopt;
}

class Road {
public:
    Road(const FaultSchedule& schedule, const std::string& scratchFile, std::ostream* trace,
         const PlantedFaults& planted)
        : schedule_(schedule),
          second_(bus_.add(clock_)),
          device_(bus_.add(clock_)),
          stranger_(bus_.add(clock_)),
          line_(bus_, DeviceNumber, StrangerNumber, clock_, schedule),
          stack_(line_, clock_, trace, planted),
          core_(stack_.usb(), clock_, image_,
                WindowCore::Hooks{[this] { pump(); },
                                  [this](const std::string&) { errorShown_ = true; }}) {
        core_.setScratchFilePath(scratchFile);
        ZelmarkEmulator& emulator = device_.device();
        emulator.identity = *presetIdentity(schedule.preset);
        emulator.infoReply = schedule.infoReply;
        emulator.timing.infoAnswerUs = schedule.infoAnswerUs;
        emulator.faults = schedule.transfer;
        device_.readMode = schedule.readMode;
        device_.shortWrites = schedule.shortWrites;
        device_.emptyReads = schedule.emptyReads;
        if (schedule.heldElsewhere) {
            device_.openStatus = SiDeviceBusy;
        }
        // The owner's other Zelmark fits as well, and tells itself apart by its serial number.
        second_.device().identity = *presetIdentity("fit");
        second_.device().identity.serial = SecondSerialNumber;
        if (!schedule.attachedAtStart || schedule.neighbours == Neighbours::NoneAtAll) {
            device_.unplug();
        }
        if (!schedule.attachedAtStart || schedule.neighbours != Neighbours::SecondFromStart) {
            second_.unplug();
        }
        // The Zelmark the owner may put in the device's place, never read before: of another
        // model, or a fitting one with a serial number of its own.
        const bool anotherModel = schedule.exchange.with == ExchangeWith::AnotherModel;
        stranger_.device().identity = *presetIdentity(anotherModel ? "other-model" : "fit");
        stranger_.device().identity.serial = StrangerSerialNumber;
        stranger_.unplug();
    }

    RunReport run();

private:
    // The second Zelmark comes first on the bus: a window that opened device 0 among two would
    // talk to it, the device the owner does not mean.
    static constexpr std::size_t DeviceNumber = 1;
    static constexpr std::size_t StrangerNumber = 2;
    static constexpr std::uint16_t SecondSerialNumber = 4661;
    static constexpr std::uint16_t StrangerSerialNumber = 4662;

    const ControlState& at(Control control) const { return core_.model()[control]; }
    bool shows(Control control, TextId text) const { return at(control).caption == english(text); }
    // The timer's ticks come between the window's messages, also during an exchange, but not
    // inside a tick of their own (as Qt's timers do).
    void pump() {
        if (clock_.nowUs() >= nextTickUs_ && !ticking_) {
            nextTickUs_ = clock_.nowUs() + TickUs;
            tick();
        }
    }
    void tick() {
        ticking_ = true;
        core_.tick();
        ticking_ = false;
    }
    // One event from the owner or the timer. How long it held the owner after the device's last
    // byte (or after the event itself, when the device said nothing since) is what the hang rule
    // measures.
    void act(const std::function<void()>& event) {
        const std::uint64_t start = clock_.nowUs();
        event();
        const std::uint64_t since = std::max(start, line_.record().lastHeardUs);
        longestHoldUs_ = std::max(longestHoldUs_, clock_.nowUs() - since);
    }
    Outcome outcome() const { return outcomeShown(core_.model(), errorShown_); }
    unsigned updatePressesAllowed() const {
        return UpdatePresses + (line_.record().exchanged ? 1 : 0);
    }
    bool pressable() const;
    bool ended() const;
    // Returns whether the owner lets a tick of the timer pass before pressing anything.
    bool ownerLooksAtTheBus();
    // The device the owner means the window to update: the one in its place once exchanged, and
    // once it is gone otherwise, the one the window read last.
    const VirtualZelmark& meant() {
        const BusRecord& line = line_.record();
        if (line.exchanged) {
            return stranger_;
        }
        if (!device_.plugged() && line.lastAsked) {
            return bus_.device(*line.lastAsked);
        }
        return device_;
    }
    std::optional<TextId> meantRefusal() const;
    unsigned brokenRules(Outcome outcome, bool reachedLimit);

    const FaultSchedule& schedule_;
    ImageBytes image_ = embeddedImage();
    VirtualClock clock_;
    VirtualBus bus_;
    VirtualZelmark& second_;
    VirtualZelmark& device_;
    VirtualZelmark& stranger_;
    FaultyBus line_;
    WindowStack stack_;
    WindowCore core_;
    std::uint64_t nextTickUs_ = TickUs;
    std::uint64_t longestHoldUs_ = 0;
    bool errorShown_ = false;
    bool ticking_ = false;
    bool pluggedWhenAsked_ = false;
    unsigned updatePresses_ = 0;
};

bool Road::pressable() const {
    const ControlState& go = at(Control::GoBtn);
    if (!go.enabled) {
        return false;
    }
    if (shows(Control::GoBtn, TxtUpdate)) {
        return updatePresses_ < updatePressesAllowed();
    }
    return go.caption == "Start" || shows(Control::GoBtn, TxtNextStep);
}

bool Road::ended() const {
    switch (outcome()) {
        case Outcome::Success:
        case Outcome::Refused:
        case Outcome::ErrorShown:
            return true;
        case Outcome::TransferFailed:
        case Outcome::AnotherDevice:
            return updatePresses_ >= updatePressesAllowed();
        default:
            return false;
    }
}

// The owner plugs the cable in when the window asks for it (once; a second Zelmark attached all
// along comes with it), and plugs a second Zelmark in beside the first once the window offers
// UPDATE or FINISH, when the schedule says so. A second Zelmark alone would be the device there
// is to update: the owner never leaves it so. When the schedule says so, the owner exchanges the
// device for another while the window offers UPDATE, and presses it before the next tick or
// after it.
bool Road::ownerLooksAtTheBus() {
    if (!schedule_.attachedAtStart && schedule_.neighbours != Neighbours::NoneAtAll &&
        !pluggedWhenAsked_ && shows(Control::Comment, TxtConnect)) {
        device_.plug();
        if (schedule_.neighbours == Neighbours::SecondFromStart) {
            second_.plug();
        }
        pluggedWhenAsked_ = true;
    }
    if (schedule_.neighbours == Neighbours::SecondAfterTheQuery && !second_.plugged() &&
        device_.plugged() &&
        (shows(Control::GoBtn, TxtUpdate) || shows(Control::GoBtn, TxtFinish))) {
        second_.plug();
    }
    const Exchange& exchange = schedule_.exchange;
    if (exchange.with != ExchangeWith::Nobody && exchange.moment != ExchangeMoment::BeforeWrite &&
        !line_.record().exchanged && device_.plugged() && shows(Control::GoBtn, TxtUpdate)) {
        line_.exchange();
        return exchange.moment == ExchangeMoment::BetweenTicks;
    }
    return false;
}

RunReport Road::run() {
    act([this] { core_.shown(); });
    unsigned quietTicks = 0;
    bool reachedLimit = false;
    while (!ended()) {
        if (clock_.nowUs() >= RunLimitUs) {
            reachedLimit = true;
            break;
        }
        const bool waitForATick = ownerLooksAtTheBus();
        if (!waitForATick && pressable()) {
            if (shows(Control::GoBtn, TxtUpdate)) {
                ++updatePresses_;
            }
            act([this] { core_.click(Control::GoBtn); });
            quietTicks = 0;
            continue;
        }
        if (++quietTicks > PatienceTicks) {
            break;  // the window waits for something the owner will not do
        }
        clock_.sleepUs(nextTickUs_ - std::min(nextTickUs_, clock_.nowUs()));
        nextTickUs_ = clock_.nowUs() + TickUs;
        act([this] { tick(); });
    }
    RunReport report;
    report.seed = schedule_.seed;
    report.outcome = outcome();
    report.broken = brokenRules(report.outcome, reachedLimit);
    report.mustEndUpdated = schedule_.mustEndUpdated();
    report.longestHoldUs = longestHoldUs_;
    report.blockFrames = line_.record().blockFramesWritten;
    report.virtualUs = clock_.nowUs();
    report.shown = at(Control::Comment).caption;
    report.button = at(Control::GoBtn).caption;
    return report;
}

std::optional<TextId> Road::meantRefusal() const {
    if (!line_.record().exchanged) {
        return expectedRefusal(schedule_.preset);
    }
    return schedule_.exchange.with == ExchangeWith::AnotherModel ? expectedRefusal("other-model")
                                                                 : std::nullopt;
}

unsigned Road::brokenRules(Outcome outcome, bool reachedLimit) {
    const BusRecord& line = line_.record();
    unsigned broken = 0;
    if (outcome == Outcome::Success && !meant().flashEquals(image_)) {
        broken |= FalseSuccess;
    }
    const unsigned meantBlockFrames =
        line.exchanged ? line.blockFramesToStranger : line.blockFramesWritten;
    const std::optional<TextId> refusal = meantRefusal();
    if (refusal) {
        if (meantBlockFrames > 0 || outcome == Outcome::Success ||
            (outcome == Outcome::Refused && !shows(Control::Comment, *refusal))) {
            broken |= WrongDevice;
        }
    } else if (outcome == Outcome::Refused) {
        broken |= WrongDevice;
    }
    if (line.uncheckedWrites > 0) {
        broken |= WrongDevice;
    }
    if (reachedLimit || longestHoldUs_ > HangLimitUs) {
        broken |= Hang;
    }
    if (line.longestRepeat > protocol::MaxFrameAttempts) {
        broken |= RetryOverrun;
    }
    if (line.opensAmongSeveral > 0 || line.blockFramesToOthers > 0) {
        broken |= GuessedDevice;
    }
    if (schedule_.mustEndUpdated() && outcome != Outcome::Success) {
        broken |= MissedUpdate;
    }
    return broken;
}

}  // namespace

std::string ruleNames(unsigned rules) {
    std::string names;
    auto add = [&](Rule rule, const char* name) {
        if (rules & rule) {
            names += names.empty() ? name : std::string(",") + name;
        }
    };
    add(FalseSuccess, "false-success");
    add(WrongDevice, "wrong-device");
    add(Hang, "hang");
    add(RetryOverrun, "retry-overrun");
    add(GuessedDevice, "guessed-device");
    add(MissedUpdate, "missed-update");
    return names;
}

RunReport runOne(const FaultSchedule& schedule, const std::string& scratchFile, std::ostream* trace,
                 const PlantedFaults& planted) {
    const PlantedLedgerRules ledger(planted.ledger);
    Road road(schedule, scratchFile, trace, planted);
    return road.run();
}

}  // namespace zelmark::campaign
