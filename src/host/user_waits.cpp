/*
 * Ends the open waits by running their stored refusals, and lets a finished wait remove its own
 * entry.
 */
#include "host/user_waits.hpp"

#include <utility>

namespace ovelo {

void UserWaits::close() {
    std::map<std::uint64_t, std::function<void()>> refusals;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        refusals.swap(open_);
    }
    // Run outside the lock, so a woken wait can enter forget at once.
    for (auto& [id, refuse] : refusals) refuse();
}

bool UserWaits::closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

void UserWaits::forget(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    open_.erase(id);
}

}  // namespace ovelo
