// The ledger of replies owed for the writes of an exchange, as a table of what the line did and
// what the ledger makes of it: which frame an ACK acknowledges, how many writes still owe a
// reply, and whether an ACK came that no write could have drawn.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "ledgerplant.h"
#include "protocol.h"
#include "replyledger.h"

using namespace zelmark;

namespace {

constexpr std::uint8_t A = protocol::Ack;
constexpr std::uint8_t N = protocol::Nak;

// One thing that happens on the line, at a time in microseconds since the device was opened.
struct Event {
    enum Kind { Write, Hear, NewTransfer, Quiet } kind;
    unsigned frame = 0;
    std::uint64_t atUs = 0;
    std::vector<std::uint8_t> bytes;
};

Event write(unsigned frame, std::uint64_t atUs) {
    return {Event::Write, frame, atUs, {}};
}
Event hear(std::vector<std::uint8_t> bytes, std::uint64_t atUs) {
    return {Event::Hear, 0, atUs, std::move(bytes)};
}
Event newTransfer() {
    return {Event::NewTransfer, 0, 0, {}};
}
Event quiet() {
    return {Event::Quiet, 0, 0, {}};
}

// A frame takes 5620 us on the wire (518 bytes at 921600 baud).
constexpr std::uint64_t Wire = 5620;
// The device's programming time before its ACK.
constexpr std::uint64_t Program = 38'000;
// How long the line must be quiet before what is owed is let go of.
constexpr std::uint32_t Short = protocol::OwedReplyQuietMs;
constexpr std::uint32_t Late = protocol::LateReplyLimitMs;

}  // namespace

