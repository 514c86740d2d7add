#pragma once

#include <atomic>
#include <cstdint>

namespace zelmark {

// Pauses and time-outs go through a clock, so that the protocol can run on real time (the
// programs) or on virtual time (tests and benchmarks, where a whole update takes milliseconds
// and yields the exact time it would take against a device).
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::uint64_t nowUs() const = 0;
    virtual void sleepUs(std::uint64_t us) = 0;

    std::uint64_t nowMs() const { return nowUs() / 1000; }
    void sleepMs(std::uint32_t ms) { sleepUs(std::uint64_t{ms} * 1000); }
};

class RealClock final : public Clock {
public:
    std::uint64_t nowUs() const override;
    void sleepUs(std::uint64_t us) override;
};

// Time moves only when somebody sleeps. A device's clock may be looked at from another device's
// thread (a bench's devices share a bus), so the count is atomic.
class VirtualClock final : public Clock {
public:
    std::uint64_t nowUs() const override { return now_.load(std::memory_order_relaxed); }
    void sleepUs(std::uint64_t us) override { now_.fetch_add(us, std::memory_order_relaxed); }

private:
    std::atomic<std::uint64_t> now_{0};
};

}  // namespace zelmark
