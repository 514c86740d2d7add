#pragma once

#include <cstdint>
#include <optional>

// How often a changing line of a bench may be drawn again: the first time at once, then at most
// once every interval, on the program's clock (the real one, or a test's virtual one). A bench's
// lines change with every frame of every device; neither the eye nor a slow terminal (a serial
// console, a remote session) follows more.
namespace zelmark {

class RedrawThrottle {
public:
    explicit RedrawThrottle(std::uint64_t everyUs) : everyUs_(everyUs) {}

    // Whether a drawing at nowUs comes late enough after the last one.
    bool due(std::uint64_t nowUs) const { return !drawnAtUs_ || nowUs - *drawnAtUs_ >= everyUs_; }
    void drawn(std::uint64_t nowUs) { drawnAtUs_ = nowUs; }

private:
    std::uint64_t everyUs_;
    std::optional<std::uint64_t> drawnAtUs_;
};

}  // namespace zelmark
