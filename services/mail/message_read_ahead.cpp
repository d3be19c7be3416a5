#include "services/mail/message_read_ahead.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <utility>

#include "platform/rest/retry.h"
#include "platform/runloop/run_loop.h"
#include "platform/runloop/wait.h"
#include "services/mail/read_ahead_window.h"

namespace brisvane::mail {

namespace {

using Clock = std::chrono::steady_clock;

// Push-backs one message may meet before the cursor fetches it itself.
constexpr int kMaxPushBacks = 4;

enum class State {
    Running,        // its request is out
    Answered,       // an answer or the message's own error, kept for the cursor
    PushedBack,     // 429 or 5xx: started again once the pause is over
    CursorFetches,  // the cursor fetches it on the path every request takes
};

// What a read-ahead answer leaves for the cursor. A refused token and a lost
// connection are not the message's own errors: the cursor's request meets its
// renewal and its retries. A push-back says nothing about the message either.
State stateAfter(const rest::Outcome<rest::Json>& outcome) {
    if (outcome.isTimedOut()) return State::CursorFetches;
    // A completed answer holding an error is the message's own, whatever its code.
    if (!outcome.isFailed() || outcome.isErrorAnswer()) return State::Answered;
    const int64_t code = outcome.error()->code;
    if (outcome.isAuthorizationRefused() || code == 401 || code < 0) return State::CursorFetches;
    if (rest::isRetryableStatus(static_cast<long>(code), true)) return State::PushedBack;
    return State::Answered;
}

}  // namespace

struct MessageReadAhead::Core : std::enable_shared_from_this<Core> {
    struct Entry {
        std::string messageId;
        State state = State::Running;
        uint64_t serial = 0;  // of its latest request
        int pushBacks = 0;
        std::optional<rest::Outcome<rest::Json>> outcome;
    };

    // By position in the list; only positions after the cursor, within reach.
    std::map<size_t, Entry> entries;
    // The IDs after the cursor, as far as the window may ever reach.
    std::vector<std::string> ahead;
    std::optional<size_t> cursor;
    Starter starter;
    ReadAheadWindow window;
    size_t running = 0;  // requests out, those of forgotten entries included
    uint64_t nextSerial = 1;
    bool cursorFetching = false;
    Clock::time_point pausedUntil{};
    bool resumeScheduled = false;
    // The loop the requests out were started on: only its thread runs their
    // completions and the pause's timer, and only while that thread is in a
    // call (under the engine's lock, as every use of this core is).
    std::optional<uint64_t> loopId;
    // Bumped when a step on another thread gives up the requests out: a
    // completion or timer of an older epoch then changes nothing.
    uint64_t epoch = 0;
    // This step came on another thread: it reads nothing ahead, so that a
    // host that runs every call on a new thread never starts gets that no
    // later call could complete.
    bool threadChanged = false;
    int pushBackRun = 0;  // windows shrunk since the last answer, for the backoff
    rest::RandomSource random = rest::defaultRandomSource();

    void topUp() {
        if (!cursor || !starter) return;
        if (Clock::now() < pausedUntil) {
            scheduleResume();
            return;
        }
        const size_t size = window.size();
        const size_t limit = cursorFetching ? size - 1 : size;
        const size_t reach = std::min(size, ahead.size());
        for (size_t step = 1; step <= reach && running < limit; ++step) {
            const size_t index = *cursor + step;
            auto found = entries.find(index);
            if (found == entries.end()) {
                Entry& entry = entries[index];
                entry.messageId = ahead[step - 1];
                start(index, entry);
            } else if (found->second.state == State::PushedBack) {
                start(index, found->second);
            }
        }
    }

    // A step on another thread than the requests out were started on: they
    // are given up, and so are those waiting for a pause whose timer is that
    // thread's (the cursor fetches those messages itself); what was answered
    // stays.
    void followCallingThread() {
        const uint64_t current = runloop::RunLoop::current().id();
        if (loopId == current) return;
        threadChanged = loopId.has_value();
        loopId = current;
        if (!threadChanged) return;
        ++epoch;
        running = 0;
        resumeScheduled = false;
        std::erase_if(entries, [](const auto& item) {
            return item.second.state == State::Running || item.second.state == State::PushedBack;
        });
    }

    void start(size_t index, Entry& entry) {
        entry.state = State::Running;
        entry.serial = nextSerial++;
        ++running;
        starter(entry.messageId,
                [weak = weak_from_this(), index, serial = entry.serial, stamp = window.stamp(),
                 epoch = epoch](rest::Outcome<rest::Json> outcome) {
                    auto core = weak.lock();
                    if (core && core->epoch == epoch)
                        core->onDone(index, serial, stamp, std::move(outcome));
                });
    }

