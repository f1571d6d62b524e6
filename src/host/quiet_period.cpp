#include "host/quiet_period.hpp"

namespace ovelo {

void QuietPeriod::observe(FileEvent event, FollowClock::time_point now) {
    present_ = event != FileEvent::Deleted;
    last_event_ = now;
}

std::optional<FollowClock::time_point> QuietPeriod::deadline() const {
    if (!last_event_ || !present_) return std::nullopt;
    return *last_event_ + quiet_;
}

bool QuietPeriod::due(FollowClock::time_point now) {
    const auto at = deadline();
    if (!at || now < *at) return false;
    last_event_.reset();
    return true;
}

}  // namespace ovelo
