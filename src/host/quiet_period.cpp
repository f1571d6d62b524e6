#include "host/quiet_period.hpp"

namespace ovelo {

void QuietPeriod::observe(FileEvent event, FollowClock::time_point now) {
    present_ = event != FileEvent::Deleted;
    // Whatever now has the old name is the file followed; one that went away is no rename of it.
    renamed_to_.reset();
    last_event_ = now;
}

void QuietPeriod::renamed(std::string new_path, FollowClock::time_point now) {
    present_ = false;
    renamed_to_ = std::move(new_path);
    last_event_ = now;
}

std::optional<FollowClock::time_point> QuietPeriod::deadline() const {
    if (!last_event_ || !(present_ || renamed_to_)) return std::nullopt;
    return *last_event_ + quiet_;
}

std::optional<Settled> QuietPeriod::due(FollowClock::time_point now) {
    const auto at = deadline();
    if (!at || now < *at) return std::nullopt;
    last_event_.reset();
    Settled settled{present_ ? std::nullopt : std::move(renamed_to_)};
    renamed_to_.reset();
    present_ = true;
    return settled;
}

}  // namespace ovelo
