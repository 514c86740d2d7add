/*
 * Stores one action under a mutex so that the ending thread runs it at most once.
 */
#include "endatonce.h"

namespace zelmark {

void EndAtOnce::whenEnding(std::function<void(const std::string& why)> action) {
    const std::lock_guard lock(mutex_);
    action_ = std::move(action);
}

void EndAtOnce::now(const std::string& why) {
    const std::lock_guard lock(mutex_);
    if (!done_ && action_) {
        action_(why);
    }
    // This is set even when there is no action, so an action given later never runs.
    done_ = true;
}

}  // namespace zelmark
