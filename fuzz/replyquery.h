#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "deviceinfo.h"
#include "replystore.h"
#include "virtualzelmark.h"

// The information query of the fuzz targets: a virtual Zelmark sends the given bytes as its whole
// information reply, in the given pieces, and the device link queries it on the virtual clock.
namespace zelmark::fuzz {

struct ReplyDelivery {
    std::vector<std::size_t> pieces;  // sizes of all pieces but the last; none: one piece
    std::uint32_t gapUs = 0;          // between two pieces
    ReadMode readMode = ReadMode::Early;
};

// The verdict the query came to, or none when the reply held no whole record (the query's
// "Read beyond end of file").
std::optional<Verdict> queryVerdict(const std::vector<std::uint8_t>& reply,
                                    const ReplyDelivery& delivery, ReplyStore& store);

// What the reply says, read straight from its bytes: the record after the first marker.
std::optional<Verdict> verdictOfBytes(const std::vector<std::uint8_t>& reply);

}  // namespace zelmark::fuzz
