#include "replyledger.h"

#include <algorithm>
#include <atomic>

#include "ledgerplant.h"
#include "protocol.h"

namespace zelmark {

namespace {

// The rules of every ledger made from now on: all kept, unless a test planted a fault.
std::atomic<bool> keepWireTime{true};
std::atomic<bool> keepOverTransfers{true};
std::atomic<bool> keepHearingUntilClose{true};

LedgerRules currentRules() {
    return {.wireTime = keepWireTime.load(),
            .keptOverTransfers = keepOverTransfers.load(),
            .heardUntilClose = keepHearingUntilClose.load()};
}

// A frame written again and again stays within one frame's attempts before the ledger settles;
// room for a few such frames means no write of a transfer allocates.
constexpr std::size_t ExpectedWrites = 4 * protocol::MaxFrameAttempts;

}  // namespace

PlantedLedgerRules::PlantedLedgerRules(LedgerRules rules) : before_(currentRules()) {
    keepWireTime = rules.wireTime;
    keepOverTransfers = rules.keptOverTransfers;
    keepHearingUntilClose = rules.heardUntilClose;
}

PlantedLedgerRules::~PlantedLedgerRules() {
    keepWireTime = before_.wireTime;
    keepOverTransfers = before_.keptOverTransfers;
    keepHearingUntilClose = before_.heardUntilClose;
}

ReplyLedger::ReplyLedger() : rules_(currentRules()) {
    writes_.reserve(ExpectedWrites);
}

void ReplyLedger::opened() {
    transfer_ = 0;
    writes_.clear();
    acks_ = 0;
    credited_ = {};
    lastHeardUs_ = 0;
    lastWriteOnWireUs_ = 0;
    settledByQuiet_ = false;
}

void ReplyLedger::transferStarting() {
    ++transfer_;
    if (!rules_.keptOverTransfers) {
        writes_.clear();
        acks_ = 0;
    }
}

void ReplyLedger::wrote(unsigned frame, std::uint64_t startUs, std::uint32_t bytes) {
    const std::uint64_t onWireUs = startUs + protocol::wireTimeUs(bytes);
    lastWriteOnWireUs_ = std::max(lastWriteOnWireUs_, onWireUs);
    writes_.push_back({transfer_, frame, rules_.wireTime ? onWireUs : startUs});
}

std::size_t ReplyLedger::answerableBy(std::uint64_t readUs) const {
    // Writes begin one after another and each frame takes as long on the wire, so the writes
    // whose replies can have come by readUs are a prefix.
    return static_cast<std::size_t>(
        std::find_if(writes_.begin(), writes_.end(),
                     [readUs](const Write& w) { return w.answerableFromUs > readUs; }) -
        writes_.begin());
}

void ReplyLedger::countAck(std::uint64_t readUs, Hearing& hearing) {
    ++hearing.acks;
    // Drawn by the acks_-th unsettled write or a later one that could have answered by now.
    const std::size_t first = acks_;
    const std::size_t answerable = answerableBy(readUs);
    if (first >= answerable) {
        hearing.unmatched = true;
        return;
    }
    ++acks_;
    const Write& earliest = writes_[first];
    const bool oneFrame =
        std::all_of(writes_.begin() + static_cast<long>(first),
                    writes_.begin() + static_cast<long>(answerable), [&](const Write& w) {
                        return w.transfer == earliest.transfer && w.frame == earliest.frame;
                    });
    if (oneFrame) {
        credited_ = {earliest.transfer, earliest.frame};
    }
    if (answerable == first + 1) {
        // Exactly one write could have drawn it: every write up to it has had its reply, since
        // the device answers in order.
        writes_.erase(writes_.begin(), writes_.begin() + static_cast<long>(answerable));
        acks_ = 0;
    }
}

Hearing ReplyLedger::heard(const std::uint8_t* bytes, std::uint32_t count, std::uint64_t readUs) {
    Hearing hearing;
    if (count > 0) {
        lastHeardUs_ = std::max(lastHeardUs_, readUs);
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        if (bytes[i] == protocol::Ack) {
            countAck(readUs, hearing);
        } else if (bytes[i] == protocol::Nak) {
            hearing.refused = true;
        } else {
            hearing.other = true;
        }
    }
    return hearing;
}

bool ReplyLedger::acknowledged(unsigned frame) const {
    return credited_.transfer == transfer_ && credited_.frame == frame && transfer_ != 0;
}

std::uint64_t ReplyLedger::quietSinceUs() const {
    return std::max(lastHeardUs_, lastWriteOnWireUs_);
}

void ReplyLedger::settleByQuiet() {
    if (owed() > 0) {
        settledByQuiet_ = true;
    }
    writes_.clear();
    acks_ = 0;
}

}  // namespace zelmark
