/*
 * Runs jobs through run_on_stack_thread and checks its contract: the call returns after the job
 * has ended on another thread, the stack is about as large as asked, and a failure comes back as a
 * text, with nullopt for success. The job reports through captured locals, which is sound because
 * the call waits.
 */
#include "host/stack_thread.hpp"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#endif

#include <chrono>
#include <cstdint>
#include <thread>

namespace ovelo {
namespace {

// The calling thread's stack size as the system reports it.
std::size_t own_stack_size() {
#ifdef _WIN32
    ULONG_PTR low = 0;
    ULONG_PTR high = 0;
    GetCurrentThreadStackLimits(&low, &high);
    return high - low;
#else
    pthread_attr_t attr;
    std::size_t size = 0;
    // A size of 0 makes the caller's lower bound fail, so a failed query cannot pass as a good
    // stack.
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return 0;
    pthread_attr_getstacksize(&attr, &size);
    pthread_attr_destroy(&attr);
    return size;
#endif
}

TEST(StackThread, RunsTheJobOnANewThreadAndWaitsForIt) {
    std::thread::id ran_on;
    bool finished = false;
    EXPECT_EQ(run_on_stack_thread(1 << 20,
                                  [&] {
                                      // Long enough that a call which did not wait would most
                                      // likely return with finished still false.
                                      std::this_thread::sleep_for(std::chrono::milliseconds(50));
                                      ran_on = std::this_thread::get_id();
                                      finished = true;
                                  }),
              std::nullopt);
    EXPECT_TRUE(finished);
    EXPECT_NE(ran_on, std::this_thread::get_id());
}

// Sizes on either side of the systems' defaults (8 MiB on Linux, the program's 2 MiB on Windows).
TEST(StackThread, TheJobHasTheStackItAskedFor) {
    for (const std::size_t asked : {std::size_t(3) << 20, std::size_t(12) << 20}) {
        std::size_t had = 0;
        EXPECT_EQ(run_on_stack_thread(asked, [&] { had = own_stack_size(); }), std::nullopt);
        EXPECT_GE(had, asked);
        // Up to 1 MiB of rounding is accepted. Asking for 3 MiB must give less than 4, which a
        // default of 8 would fail; asking for 12 rules out a smaller default.
        EXPECT_LT(had, asked + (std::size_t(1) << 20));
    }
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
