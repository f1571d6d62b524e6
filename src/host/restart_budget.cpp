/*
 * Keeps the times of allowed restarts in a sliding window; refused ones leave no entry.
 */
#include "host/restart_budget.hpp"

namespace ovelo {

bool RestartBudget::allow(Clock::time_point now) {
    while (!recent_.empty() && now - recent_.front() >= span_) recent_.pop_front();
    if (recent_.size() >= limit_) return false;
    recent_.push_back(now);
    return true;
}

}  // namespace ovelo
