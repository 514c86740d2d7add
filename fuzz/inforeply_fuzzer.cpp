// The information reply as it arrives in any pieces: the verdict must be the one that the same
// bytes in one piece give, and the one the bytes themselves say.
//
// Input: a byte of settings (bit 0: strict reads; bits 1-3: the gap between pieces), a byte with
// the count of pieces (mod 16), that many piece sizes (1 to 64 bytes each), then the reply.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "replyquery.h"

using namespace zelmark;
using namespace zelmark::fuzz;

namespace {

// Gaps within the read time-out, so that the pieces are one reply; the capture keeps waiting
// for the record until then.
constexpr std::uint32_t GapsUs[] = {0, 100, 1000, 3000, 20000, 120000, 700000, 1400000};
constexpr std::size_t MaxReply = 4096;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    ReplyDelivery pieces;
    pieces.readMode = (data[0] & 1) ? ReadMode::Strict : ReadMode::Early;
    pieces.gapUs = GapsUs[(data[0] >> 1) & 7];
    const std::size_t count = data[1] % 16;
    std::size_t at = 2;
    for (std::size_t i = 0; i < count && at < size; ++i, ++at) {
        pieces.pieces.push_back(1 + data[at] % 64);
    }
    if (size - at > MaxReply) {
        return 0;
    }
    const std::vector<std::uint8_t> reply(data + at, data + size);

    MemoryReplyStore inPieces;
    MemoryReplyStore whole;
    ReplyDelivery onePiece;
    onePiece.readMode = pieces.readMode;
    const std::optional<Verdict> fromPieces = queryVerdict(reply, pieces, inPieces);
    const std::optional<Verdict> fromOnePiece = queryVerdict(reply, onePiece, whole);
    if (fromPieces != fromOnePiece || fromOnePiece != verdictOfBytes(reply)) {
        std::abort();
    }
    return 0;
}
