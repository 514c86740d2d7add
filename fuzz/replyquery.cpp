/*
 * Runs a byte string through the real information query and also reads the verdict straight off
 * the same bytes, so a fuzz target can compare the two. queryVerdict shapes a fresh virtual
 * Zelmark to send exactly the given bytes, in the given pieces and gaps. A DrivenLink then queries
 * that device on its own virtual clock. verdictOfBytes judges the record after the first marker
 * against the embedded image.
 */
#include "replyquery.h"

#include <algorithm>
#include <cstdlib>

#include "drivenlink.h"
#include "protocol.h"

namespace zelmark::fuzz {

std::optional<Verdict> queryVerdict(const std::vector<std::uint8_t>& reply,
                                    const ReplyDelivery& delivery, ReplyStore& store) {
    VirtualClock clock;
    VirtualZelmark device(clock);
    device.readMode = delivery.readMode;
    InfoReplyShape& shape = device.device().infoReply;
    shape.leading = reply;  // the whole reply, as it is: no marker or record of the device's own
    shape.trailing.clear();
    // With the marker left out and no record length, the device adds nothing of its own, so the
    // link sees exactly the reply's bytes.
    shape.omitMarker = true;
    shape.recordLength = 0;
    shape.splitSizes = delivery.pieces;
    shape.splitGapUs = delivery.gapUs;
    DrivenLink link(device, clock, embeddedImage());
    try {
        if (link.queryInformation(store) != QueryOutcome::Read) {
            std::abort();  // the device is attached and opens: nothing else may come back
        }
    } catch (const IoError& error) {
        if (std::string(error.what()) != ReadBeyondEndMessage) {
            std::abort();
        }
        return std::nullopt;
    }
    return link.verdict();
}

std::optional<Verdict> verdictOfBytes(const std::vector<std::uint8_t>& reply) {
    const auto marker = std::find(reply.begin(), reply.end(), protocol::InfoMarkerByte);
    // The marker needs InfoRecordSize bytes after it: with the marker as the last byte, end minus
    // marker is 1, too short, and the answer is none.
    if (marker == reply.end() ||
        static_cast<std::size_t>(reply.end() - marker) < 1 + protocol::InfoRecordSize) {
        return std::nullopt;
    }
    return judge(parseInfoRecord(&*(marker + 1)), embeddedImage());
}

}  // namespace zelmark::fuzz
