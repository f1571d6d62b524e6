/*
 * Exercises UserWaits, which blocks a caller until an answer is delivered or the waits are closed.
 * wait hands a Deliver to the start function and then returns the first answer, or its first
 * argument (-1 here) once closed. Answers may come within the start function, from another thread,
 * or too late.
 */
#include "host/user_waits.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace ovelo {
namespace {

using namespace std::chrono_literals;

TEST(UserWaits, TheFirstAnswerIsTheOneReturned) {
    UserWaits waits;
    EXPECT_EQ(waits.wait<int>(-1,
                              [](Deliver<int> deliver) {
                                  deliver(7);
                                  deliver(8);
                              }),
              7);
    // An answer from another thread, later.
    std::thread answering;
    const int value = waits.wait<int>(-1, [&](Deliver<int> deliver) {
        // deliver is captured by copy because the start function's parameter is gone by the time
        // this thread uses it.
        answering = std::thread([deliver] {
            std::this_thread::sleep_for(20ms);
            deliver(9);
        });
    });
    answering.join();
    EXPECT_EQ(value, 9);
}

TEST(UserWaits, ClosingAnswersOpenWaitsAndRefusesLaterOnes) {
    UserWaits waits;
    std::promise<void> started;
    Deliver<int> never_called;
    auto waiting = std::async(std::launch::async, [&] {
        return waits.wait<int>(-1, [&](Deliver<int> deliver) {
            // Stored before started is set, so the main thread sees it once its wait on the future
            // ends.
            never_called = deliver;  // the user never answers
            started.set_value();
        });
    });
    started.get_future().wait();
    // Shows that the wait is really blocked, so the -1 below comes from close.
    EXPECT_EQ(waiting.wait_for(50ms), std::future_status::timeout);
    waits.close();
    ASSERT_EQ(waiting.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(waiting.get(), -1);
    never_called(5);  // an answer after the close changes nothing and does not crash

    bool started_again = false;
    EXPECT_EQ(waits.wait<int>(-1, [&](Deliver<int>) { started_again = true; }), -1);
    EXPECT_FALSE(started_again);
    EXPECT_TRUE(waits.closed());
}

TEST(UserWaits, AStartThatThrowsLeavesNoOpenWait) {
    UserWaits waits;
    EXPECT_THROW(waits.wait<int>(-1, [](Deliver<int>) { throw std::runtime_error("no dialog"); }), std::runtime_error);
    waits.close();  // nothing left to answer
    // The -1 shows that the waits are still closed: an accepted wait would have returned 1.
    EXPECT_EQ(waits.wait<int>(-1, [](Deliver<int> d) { d(1); }), -1);
}

}  // namespace
}  // namespace ovelo
