// The run loop: posted work from other threads, stop, timers and watched
// descriptors, and how long a run lasts.
#include "platform/runloop/run_loop.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <set>
#include <thread>
#include <vector>

namespace brisvane {
namespace {

using namespace std::chrono_literals;
using runloop::RunLoop;
using Clock = std::chrono::steady_clock;

// A run with nothing to do must sleep, not return early: runFor gives false when the whole
// duration passes without a stop or a condition that holds. The upper bound of 2 s leaves room for
// a slow machine.
TEST(RunLoopTest, ARunWithNothingToDoLastsItsDuration) {
    const auto started = Clock::now();
    EXPECT_FALSE(RunLoop::current().runFor(150ms));
    const auto elapsed = Clock::now() - started;
    EXPECT_GE(elapsed, 150ms);
    EXPECT_LT(elapsed, 2s);
}

TEST(RunLoopTest, WorkPostedFromAnotherThreadRunsOnTheLoopThreadAndCanEndTheRun) {
    RunLoop& loop = RunLoop::current();
    const auto loopThread = std::this_thread::get_id();
    std::thread::id ranOn;
    bool ran = false;
    // The poster thread gets only the handle, by value, and never touches the loop object itself;
    // posting through the handle is the one way it reaches the loop.
    std::thread poster([handle = loop.handle(), &ranOn, &ran] {
        std::this_thread::sleep_for(50ms);
        handle.post([&] {
            ranOn = std::this_thread::get_id();
            ran = true;
        });
    });
    const auto started = Clock::now();
    // runFor checks the condition after work has run and returns true once it holds, so a passing
    // run ends soon after the posted work and never uses the 10 s budget.
    EXPECT_TRUE(loop.runFor(10s, [&] { return ran; }));
    EXPECT_LT(Clock::now() - started, 5s) << "the run should end as soon as the work has run";
    poster.join();
    EXPECT_EQ(ranOn, loopThread);
}

TEST(RunLoopTest, StopFromAnotherThreadEndsTheRunEarly) {
    RunLoop& loop = RunLoop::current();
    std::thread stopper([&loop] {
        std::this_thread::sleep_for(50ms);
        loop.stop();
    });
    const auto started = Clock::now();
    // A stop from another thread makes runFor return true. The next runFor(20ms) then gives false,
    // which shows that the stop is used up by the run it ended.
    EXPECT_TRUE(loop.runFor(10s));
    EXPECT_LT(Clock::now() - started, 5s);
    stopper.join();
    // The stop was used up: the next run lasts its duration.
    EXPECT_FALSE(loop.runFor(20ms));
}

TEST(RunLoopTest, TimersFireInOrderOfDueTimeAndNotBefore) {
    RunLoop& loop = RunLoop::current();
    std::vector<int> fired;
    const auto started = Clock::now();
    std::vector<Clock::duration> firedAfter;
    auto record = [&](int n) {
        fired.push_back(n);
        firedAfter.push_back(Clock::now() - started);
    };
    // The timers are added out of due order (60, 20, 30, 40 ms), so the expected order 1, 2, 3 can
    // come only from the due times.
    loop.addTimer(60ms, [&] { record(3); });
    loop.addTimer(20ms, [&] { record(1); });
    const auto cancelled = loop.addTimer(30ms, [&] { record(99); });
    loop.addTimer(40ms, [&] { record(2); });
    // The timer is cancelled by the ID addTimer returned, before any run, so 99 never appears and
    // exactly three timers fire. After the three have fired, hasTimers() gives false.
    loop.cancelTimer(cancelled);
    loop.runFor(30s, [&] { return fired.size() == 3; });
    EXPECT_EQ(fired, (std::vector<int>{1, 2, 3}));
    ASSERT_EQ(firedAfter.size(), 3u);
    // Only the first and last times are bounded, and only from below: a timer may fire late but
    // never before it is due.
    EXPECT_GE(firedAfter[0], 20ms);
    EXPECT_GE(firedAfter[2], 60ms);
    EXPECT_FALSE(loop.hasTimers());
}

TEST(RunLoopTest, ATimerThatRearmsItselfAtOnceDoesNotHoldTheRunPastItsEnd) {
    RunLoop& loop = RunLoop::current();
    int ticks = 0;
    // tick refers to itself and adds a new zero-delay timer each time it fires, so a timer is
    // always due. The run must still end at 50 ms with false, and ticks > 1 shows that timers
    // added during the run also fire in that run.
    std::function<void()> tick = [&] {
        ++ticks;
        loop.addTimer(0ms, tick);
    };
    loop.addTimer(0ms, tick);
    const auto started = Clock::now();
    EXPECT_FALSE(loop.runFor(50ms));
    EXPECT_LT(Clock::now() - started, 2s);
    EXPECT_GT(ticks, 1);
    // Leave no timer behind for the next test of this process.
    while (loop.hasTimers()) {
        // Once tick no longer adds a timer, each 1 ms run lets the pending timers fire until none
        // is left.
        tick = [] {};
        loop.runFor(1ms);
    }
}

TEST(RunLoopTest, AWatchedDescriptorCallsBackWhenReadyAndMayUnwatchItself) {
    RunLoop& loop = RunLoop::current();
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    int calls = 0;
    runloop::WatchId id = 0;
    // The callback reads id but runs only inside a later runFor, after the assignment has taken
    // place. The initial 0 just gives the variable a value before that.
    id = loop.watch(fds[0], POLLIN, [&](short revents) {
        EXPECT_TRUE(revents & POLLIN);
        char byte;
        EXPECT_EQ(read(fds[0], &byte, 1), 1);
        ++calls;
        loop.unwatch(id);
    });
    EXPECT_FALSE(loop.runFor(30ms)) << "nothing to read yet";
    EXPECT_EQ(calls, 0);
    // Two bytes are written, but the callback reads one and unwatches. The second byte stays
    // readable, so the extra 30 ms run checks that no further callback comes.
    ASSERT_EQ(write(fds[1], "ab", 2), 2);
    loop.runFor(30s, [&] { return calls > 0; });
    loop.runFor(30ms);
    EXPECT_EQ(calls, 1) << "unwatched after the first byte";
    close(fds[0]);
    close(fds[1]);
}

TEST(RunLoopTest, AHandleOutlivingItsLoopRefusesWork) {
    std::optional<runloop::LoopHandle> handle;
    // The thread's loop ends with its thread, so this handle outlives its loop: post gives false
    // and the work never runs. A handle to the live loop of this thread still accepts work.
    std::thread([&] { handle = RunLoop::current().handle(); }).join();
    bool ran = false;
    EXPECT_FALSE(handle->post([&] { ran = true; }));
    EXPECT_FALSE(ran);
    EXPECT_TRUE(RunLoop::current().handle().post([] {}));
}

TEST(RunLoopTest, EachThreadHasItsOwnLoop) {
    RunLoop* other = nullptr;
    std::thread([&] { other = &RunLoop::current(); }).join();
    EXPECT_NE(other, &RunLoop::current());
}

// A thread's loop may take the place in memory of the loop of a thread that
// ended: its ID still tells them apart.
TEST(RunLoopTest, TheLoopOfEachThreadHasAnIdNoOtherLoopHad) {
    // The main thread's ID plus one from each of eight threads, each of which ends before the next
    // starts. A set of nine shows that no ID was reused, even where a new loop takes an old loop's
    // address.
    std::set<std::uint64_t> ids{RunLoop::current().id()};
    for (int i = 0; i < 8; ++i) {
        std::thread([&] {
            // The ID of a thread's loop stays the same for every call within that thread.
            EXPECT_EQ(RunLoop::current().id(), RunLoop::current().id());
            ids.insert(RunLoop::current().id());
        }).join();
    }
    EXPECT_EQ(ids.size(), 9u);
}

}  // namespace
}  // namespace brisvane