TEST(ReplyLedger, HoldsEachReplyToAWriteThatCouldHaveDrawnIt) {
    struct Case {
        const char* name;
        std::vector<Event> events;
        std::optional<unsigned> acknowledged;  // the frame an ACK could only have come from
        unsigned owed;
        std::uint32_t quietMs = Short;  // how long the line must be quiet to let go of them
        bool unmatched = false;         // an ACK came that no write could have drawn
        LedgerRules rules{};
    };
    const Case cases[] = {
        {"a frame and its ACK", {write(1, 0), hear({A}, Wire + Program)}, 1, 0},
        {"an ACK sooner than the frame takes on the wire",
         {write(1, 0), hear({A}, Wire - 1)},
         std::nullopt,
         1,
         Short,
         true},
        {"the same with the wire-time rule off",
         {write(1, 0), hear({A}, Wire - 1)},
         1,
         0,
         Short,
         false,
         {.wireTime = false}},
        {"two ACKs for one write", {write(1, 0), hear({A, A}, Wire + Program)}, 1, 0, Short, true},
        {"a stray byte like a NAK beside the frame's ACK",
         {write(1, 0), hear({N, 0x3F, A}, Wire + Program)},
         1,
         0},
        // The NAK may have been a stray byte hiding the first write's late ACK: the second write
        // may still draw one.
        {"a NAK, the frame again, then an ACK",
         {write(1, 0), hear({N}, Wire + 500), write(1, 510'000),
          hear({A}, 510'000 + Wire + Program)},
         1,
         1},
        {"a NAK, the frame again, then a late ACK and the second write's behind it",
         {write(1, 0), hear({N}, Wire + 500), write(1, 510'000), hear({A}, 1'900'000),
          hear({A}, 1'900'011)},
         1,
         0},
        {"the next frame's ACK while the frame before still owes one",
         {write(1, 0), hear({N}, Wire + 500), write(1, 510'000), hear({A}, 553'620),
          write(2, 553'700), hear({A}, 553'700 + Wire + Program)},
         1,
         1},
        {"an ACK after the line was taken for quiet",
         {write(1, 0), write(1, 1'000'000), hear({A}, 1'900'000), quiet(), hear({A}, 2'300'000)},
         1,
         0,
         Short,
         true},
        // A first transfer wrote block 1 three times and heard nothing; the second writes it
        // once. Its ACKs come in a burst: the first three may be the first transfer's.
        {"stale ACKs in a burst",
         {write(1, 0), write(1, 1'000'000), write(1, 2'000'000), newTransfer(), write(1, 3'000'000),
          hear({A, A, A}, 3'500'000)},
         std::nullopt,
         1,
         Late},
        {"stale ACKs in a burst, then the frame's own",
         {write(1, 0), write(1, 1'000'000), write(1, 2'000'000), newTransfer(), write(1, 3'000'000),
          hear({A, A, A}, 3'500'000), hear({A}, 3'500'011)},
         1,
         0},
        {"stale ACKs in a burst, the ledger begun afresh with the transfer",
         {write(1, 0), write(1, 1'000'000), write(1, 2'000'000), newTransfer(), write(1, 3'000'000),
          hear({A, A, A}, 3'500'000)},
         1,
         0,
         Short,
         true,
         {.keptOverTransfers = false}},
        // The same frame number of an earlier transfer is another frame: the device took the
        // update command in between.
        {"an ACK the last transfer's write of the same block may have drawn",
         {write(1, 0), newTransfer(), write(1, 1'000'000), hear({A}, 1'100'000)},
         std::nullopt,
         1,
         Late},
    };
    for (const Case& c : cases) {
        const PlantedLedgerRules rules(c.rules);
        ReplyLedger ledger;
        ledger.opened();
        ledger.transferStarting();
        bool unmatched = false;
        for (const Event& e : c.events) {
            switch (e.kind) {
                case Event::Write:
                    ledger.wrote(e.frame, e.atUs, protocol::BlockFrameSize);
                    break;
                case Event::Hear:
                    unmatched |= ledger
                                     .heard(e.bytes.data(),
                                            static_cast<std::uint32_t>(e.bytes.size()), e.atUs)
                                     .unmatched;
                    break;
                case Event::NewTransfer:
                    ledger.transferStarting();
                    break;
                case Event::Quiet:
                    ledger.settleByQuiet();
                    break;
            }
        }
        std::optional<unsigned> acknowledged;
        for (unsigned frame = 1; frame <= 2; ++frame) {
            if (ledger.acknowledgements(frame) > 0) {
                acknowledged = frame;
            }
        }
        EXPECT_EQ(acknowledged, c.acknowledged) << c.name;
        EXPECT_EQ(ledger.owed(), c.owed) << c.name;
        if (c.owed > 0) {
            EXPECT_EQ(ledger.quietNeededMs(), c.quietMs) << c.name;
        }
        EXPECT_EQ(unmatched, c.unmatched) << c.name;
    }
}

// What is heard, and a write's last byte on the wire, keep the line from being quiet. An owed
// write let go of after the short quiet (every write heard an answer) stays doubtful until it can
// no longer draw a reply; one let go of after the late limit (a write heard nothing) does not.
TEST(ReplyLedger, WritesLetGoOfAfterTheShortQuietStayDoubtfulUntilTheLateLimit) {
    const std::uint8_t nak[] = {N};
    const std::uint8_t ack[] = {A};
    const std::uint8_t noise[] = {0x3F};
    ReplyLedger ledger;
    ledger.opened();
    ledger.transferStarting();
    ledger.wrote(1, 0, protocol::BlockFrameSize);
    EXPECT_EQ(ledger.quietSinceUs(), Wire);
    ledger.heard(nak, 1, Wire + 500);
    ledger.wrote(1, 510'000, protocol::BlockFrameSize);
    ledger.heard(ack, 1, 510'000 + Wire + Program);
    ledger.heard(noise, 1, 600'000);
    ledger.heard(noise, 0, 650'000);  // an empty read is no byte
    EXPECT_EQ(ledger.quietSinceUs(), 600'000u);
    ASSERT_EQ(ledger.owed(), 1u);
    ASSERT_EQ(ledger.quietNeededMs(), Short);
    EXPECT_FALSE(ledger.hadDoubtfulWrites());
    ledger.settleByQuiet();
    EXPECT_EQ(ledger.owed(), 0u);
    EXPECT_TRUE(ledger.hadDoubtfulWrites());
    const std::uint64_t lateUs = std::uint64_t{Late} * 1000;
    EXPECT_EQ(ledger.doubtful(900'000), 1u);
    EXPECT_EQ(ledger.doubtful(510'000 + lateUs - 1), 1u);
    EXPECT_EQ(ledger.doubtful(510'000 + lateUs), 0u);

    ledger.opened();
    ledger.transferStarting();
    ledger.wrote(1, 0, protocol::BlockFrameSize);
    ledger.wrote(1, 1'000'000, protocol::BlockFrameSize);
    ledger.heard(ack, 1, 1'900'000);
    ASSERT_EQ(ledger.quietNeededMs(), Late);
    ledger.settleByQuiet();
    EXPECT_EQ(ledger.doubtful(1'900'000), 0u);
    EXPECT_FALSE(ledger.hadDoubtfulWrites());

    // Two writes owed, both of which heard an answer: both stay doubtful, each until it can no
    // longer draw a reply.
    ledger.opened();
    ledger.transferStarting();
    ledger.wrote(1, 0, protocol::BlockFrameSize);
    ledger.heard(nak, 1, Wire + 500);
    ledger.wrote(1, 510'000, protocol::BlockFrameSize);
    ledger.heard(nak, 1, 510'000 + Wire + 500);
    ledger.wrote(1, 1'020'000, protocol::BlockFrameSize);
    ledger.heard(ack, 1, 1'020'000 + Wire + Program);
    ASSERT_EQ(ledger.owed(), 2u);
    ledger.settleByQuiet();
    EXPECT_EQ(ledger.doubtful(1'100'000), 2u);
    EXPECT_EQ(ledger.doubtful(510'000 + lateUs), 1u);
    EXPECT_EQ(ledger.doubtful(1'020'000 + lateUs), 0u);
}
