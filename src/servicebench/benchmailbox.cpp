/*
 * Guards one queue with a mutex: post appends and wakes one waiter after the lock is released, and
 * take waits until the queue is non-empty or the timeout passes, then removes the front.
 */
#include "benchmailbox.h"

namespace zelmark {

void BenchMailbox::post(BenchEvent event) {
    {
        const std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
    }
    posted_.notify_one();
}

std::optional<BenchEvent> BenchMailbox::take(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    if (!posted_.wait_for(lock, timeout, [this] { return !events_.empty(); })) {
        return std::nullopt;
    }
    BenchEvent event = std::move(events_.front());
    events_.pop_front();
    return event;
}

}  // namespace zelmark
