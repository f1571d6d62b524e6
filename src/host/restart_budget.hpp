// How often a page whose web process ended is loaded again.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>

namespace ovelo {

// Allows `limit` restarts within any `span`: a page that takes its process down every time it starts must
// not keep the program restarting it for ever.
class RestartBudget {
public:
    using Clock = std::chrono::steady_clock;

    RestartBudget(std::size_t limit, Clock::duration span) : limit_(limit), span_(span) {}

    // Whether a restart at `now` is allowed; an allowed one counts against the budget.
    bool allow(Clock::time_point now);

private:
    std::size_t limit_;
    Clock::duration span_;
    std::deque<Clock::time_point> recent_;
};

}  // namespace ovelo
