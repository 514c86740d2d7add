#include "faultschedule.h"

#include <algorithm>
#include <random>
#include <sstream>

#include "protocol.h"
#include "zelmarkpresets.h"

namespace zelmark::campaign {

namespace {

// The draws of one seed. Every fault kind is drawn on its own, so that a run meets none, one or
// several of them at once.
class Draw {
public:
    explicit Draw(std::uint32_t seed) : random_(seed) {}

    bool chance(double p) { return std::bernoulli_distribution(p)(random_); }
    unsigned between(unsigned low, unsigned high) {
        return std::uniform_int_distribution<unsigned>(low, high)(random_);
    }
    double fraction(double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random_);
    }

    // A byte that is neither ACK nor the information marker. A stray ACK cannot be told from the
    // device's own, and a stray marker before the reply begins the record there: the protocol has
    // no way to see through either, so the campaign does not draw them.
    std::uint8_t strayByte() {
        for (;;) {
            const auto byte = static_cast<std::uint8_t>(between(0, 255));
            if (byte != protocol::Ack && byte != protocol::InfoMarkerByte) {
                return byte;
            }
        }
    }
    std::vector<std::uint8_t> strayBytes(unsigned count) {
        std::vector<std::uint8_t> bytes(count);
        for (auto& byte : bytes) {
            byte = strayByte();
        }
        return bytes;
    }

    // A fault on the device's answers to block frames: at a few chosen frames (the first, the
    // last code block and the vector block among the likely ones) or with a probability.
    FaultTrigger trigger(double maxProbability) {
        FaultTrigger trigger;
        if (chance(0.5)) {
            const unsigned count = between(1, 3);
            for (unsigned i = 0; i < count; ++i) {
                trigger.atFrames.insert(chance(0.3) ? edgeFrame() : between(1, 100));
            }
        } else {
            trigger.probability = fraction(0.005, maxProbability);
        }
        return trigger;
    }

    std::set<unsigned> indices(unsigned maxCount, unsigned highest) {
        std::set<unsigned> chosen;
        const unsigned count = between(1, maxCount);
        for (unsigned i = 0; i < count; ++i) {
            chosen.insert(between(1, highest));
        }
        return chosen;
    }

private:
    unsigned edgeFrame() {
        static constexpr unsigned Edges[] = {1, 2, 91, 92, 93};
        return Edges[between(0, std::size(Edges) - 1)];
    }

