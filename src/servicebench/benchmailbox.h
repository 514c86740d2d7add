#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

#include "benchevent.h"

// The bench's threads post their events here; the program that shows them takes them one at a
// time, in the order they were posted.
namespace zelmark {

class BenchMailbox {
public:
    void post(BenchEvent event);
    // The next event, waiting up to timeout for one; none when none came.
    std::optional<BenchEvent> take(std::chrono::milliseconds timeout);

private:
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<BenchEvent> events_;
};

}  // namespace zelmark
