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
    doubtfulStarts_.reserve(ExpectedWrites);
}

void ReplyLedger::opened() {
    transfer_ = 0;
    writes_.clear();
    acks_ = 0;
    doubtfulStarts_.clear();
    credited_ = {};
    lastHeardUs_ = 0;
    lastWriteOnWireUs_ = 0;
    hadDoubtfulWrites_ = false;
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
    writes_.push_back({transfer_, frame, startUs, rules_.wireTime ? onWireUs : startUs});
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
        const bool again =
            credited_.transfer == earliest.transfer && credited_.frame == earliest.frame;
        credited_ = {earliest.transfer, earliest.frame, again ? credited_.acks + 1 : 1};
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
        if (!writes_.empty()) {
            writes_.back().heardAfter = true;
        }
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

unsigned ReplyLedger::acknowledgements(unsigned frame) const {
    const bool current = credited_.transfer == transfer_ && credited_.frame == frame;
    return current && transfer_ != 0 ? credited_.acks : 0;
}

std::uint64_t ReplyLedger::quietSinceUs() const {
    return std::max(lastHeardUs_, lastWriteOnWireUs_);
}

std::uint32_t ReplyLedger::quietNeededMs() const {
    const bool mayBeLate =
        std::any_of(writes_.begin(), writes_.end(), [](const Write& w) { return !w.heardAfter; });
    return mayBeLate ? protocol::LateReplyLimitMs : protocol::OwedReplyQuietMs;
}

void ReplyLedger::settleByQuiet() {
    const std::uint64_t limitUs = std::uint64_t{protocol::LateReplyLimitMs} * 1000;
    std::erase_if(doubtfulStarts_,
                  [&](std::uint64_t startUs) { return startUs + limitUs <= lastHeardUs_; });
    if (owed() > 0 && quietNeededMs() == protocol::OwedReplyQuietMs) {
        hadDoubtfulWrites_ = true;
        // Which of the writes is owed is not known: the latest ones are the ones that stay
        // doubtful longest.
        for (auto w = writes_.end() - owed(); w != writes_.end(); ++w) {
            doubtfulStarts_.push_back(w->startUs);
        }
    }
    writes_.clear();
    acks_ = 0;
}

unsigned ReplyLedger::doubtful(std::uint64_t nowUs) const {
    const std::uint64_t limitUs = std::uint64_t{protocol::LateReplyLimitMs} * 1000;
    return static_cast<unsigned>(
        std::count_if(doubtfulStarts_.begin(), doubtfulStarts_.end(),
                      [&](std::uint64_t startUs) { return startUs + limitUs > nowUs; }));
}

}  // namespace zelmark
