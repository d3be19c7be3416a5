#include "services/mail/message_read_ahead.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <map>
#include <set>
#include <utility>

#include "platform/http/transfer_group.h"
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

// What an answer held ahead weighs in memory: its texts and a share for every
// value and member. The texts (a message's Base64 bodies) are most of it.
size_t weightOf(const rest::Json& value) {
    size_t weight = sizeof(rest::Json);
    switch (value.type()) {
        case rest::Json::value_t::string:
            weight += value.get_ref<const std::string&>().capacity();
            break;
        case rest::Json::value_t::binary:
            weight += value.get_binary().size();
            break;
        case rest::Json::value_t::array:
            for (const rest::Json& item : value) weight += weightOf(item);
            break;
        case rest::Json::value_t::object:
            for (const auto& [key, member] : value.get_ref<const rest::Json::object_t&>())
                weight += sizeof(std::string) + key.capacity() + weightOf(member);
            break;
        default:
            break;
    }
    return weight;
}

size_t weightOf(const rest::Outcome<rest::Json>& outcome) {
    size_t weight = sizeof(outcome);
    if (outcome.result()) weight += weightOf(*outcome.result());
    if (const auto& error = outcome.error()) {
        weight += error->description.capacity();
        if (error->details) weight += error->details->capacity();
    }
    return weight;
}

}  // namespace

struct MessageReadAhead::Core : std::enable_shared_from_this<Core> {
    struct Entry {
        std::string messageId;
        State state = State::Running;
        uint64_t serial = 0;  // of its latest request
        int pushBacks = 0;
        std::optional<rest::Outcome<rest::Json>> outcome;
        size_t weight = 0;  // of the outcome, once answered
    };

    explicit Core(size_t budget) : heldBudget(budget) {}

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
    // The gets out on the current loop, cancelled together when a step on
    // another thread gives them up.
    std::shared_ptr<http::TransferGroup> group = std::make_shared<http::TransferGroup>();
    // Messages whose get was given up: the cursor fetches them itself, so
    // that no message is asked for more than twice however the threads
    // alternate.
    std::set<std::string> givenUp;
    size_t heldBudget;
    // The weights of the latest answers: what the next ones may weigh.
    std::deque<size_t> recentWeights;
    // The position whose answer the cursor is waiting for: handed over at
    // once, so it is kept whatever the budget.
    std::optional<size_t> cursorWaitsFor;

    size_t heldBytes() const {
        size_t held = 0;
        for (const auto& [position, entry] : entries) {
            if (entry.state == State::Answered) held += entry.weight;
        }
        return held;
    }

    // Whether one more get fits the budget, counting each get out as heavy
    // as the heaviest of the latest answers. With nothing held and nothing
    // out, one get always goes ahead, however heavy the answers are.
    bool roomForAnotherGet() const {
        const size_t held = heldBytes();
        if (held == 0 && running == 0) return true;
        const size_t expected = recentWeights.empty()
                                    ? 0
                                    : *std::max_element(recentWeights.begin(), recentWeights.end());
        return held < heldBudget && held + (running + 1) * expected <= heldBudget;
    }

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
                if (givenUp.contains(ahead[step - 1])) continue;
                if (!roomForAnotherGet()) return;
                Entry& entry = entries[index];
                entry.messageId = ahead[step - 1];
                start(index, entry);
            } else if (found->second.state == State::PushedBack) {
                if (!roomForAnotherGet()) return;
                start(index, found->second);
            }
        }
    }

    // A step on another thread than the requests out were started on: they
    // are given up, their connections closed at once so that they do not
    // stay open at the service beside the gets of this thread, and so are
    // those waiting for a pause whose timer is that thread's. The cursor
    // fetches those messages itself; what was answered stays.
    void followCallingThread() {
        const uint64_t current = runloop::RunLoop::current().id();
        if (loopId == current) return;
        threadChanged = loopId.has_value();
        loopId = current;
        if (!threadChanged) return;
        ++epoch;
        running = 0;
        resumeScheduled = false;
        group->cancel();
        group = std::make_shared<http::TransferGroup>();
        std::erase_if(entries, [this](const auto& item) {
            const Entry& entry = item.second;
            if (entry.state != State::Running && entry.state != State::PushedBack) return false;
            givenUp.insert(entry.messageId);
            return true;
        });
    }

    void start(size_t index, Entry& entry) {
        entry.state = State::Running;
        entry.serial = nextSerial++;
        ++running;
        http::TransferGroup::Scope scope(group);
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
            if (state == State::Answered) keep(index, entry, std::move(outcome));
            if (state == State::PushedBack && ++entry.pushBacks >= kMaxPushBacks)
                entry.state = State::CursorFetches;
        }
        topUp();
    }

    // Keeps the answer for the cursor while the answers held stay within the
    // budget; past it the cursor fetches the message itself when it gets
    // there. An answer alone is kept whatever it weighs: it is bounded by
    // what one answer may be.
    void keep(size_t index, Entry& entry, rest::Outcome<rest::Json> outcome) {
        const size_t weight = weightOf(outcome);
        recentWeights.push_back(weight);
        if (recentWeights.size() > ReadAheadWindow::kMaxWindow) recentWeights.pop_front();
        const size_t held = heldBytes();
        if (held > 0 && held + weight > heldBudget && cursorWaitsFor != index) {
            entry.state = State::CursorFetches;
            return;
        }
        entry.outcome = std::move(outcome);
        entry.weight = weight;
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

MessageReadAhead::MessageReadAhead(size_t heldBudgetBytes)
    : core_(std::make_shared<Core>(heldBudgetBytes)) {}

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
    core.cursorWaitsFor = index;
    runloop::waitUntil(settled, runloop::kRequestSlices);
    core.cursorWaitsFor.reset();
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
    core.givenUp.clear();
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

size_t MessageReadAhead::heldBytes() const {
    return core_->heldBytes();
}

size_t MessageReadAhead::heldAnswers() const {
    size_t held = 0;
    for (const auto& [position, entry] : core_->entries) {
        if (entry.state == State::Answered) ++held;
    }
    return held;
}

}  // namespace brisvane::mail