    std::mt19937 random_;
};

void drawDevice(Draw& draw, FaultSchedule& s) {
    static const char* const Refusals[] = {"other-model", "other-submodel", "old-updater"};
    const double which = draw.fraction(0.0, 1.0);
    s.preset = which < 0.5 ? "fit" : which < 0.6 ? "corrupt" : Refusals[draw.between(0, 2)];
    s.readMode = draw.chance(0.5) ? ReadMode::Strict : ReadMode::Early;
    s.attachedAtStart = draw.chance(0.7);
    const double bus = draw.fraction(0.0, 1.0);
    s.neighbours = bus < 0.88   ? Neighbours::Alone
                   : bus < 0.92 ? Neighbours::NoneAtAll
                   : bus < 0.96 ? Neighbours::SecondFromStart
                                : Neighbours::SecondAfterTheQuery;
}

void drawInformationReply(Draw& draw, FaultSchedule& s) {
    if (draw.chance(0.3)) {
        s.infoReply.leading = draw.strayBytes(draw.between(0, 24));
    }
    if (draw.chance(0.3)) {
        s.infoReply.trailing = draw.strayBytes(draw.between(0, 40));
    }
    if (draw.chance(0.35)) {
        const unsigned pieces = draw.between(2, 10);
        for (unsigned i = 0; i < pieces; ++i) {
            s.infoReply.splitSizes.push_back(draw.between(1, 9));
        }
        // Mostly well within the read time-out, now and then a gap longer than it.
        s.infoReply.splitGapUs =
            draw.chance(0.9) ? draw.between(0, 1'200'000) : draw.between(1'200'000, 2'500'000);
    }
    if (draw.chance(0.15)) {
        s.infoAnswerUs = draw.between(1000, 7'000'000);
    }
}

void drawTransfer(Draw& draw, FaultSchedule& s) {
    TransferFaults& t = s.transfer;
    t.seed = s.seed;
    if (draw.chance(0.25)) {
        t.nak = draw.trigger(0.3);
    }
    if (draw.chance(0.2)) {
        t.lostReply = draw.trigger(0.2);
    }
    if (draw.chance(0.2)) {
        t.lateReply = draw.trigger(0.2);
        // Drawn from the same range as ever, so that every seed draws the schedule it always
        // drew, and held to the device's latest: a third of the late replies come that late.
        t.lateDelayMs = std::min(draw.between(50, 3000), LongestLateDelayMs);
    }
    if (draw.chance(0.15)) {
        t.garbageReply = draw.trigger(0.2);
    }
    if (draw.chance(0.15)) {
        t.corruptFrame = draw.trigger(0.2);
    }
    if (draw.chance(0.08)) {
        t.silentFromFrame = draw.between(1, 100);
    }
}

void drawHost(Draw& draw, FaultSchedule& s) {
    if (draw.chance(0.15)) {
        s.shortWrites = draw.indices(4, 120);
    }
    if (draw.chance(0.15)) {
        s.emptyReads = draw.indices(6, 200);
    }
    if (draw.chance(0.2)) {
        const unsigned count = draw.between(1, 5);
        for (unsigned i = 0; i < count; ++i) {
            const unsigned write = draw.between(1, 110);
            const std::uint64_t delayUs = draw.between(0, 60'000);
            s.strays.push_back({write, delayUs, draw.strayBytes(draw.between(1, 8))});
        }
    }
    if (draw.chance(0.1)) {
        s.pullAtByte = draw.between(1, 47'700);
    }
    if (draw.chance(0.05)) {
        s.silentFromWrite = draw.between(1, 100);
    }
}

// Drawn after everything else, so that a seed still draws every fault it drew before these
// draws were added. Whether the run meets no fault at all is said here; the exchange, drawn
// after it, is dropped from such a run.
bool drawLast(Draw& draw, FaultSchedule& s) {
    s.heldElsewhere = draw.chance(0.01);
    if (!draw.chance(FaultFreeShare)) {
        return false;
    }
    // The device and how it is attached as drawn; no fault at all.
    FaultSchedule plain;
    plain.seed = s.seed;
    plain.preset = s.preset;
    plain.readMode = s.readMode;
    plain.attachedAtStart = s.attachedAtStart;
    plain.neighbours = s.neighbours;
    s = plain;
    return true;
}

// The owner exchanges the device now and then: at any write from the update command to the last
// block frame, or while the window offers UPDATE, with a tick of the timer before the press or
// none.
void drawExchange(Draw& draw, FaultSchedule& s, bool faultFree) {
    Exchange exchange;
    if (draw.chance(0.08)) {
        exchange.with = draw.chance(0.5) ? ExchangeWith::AnotherModel : ExchangeWith::AnotherFit;
        const double when = draw.fraction(0.0, 1.0);
        exchange.moment = when < 0.6   ? ExchangeMoment::BeforeWrite
                          : when < 0.8 ? ExchangeMoment::BetweenTicks
                                       : ExchangeMoment::WithinTick;
        // Early writes often: every call before the first block frame is where a device that was
        // not checked could be reached.
        exchange.beforeWrite = draw.chance(0.3) ? draw.between(1, 3) : draw.between(1, 93);
    }
    if (!faultFree) {
        s.exchange = exchange;
    }
}

const char* neighboursName(Neighbours n) {
    switch (n) {
        case Neighbours::Alone:
            return "alone";
        case Neighbours::NoneAtAll:
            return "none-at-all";
        case Neighbours::SecondFromStart:
            return "second-from-start";
        case Neighbours::SecondAfterTheQuery:
            return "second-after-query";
    }
    return "?";
}

void put(std::ostream& out, const char* name, const FaultTrigger& t) {
    if (t.probability > 0.0) {
        out << ' ' << name << '=' << t.probability;
    }
    if (!t.atFrames.empty()) {
        out << ' ' << name << "@{";
        const char* comma = "";
        for (unsigned frame : t.atFrames) {
            out << comma << frame;
            comma = ",";
        }
        out << '}';
    }
}

void put(std::ostream& out, const char* name, const std::set<unsigned>& indices) {
    if (indices.empty()) {
        return;
    }
    out << ' ' << name << "={";
    const char* comma = "";
    for (unsigned i : indices) {
        out << comma << i;
        comma = ",";
    }
    out << '}';
}

}  // namespace

bool FaultSchedule::meetsNoFault() const {
    const InfoReplyShape wholeReply;
    const TransferFaults& t = transfer;
    auto never = [](const FaultTrigger& trigger) {
        return trigger.atFrames.empty() && trigger.probability == 0.0;
    };
    return infoReply.leading == wholeReply.leading && infoReply.trailing == wholeReply.trailing &&
           infoReply.splitSizes.empty() && infoAnswerUs == DeviceTiming{}.infoAnswerUs &&
           never(t.nak) && never(t.lostReply) && never(t.lateReply) && never(t.garbageReply) &&
           never(t.corruptFrame) && t.silentFromFrame == 0 && t.unplugAtFrame == 0 &&
           shortWrites.empty() && emptyReads.empty() && strays.empty() && pullAtByte == 0 &&
           silentFromWrite == 0 && !heldElsewhere && exchange.with == ExchangeWith::Nobody;
}

bool FaultSchedule::mustEndUpdated() const {
    return (preset == "fit" || preset == "corrupt") && neighbours == Neighbours::Alone &&
           meetsNoFault();
}

FaultSchedule drawSchedule(std::uint32_t seed) {
    FaultSchedule s;
    s.seed = seed;
    Draw draw(seed);
    drawDevice(draw, s);
    drawInformationReply(draw, s);
    drawTransfer(draw, s);
    drawHost(draw, s);
    const bool faultFree = drawLast(draw, s);
    drawExchange(draw, s, faultFree);
    return s;
}

std::string describe(const FaultSchedule& s) {
    std::ostringstream out;
    out << "preset=" << s.preset << " read=" << readModeName(s.readMode)
        << " attached=" << (s.attachedAtStart ? "at-start" : "when-asked")
        << " bus=" << neighboursName(s.neighbours);
    const InfoReplyShape plain;
    if (s.infoReply.leading != plain.leading) {
        out << " leading-stray=" << s.infoReply.leading.size();
    }
    if (s.infoReply.trailing != plain.trailing) {
        out << " trailing-stray=" << s.infoReply.trailing.size();
    }
    if (!s.infoReply.splitSizes.empty()) {
        out << " pieces=" << s.infoReply.splitSizes.size() + 1
            << " piece-gap-us=" << s.infoReply.splitGapUs;
    }
    if (s.infoAnswerUs != DeviceTiming{}.infoAnswerUs) {
        out << " info-answer-us=" << s.infoAnswerUs;
    }
    put(out, "nak", s.transfer.nak);
    put(out, "lost", s.transfer.lostReply);
    put(out, "late", s.transfer.lateReply);
    if (s.transfer.lateReply.probability > 0.0 || !s.transfer.lateReply.atFrames.empty()) {
        out << " late-ms=" << s.transfer.lateDelayMs;
    }
    put(out, "garbage", s.transfer.garbageReply);
    put(out, "corrupt", s.transfer.corruptFrame);
    if (s.transfer.silentFromFrame != 0) {
        out << " silent-from-frame=" << s.transfer.silentFromFrame;
    }
    put(out, "short-writes", s.shortWrites);
    put(out, "empty-reads", s.emptyReads);
    for (const StrayBytes& stray : s.strays) {
        out << " stray=" << stray.bytes.size() << "@write" << stray.afterWrite << '+'
            << stray.delayUs << "us";
    }
    if (s.pullAtByte != 0) {
        out << " pull-at-byte=" << s.pullAtByte;
    }
    if (s.silentFromWrite != 0) {
        out << " silent-from-write=" << s.silentFromWrite;
    }
    if (s.heldElsewhere) {
        out << " held-elsewhere";
    }
    if (s.exchange.with != ExchangeWith::Nobody) {
        out << " exchanged-for="
            << (s.exchange.with == ExchangeWith::AnotherModel ? "other-model" : "another-fit");
        switch (s.exchange.moment) {
            case ExchangeMoment::BeforeWrite:
                out << "@write" << s.exchange.beforeWrite;
                break;
            case ExchangeMoment::BetweenTicks:
                out << "@update-offered,tick";
                break;
            case ExchangeMoment::WithinTick:
                out << "@update-offered,no-tick";
                break;
        }
    }
    if (s.meetsNoFault()) {
        out << " no-fault";
    }
    return out.str();
}

}  // namespace zelmark::campaign
