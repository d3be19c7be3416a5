// Waiting in slices: the wait ends as soon as its condition holds, and gives
// up after its slices, each scaled by BRISVANE_WAIT_SCALE (0.02 here).
#include "platform/runloop/wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/runloop/run_loop.h"

namespace brisvane {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(WaitTest, SlicesAreScaledByTheEnvironment) {
    EXPECT_DOUBLE_EQ(runloop::waitScale(), 0.02);
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(runloop::waitSlice(0.5)), 10ms);
}

TEST(WaitTest, GivesUpAfterItsSlices) {
    // 60 slices of 0.5 s scaled: 0.6 s, never the unscaled 30 s.
    const auto started = Clock::now();
    EXPECT_FALSE(runloop::waitUntil([] { return false; }, 60));
    const auto elapsed = Clock::now() - started;
    EXPECT_GE(elapsed, 600ms);
    EXPECT_LT(elapsed, 10s);
}

TEST(WaitTest, EndsAsSoonAsTheConditionHoldsRatherThanAtTheEndOfASlice) {
    runloop::RunLoop& loop = runloop::RunLoop::current();
    bool done = false;
    std::thread worker([handle = loop.handle(), &done] {
        std::this_thread::sleep_for(20ms);
        handle.post([&] { done = true; });
    });
    // Slices of 500 s × 0.02 = 10 s: a wait that ran whole slices would take
    // that long, far more than a slow machine takes for the 20 ms.
    const auto started = Clock::now();
    EXPECT_TRUE(runloop::waitUntil([&] { return done; }, 5, 500.0));
    EXPECT_LT(Clock::now() - started, 5s);
    worker.join();
}

TEST(WaitTest, AStopDoesNotEndTheWaitButOnlyItsSlice) {
    runloop::RunLoop& loop = runloop::RunLoop::current();
    bool done = false;
    loop.stop();  // ends the first slice at once
    loop.addTimer(30ms, [&] { done = true; });
    EXPECT_TRUE(runloop::waitUntil([&] { return done; }, 100));
}

}  // namespace
}  // namespace brisvane
