#include "host/restart_budget.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace ovelo {
namespace {

using namespace std::chrono_literals;

TEST(RestartBudget, AllowsTheLimitWithinTheSpanThenRefuses) {
    RestartBudget budget(3, 60s);
    const RestartBudget::Clock::time_point t0{};
    EXPECT_TRUE(budget.allow(t0));
    EXPECT_TRUE(budget.allow(t0 + 1s));
    EXPECT_TRUE(budget.allow(t0 + 2s));
    EXPECT_FALSE(budget.allow(t0 + 3s));
    // A refusal spends nothing: the budget comes back as the allowed restarts age out of the span.
    EXPECT_FALSE(budget.allow(t0 + 59s));
    EXPECT_TRUE(budget.allow(t0 + 60s));
    EXPECT_FALSE(budget.allow(t0 + 60s));
    EXPECT_TRUE(budget.allow(t0 + 61s));
}

TEST(RestartBudget, SpacedRestartsAreAlwaysAllowed) {
    RestartBudget budget(1, 10s);
    const RestartBudget::Clock::time_point t0{};
    for (int i = 0; i < 100; ++i) EXPECT_TRUE(budget.allow(t0 + i * 10s)) << i;
    EXPECT_FALSE(budget.allow(t0 + 99 * 10s + 9s));
}

}  // namespace
}  // namespace ovelo
