#include "host/stack_thread.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>

namespace ovelo {
namespace {

constexpr std::size_t k_used_stack = 6 * 1024 * 1024;

// Touches k_used_stack bytes of stack, one page at a time: a thread whose stack is smaller faults here.
[[gnu::noinline]] int use_deep_stack() {
    volatile std::uint8_t area[k_used_stack];
    for (std::size_t i = 0; i < k_used_stack; i += 4096) area[i] = static_cast<std::uint8_t>(i >> 12);
    return area[k_used_stack - 4096];
}

TEST(StackThread, RunsTheJobOnANewThreadAndWaitsForIt) {
    std::thread::id ran_on;
    bool finished = false;
    EXPECT_EQ(run_on_stack_thread(1 << 20,
                                  [&] {
                                      std::this_thread::sleep_for(std::chrono::milliseconds(50));
                                      ran_on = std::this_thread::get_id();
                                      finished = true;
                                  }),
              std::nullopt);
    EXPECT_TRUE(finished);
    EXPECT_NE(ran_on, std::this_thread::get_id());
}

// More than the default stack of a Windows thread (the program's 2 MiB), well within the 8 MiB asked for.
TEST(StackThread, TheJobHasTheStackItAskedFor) {
    int touched = -1;
    EXPECT_EQ(run_on_stack_thread(8 * 1024 * 1024, [&] { touched = use_deep_stack(); }), std::nullopt);
    EXPECT_EQ(touched, static_cast<int>((k_used_stack - 4096) >> 12) & 0xFF);
}

TEST(StackThread, AStackThatCannotBeHadGivesTheReasonAndRunsNothing) {
    bool ran = false;
    const auto failure = run_on_stack_thread(SIZE_MAX / 2, [&] { ran = true; });
    ASSERT_TRUE(failure.has_value());
    EXPECT_FALSE(failure->empty());
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace ovelo
