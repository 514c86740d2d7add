#pragma once

#include <cstdint>
#include <vector>

// The replies a device owes for the block frames written to it, kept for the whole exchange:
// from the open for its check to its close, over a transfer given up and the next one on the
// same handle. The device answers the frames in the order they reached it, each at most once,
// and only the device sends ACK; so the k-th ACK since the ledger last settled was drawn by the
// k-th unsettled write or a later one, and by none whose bytes were still on their way to the
// device when the ACK was read. An ACK counts for a frame only when every write that could have
// drawn it carried that frame.
namespace zelmark {

// The rules the ledger keeps. Only tests turn one off, to plant the fault it guards against
// (see ledgerplant.h).
struct LedgerRules {
    bool wireTime = true;           // a reply sooner than its write's wire time is not its own
    bool keptOverTransfers = true;  // a new transfer inherits what the last one is still owed
    bool heardUntilClose = true;    // replies after the last frame's ACK are held to the writes
};

// What the bytes of one read say.
struct Hearing {
    unsigned acks = 0;
    bool refused = false;    // a NAK among them (the device's, or a stray byte like one)
    bool other = false;      // a byte that is neither ACK nor NAK
    bool unmatched = false;  // an ACK that no write still owed a reply could have drawn
};

class ReplyLedger {
public:
    ReplyLedger();

    // The device was opened: nothing is owed.
    void opened();
    // A transfer begins: its frames are other frames than those of any transfer before it.
    void transferStarting();
    // A write of frame (1..92 of the current transfer) began at startUs and may have reached the
    // device with its bytes.
    void wrote(unsigned frame, std::uint64_t startUs, std::uint32_t bytes);
    // The bytes of a read that returned at readUs.
    Hearing heard(const std::uint8_t* bytes, std::uint32_t count, std::uint64_t readUs);

    // How many ACKs came that only writes of this frame of the current transfer could have
    // drawn.
    unsigned acknowledgements(unsigned frame) const;
    // How many writes may still draw a reply.
    unsigned owed() const { return static_cast<unsigned>(writes_.size()) - acks_; }
    // Since when the line has been quiet: the last byte heard, or the moment the last write's
    // bytes were all on the wire, whichever came later.
    std::uint64_t quietSinceUs() const;
    // How long the line must be quiet before no owed reply is taken to come: short when every
    // write heard an answer, long when one heard nothing and its reply may simply be late.
    std::uint32_t quietNeededMs() const;
    // The line has been quiet that long: no reply still owed is taken to come. Owed writes that
    // each heard an answer are let go of as doubtful: each may yet send a stale ACK.
    void settleByQuiet();
    // The writes let go of as doubtful that could still draw a reply at nowUs.
    unsigned doubtful(std::uint64_t nowUs) const;
    // Whether a write has been let go of as doubtful since the device was opened: what was
    // credited since rests on the short quiet.
    bool hadDoubtfulWrites() const { return hadDoubtfulWrites_; }
    const LedgerRules& rules() const { return rules_; }

private:
    struct Write {
        unsigned transfer;
        unsigned frame;
        std::uint64_t startUs;
        std::uint64_t answerableFromUs;  // the earliest its reply can be read
        bool heardAfter = false;         // a byte came while it was the last write
    };
    struct Credit {
        unsigned transfer = 0;
        unsigned frame = 0;
        unsigned acks = 0;
    };

    // The ACK just counted: which writes could have drawn it, whether they all carry one frame,
    // and whether exactly one could (then every write up to it has had its reply).
    void countAck(std::uint64_t readUs, Hearing& hearing);
    std::size_t answerableBy(std::uint64_t readUs) const;

    LedgerRules rules_;
    unsigned transfer_ = 0;
    std::vector<Write> writes_;                  // the writes since the last settlement, in order
    unsigned acks_ = 0;                          // ACKs heard since the last settlement
    std::vector<std::uint64_t> doubtfulStarts_;  // when each doubtful write began
    Credit credited_;                            // the last frame ACKs could only have come from
    std::uint64_t lastHeardUs_ = 0;
    std::uint64_t lastWriteOnWireUs_ = 0;
    bool hadDoubtfulWrites_ = false;
};

}  // namespace zelmark
