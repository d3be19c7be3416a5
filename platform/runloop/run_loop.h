// The run loop of one thread: it waits on file descriptors, fires timers and
// runs functions posted from any thread. Nothing happens between runs: work is
// done only while the owning thread runs the loop (runFor), so completions run
// on that thread, in the middle of whatever wait it is doing.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>

struct pollfd;

namespace brisvane::runloop {

class PostQueue;

using TimerId = std::uint64_t;
using WatchId = std::uint64_t;

// How another thread reaches a loop. A handle may outlive its loop: posting
// then does nothing and answers false.
class LoopHandle {
public:
    bool post(std::function<void()> fn) const;

private:
    friend class RunLoop;
    explicit LoopHandle(std::shared_ptr<PostQueue> queue) : queue_(std::move(queue)) {}
    std::shared_ptr<PostQueue> queue_;
};

class RunLoop {
public:
    using Clock = std::chrono::steady_clock;

    // The loop of the calling thread, made on first use.
    static RunLoop& current();

    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;
    ~RunLoop();

    // --- any thread ---
    // Tells this loop from every other of the process, one that took its
    // place after its thread ended included.
    std::uint64_t id() const { return id_; }
    void post(std::function<void()> fn);
    LoopHandle handle() const;
    // Ends the run in progress early, or the next one when none is running.
    void stop();

    // --- owning thread only ---
    TimerId addTimer(Clock::duration delay, std::function<void()> fn);
    void cancelTimer(TimerId id);
    // Calls onReady with poll(2)'s revents whenever fd is ready for events.
    WatchId watch(int fd, short events, std::function<void(short revents)> onReady);
    void changeWatch(WatchId id, short events);
    void unwatch(WatchId id);
    bool hasTimers() const { return !timers_.empty(); }

    // Runs the loop for at most `duration`. Answers true when the run ended
    // early: stop() was called or stopWhen answered true (it is asked after
    // every step of work).
    bool runFor(Clock::duration duration, const std::function<bool()>& stopWhen = {});
    bool runFor(double seconds, const std::function<bool()>& stopWhen = {});

private:
    struct Timer {
        Clock::time_point due;
        std::function<void()> fn;
    };
    struct Watch {
        int fd;
        short events;
        std::shared_ptr<std::function<void(short)>> onReady;
    };

    RunLoop();
    void runPosted();
    void fireDueTimers();
    void pollOnce(Clock::duration timeout);
    void dispatchReady(const ::pollfd* fds, const WatchId* ids, std::size_t count);
    Clock::time_point nextTimerDue(Clock::time_point otherwise) const;

    const std::uint64_t id_;
    std::shared_ptr<PostQueue> posted_;
    std::atomic<bool> stopRequested_{false};
    std::multimap<Clock::time_point, TimerId> timerOrder_;
    std::unordered_map<TimerId, Timer> timers_;
    std::map<WatchId, Watch> watches_;
    std::uint64_t nextId_ = 1;
};

}  // namespace brisvane::runloop
