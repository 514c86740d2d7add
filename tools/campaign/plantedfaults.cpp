#include "plantedfaults.h"

#include <algorithm>

#include "protocol.h"

namespace zelmark::campaign {

SiStatus PlantedLibrary::SI_Close(SiHandle handle) {
    clock_.sleepUs(planted_.closeTakesUs);
    return inner().SI_Close(handle);
}

SiStatus PlantedLibrary::SI_Write(SiHandle handle, const void* buffer, std::uint32_t bytesToWrite,
                                  std::uint32_t* bytesWritten) {
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    const bool block = bytesToWrite == protocol::BlockFrameSize;
    if (block && bytes[0] == protocol::VectorBlockKind && planted_.vectorBlockSwallowed) {
        *bytesWritten = bytesToWrite;
        return SiSuccess;
    }
    unsigned times = 1;
    if (block && bytes[0] == protocol::CodeBlockKind && !firstBlockWritten_) {
        firstBlockWritten_ = true;
        times = std::max(1u, planted_.firstBlockWrittenTimes);
    }
    SiStatus status = SiSuccess;
    for (unsigned i = 0; i < times && status == SiSuccess; ++i) {
        status = inner().SI_Write(handle, buffer, bytesToWrite, bytesWritten);
    }
    return status;
}

}  // namespace zelmark::campaign