    void onDone(size_t index, uint64_t serial, uint64_t stamp, rest::Outcome<rest::Json> outcome) {
        --running;
        const State state = stateAfter(outcome);
        if (state == State::Answered) {
            window.onAnswered();
            pushBackRun = 0;
        } else if (state == State::PushedBack) {
            // The wait the service asked for, else a backoff once for all the
            // requests that were out when it pushed back, longer for each
            // push-back that follows before any answer.
            const bool shrank = window.onPushedBack(stamp);
            const rest::RetryPolicy policy;
            if (outcome.retryAfter()) {
                pauseFor(*outcome.retryAfter());
            } else if (shrank) {
                pauseFor(rest::backoffDelay(policy, std::min(pushBackRun++, policy.maxRetries),
                                            random()));
            }
        }
        // A refused token: nothing more is read ahead with it; the cursor's
        // next step renews it and brings the new one.
        if (outcome.isFailed() && !outcome.isErrorAnswer() && outcome.error()->code == 401)
            starter = nullptr;
        // An answer for an entry forgotten or passed since is only dropped.
        auto found = entries.find(index);
        if (found != entries.end() && found->second.serial == serial &&
            found->second.state == State::Running) {
            Entry& entry = found->second;
            entry.state = state;
            if (state == State::Answered) entry.outcome = std::move(outcome);
            if (state == State::PushedBack && ++entry.pushBacks >= kMaxPushBacks)
                entry.state = State::CursorFetches;
        }
        topUp();
    }

    void pauseFor(std::chrono::milliseconds delay) {
        pausedUntil = std::max(pausedUntil, Clock::now() + delay);
    }

    void scheduleResume() {
        if (resumeScheduled) return;
        resumeScheduled = true;
        runloop::RunLoop::current().addTimer(pausedUntil - Clock::now(),
                                             [weak = weak_from_this(), epoch = epoch] {
                                                 auto core = weak.lock();
                                                 if (!core || core->epoch != epoch) return;
                                                 core->resumeScheduled = false;
                                                 core->topUp();
                                             });
    }
};

MessageReadAhead::MessageReadAhead() : core_(std::make_shared<Core>()) {}

MessageReadAhead::~MessageReadAhead() = default;

std::optional<rest::Outcome<rest::Json>> MessageReadAhead::take(
    const std::vector<rest::gmail::Message>& messages, size_t index) {
    Core& core = *core_;
    core.followCallingThread();
    const std::string messageId = messages.at(index).identifier().value_or("");
    // The cursor fetches the message itself: its place is kept so that
    // nothing reads it ahead while the cursor's own get is out.
    const auto cursorFetches = [&] {
        Core::Entry& entry = core.entries[index];
        entry = Core::Entry();
        entry.messageId = messageId;
        entry.state = State::CursorFetches;
        return std::nullopt;
    };
    auto found = core.entries.find(index);
    if (found == core.entries.end() || found->second.messageId != messageId) {
        return cursorFetches();
    }
    const auto settled = [&] {
        const State state = core.entries.at(index).state;
        return state != State::Running && state != State::PushedBack;
    };
    // Completions run during this wait, on this thread; they change
    // entries' states, and only moveTo and forget remove entries.
    runloop::waitUntil(settled, runloop::kRequestSlices);
    Core::Entry& entry = core.entries.at(index);
    if (entry.state == State::Answered) {
        std::optional<rest::Outcome<rest::Json>> outcome = std::move(entry.outcome);
        core.entries.erase(index);
        return outcome;
    }
    // Still out after a whole wait: as the cursor's own request would end.
    if (entry.state == State::Running) {
        core.entries.erase(index);
        return rest::Outcome<rest::Json>::timedOut();
    }
    return cursorFetches();
}

void MessageReadAhead::setCursorFetching(bool fetching) {
    core_->cursorFetching = fetching;
}

void MessageReadAhead::moveTo(const std::vector<rest::gmail::Message>& messages, size_t index,
                              Starter starter) {
    Core& core = *core_;
    core.followCallingThread();
    core.starter = std::move(starter);
    core.cursor = index;
    core.ahead.clear();
    for (size_t next = index + 1;
         next < messages.size() && core.ahead.size() < ReadAheadWindow::kMaxWindow; ++next) {
        const auto messageId = messages[next].identifier();
        if (!messageId) break;  // the walk refuses such a list when it gets there
        core.ahead.push_back(*messageId);
    }
    std::erase_if(core.entries, [&](const auto& item) {
        const auto& [position, entry] = item;
        if (position <= index || position - index > core.ahead.size()) return true;
        return entry.messageId != core.ahead[position - index - 1];
    });
    if (std::exchange(core.threadChanged, false)) return;
    core.topUp();
}

void MessageReadAhead::forget() {
    Core& core = *core_;
    core.entries.clear();
    core.ahead.clear();
    core.cursor.reset();
    core.starter = nullptr;
}

void MessageReadAhead::forgetMessage(const std::string& messageId) {
    // Kept in its place so that nothing reads it ahead again while it changes:
    // the cursor fetches it itself when it gets there.
    Core& core = *core_;
    if (!core.cursor) return;
    for (size_t step = 1; step <= core.ahead.size(); ++step) {
        if (core.ahead[step - 1] != messageId) continue;
        Core::Entry& entry = core.entries[*core.cursor + step];
        entry.messageId = messageId;
        entry.state = State::CursorFetches;
        entry.outcome.reset();
    }
}

size_t MessageReadAhead::windowSize() const {
    return core_->window.size();
}

size_t MessageReadAhead::heldAnswers() const {
    size_t held = 0;
    for (const auto& [position, entry] : core_->entries) {
        if (entry.state == State::Answered) ++held;
    }
    return held;
}

}  // namespace brisvane::mail
