// Lets a number of threads go on together once each has come to it.
//
// Not std::latch: the Windows build's standard library (GCC 12 for mingw-w64) waits for an atomic
// on a condition variable without holding its lock while it looks at the value, so a count that
// reaches zero in between is never seen and the waiters sleep for ever.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace zelmark {

class ThreadGate {
public:
    explicit ThreadGate(std::size_t threads) : waitingFor_(threads) {}

    // Counts this thread in and waits until every thread has come.
    void arriveAndWait() {
        std::unique_lock lock(mutex_);
        if (waitingFor_ > 0 && --waitingFor_ == 0) {
            allCame_.notify_all();
            return;
        }
        allCame_.wait(lock, [this] { return waitingFor_ == 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable allCame_;
    std::size_t waitingFor_;
};

}  // namespace zelmark
