/*
 * Implements the per-thread loop. Each thread gets one RunLoop through a thread_local. Other
 * threads reach it through the shared PostQueue, which a LoopHandle keeps alive after the loop is
 * gone. runFor repeats the same steps: run posted work, fire due timers, test for an end, and poll
 * until the next timer or the deadline. Timers live in two containers that must change together:
 * timers_ by id and timerOrder_ by due time. Ids for timers and watches come from one counter
 * starting at 1.
 */
#include "platform/runloop/run_loop.h"

#include <poll.h>

#include <cerrno>
#include <vector>

#include "platform/runloop/post_queue.h"

namespace brisvane::runloop {

namespace {

// poll(2) takes whole milliseconds: round up so a wait never ends just short
// of a deadline and spins.
int toPollTimeout(RunLoop::Clock::duration timeout) {
    if (timeout <= RunLoop::Clock::duration::zero()) return 0;
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(timeout).count();
    // The cap of 1,000,000 ms keeps the int cast from overflowing; a longer wait simply loops
    // again. For example, 1.2 ms rounds up to 2.
    return ms > 1'000'000 ? 1'000'000 : static_cast<int>(ms);
}

std::uint64_t nextLoopId() {
    static std::atomic<std::uint64_t> next{1};
    // Relaxed order is enough because only uniqueness matters.
    return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

bool LoopHandle::post(std::function<void()> fn) const {
    // False when the handle holds no queue or its queue was closed.
    return queue_ && queue_->post(std::move(fn));
}

RunLoop& RunLoop::current() {
    thread_local RunLoop loop;
    return loop;
}

RunLoop::RunLoop() : id_(nextLoopId()), posted_(std::make_shared<PostQueue>()) {}

RunLoop::~RunLoop() {
    // Closing makes every outstanding handle's posts answer false and drops unrun work.
    posted_->close();
}

void RunLoop::post(std::function<void()> fn) {
    posted_->post(std::move(fn));
}

LoopHandle RunLoop::handle() const {
    return LoopHandle(posted_);
}

void RunLoop::stop() {
    stopRequested_ = true;
    // The flag is atomic because any thread may stop the loop, and the wake byte ends a poll
    // already waiting.
    posted_->wake();
}

TimerId RunLoop::addTimer(Clock::duration delay, std::function<void()> fn) {
    // The shared counter keeps timer and watch ids distinct. Id 0 is never handed out; pollOnce
    // uses it for the wake descriptor.
    const TimerId id = nextId_++;
    const auto due = Clock::now() + delay;
    timers_.emplace(id, Timer{due, std::move(fn)});
    timerOrder_.emplace(due, id);
    return id;
}

void RunLoop::cancelTimer(TimerId id) {
    auto found = timers_.find(id);
    if (found == timers_.end()) return;
    // Several timers may share a due time, so only the entry with this id is erased.
    auto [first, last] = timerOrder_.equal_range(found->second.due);
    for (auto it = first; it != last; ++it) {
        if (it->second == id) {
            timerOrder_.erase(it);
            break;
        }
    }
    timers_.erase(found);
}

WatchId RunLoop::watch(int fd, short events, std::function<void(short)> onReady) {
    const WatchId id = nextId_++;
    watches_.emplace(
        id, Watch{fd, events, std::make_shared<std::function<void(short)>>(std::move(onReady))});
    return id;
}

void RunLoop::changeWatch(WatchId id, short events) {
    if (auto found = watches_.find(id); found != watches_.end()) found->second.events = events;
}

void RunLoop::unwatch(WatchId id) {
    watches_.erase(id);
}

bool RunLoop::runFor(double seconds, const std::function<bool()>& stopWhen) {
    return runFor(
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)),
        stopWhen);
}

bool RunLoop::runFor(Clock::duration duration, const std::function<bool()>& stopWhen) {
    const auto deadline = Clock::now() + duration;
    // exchange clears the request, so one stop ends one run only.
    auto finished = [&] { return stopRequested_.exchange(false) || (stopWhen && stopWhen()); };
    for (;;) {
        runPosted();
        fireDueTimers();
        if (finished()) return true;
        const auto now = Clock::now();
        // The deadline is checked after the work, so a zero duration still does one round.
        if (now >= deadline) return false;
        // The wait ends at the earlier of the next timer and the deadline, or sooner when the wake
        // pipe or a watch is ready.
        pollOnce(nextTimerDue(deadline) - now);
        if (finished()) return true;
    }
}

void RunLoop::runPosted() {
    for (auto& fn : posted_->takeAll()) fn();
}

void RunLoop::fireDueTimers() {
    // Only the timers due now: one added by a callback with no delay waits
    // for the next step, so a timer that re-arms itself cannot starve the loop.
    const auto now = Clock::now();
    std::vector<TimerId> due;
    for (auto it = timerOrder_.begin(); it != timerOrder_.end() && it->first <= now; ++it) {
        due.push_back(it->second);
    }
    for (TimerId id : due) {
        auto found = timers_.find(id);
        if (found == timers_.end()) continue;  // cancelled by an earlier callback
        // The function is moved out before cancelTimer erases its entry, so it can still run. It
        // may add or cancel timers freely.
        auto fn = std::move(found->second.fn);
        cancelTimer(id);
        fn();
    }
}

RunLoop::Clock::time_point RunLoop::nextTimerDue(Clock::time_point otherwise) const {
    if (timerOrder_.empty()) return otherwise;
    return std::min(otherwise, timerOrder_.begin()->first);
}

void RunLoop::pollOnce(Clock::duration timeout) {
    std::vector<pollfd> fds;
    std::vector<WatchId> ids;
    // The wake pipe takes slot 0 and is not dispatched. Its bytes are drained by takeAll at the
    // next runPosted.
    fds.push_back({posted_->wakeFd(), POLLIN, 0});
    ids.push_back(0);
    for (const auto& [id, w] : watches_) {
        fds.push_back({w.fd, w.events, 0});
        ids.push_back(id);
    }
    const int ready = ::poll(fds.data(), fds.size(), toPollTimeout(timeout));
    if (ready <= 0) return;  // time-out, or EINTR: the caller loops
    dispatchReady(fds.data() + 1, ids.data() + 1, fds.size() - 1);
}

void RunLoop::dispatchReady(const pollfd* fds, const WatchId* ids, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (fds[i].revents == 0) continue;
        auto found = watches_.find(ids[i]);
        if (found == watches_.end()) continue;  // removed by an earlier callback
        auto onReady = found->second.onReady;   // keeps it alive if it unwatches itself
        (*onReady)(fds[i].revents);
    }
}

}  // namespace brisvane::runloop
