/*
 * Holds OAuth tokens behind a mutex and refreshes them when needed. authorize hands out the
 * current access token, refreshing first when needsRefresh says so. Concurrent refreshes from one
 * run loop join a single attempt, kept in attempts_ by loop id together with an attempt id, and
 * each waiter is answered by a post to the loop it came from. A successful refresh updates the
 * state and answers the waiters of every loop; a failure answers only the waiters of the attempt
 * that failed. PendingRefresh ties the network request's lifetime to its attempt.
 */
#include "platform/oauth/authorization.h"

#include <iterator>
#include <utility>

#include "platform/oauth/errors.h"

namespace brisvane::oauth {

namespace {

PlatformError noRefreshTokenError() {
    return PlatformError{"The authorization holds no refresh token: sign in again.",
                         kNoRefreshToken, std::nullopt};
}

// Truncated to whole seconds so that the stored expiry and the value needsRefresh compares it with
// are in the same unit.
std::chrono::sys_seconds nowInSeconds() {
    return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
}

}  // namespace

Authorization::Authorization(ClientSettings client, TokenState state)
    : client_(std::move(client)), state_(std::move(state)) {}

std::shared_ptr<Authorization> Authorization::make(ClientSettings client, TokenState state) {
    // Every Authorization built here is owned by a shared_ptr, which shared_from_this in refresh
    // and authorizeBy needs.
    return std::shared_ptr<Authorization>(new Authorization(std::move(client), std::move(state)));
}

std::shared_ptr<Authorization> Authorization::fromTokenResponse(
    ClientSettings client, const TokenResponse& tokens, std::optional<std::string> requestedScope) {
    auto authorization = make(std::move(client), TokenState{});
    // The requested scope is set first so that applyLocked keeps it when the response carries no
    // scope.
    authorization->state_.scope = std::move(requestedScope);
    authorization->applyLocked(tokens);  // not shared yet: no lock needed
    return authorization;
}

std::shared_ptr<Authorization> Authorization::fromPersistenceString(std::string_view text,
                                                                    ClientSettings client) {
    std::optional<TokenState> state = readPersistenceString(text);
    // Text that cannot be read yields null, not an empty authorization.
    if (!state) return nullptr;
    return make(std::move(client), std::move(*state));
}

std::shared_ptr<Authorization> Authorization::fromArchive(std::string_view archived) {
    auto read = readArchive(archived);
    if (!read) return nullptr;
    return make(std::move(read->first), std::move(read->second));
}

TokenState Authorization::state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

std::optional<std::string> Authorization::accessToken() const {
    std::lock_guard lock(mutex_);
    return state_.accessToken;
}

std::optional<std::string> Authorization::refreshToken() const {
    std::lock_guard lock(mutex_);
    return state_.refreshToken;
}

std::optional<std::string> Authorization::scope() const {
    std::lock_guard lock(mutex_);
    return state_.scope;
}

std::optional<std::chrono::sys_seconds> Authorization::expiry() const {
    std::lock_guard lock(mutex_);
    return state_.expiry;
}

bool Authorization::needsRefresh() const {
    std::lock_guard lock(mutex_);
    // A refresh is due when there is no token or an empty one, or when renewBeforeNextUse has
    // marked the token.
    if (!state_.accessToken || state_.accessToken->empty() || state_.refreshRequired) return true;
    // A token expiring within kExpiryMargin counts as expired. When no expiry is known, the token
    // is otherwise kept.
    return state_.expiry && *state_.expiry <= nowInSeconds() + kExpiryMargin;
}

void Authorization::authorize(std::function<void(rest::BearerToken)> done) {
    // The default refresh retry's deadline bounds the caller's wait.
    authorizeBy(std::move(done), defaultRefreshRetry().deadline);
}

void Authorization::authorizeBy(std::function<void(rest::BearerToken)> done,
                                std::chrono::steady_clock::time_point deadline) {
    if (!needsRefresh()) {
        // done receives either the token text or the refresh's error.
        done(accessToken().value_or(""));
        return;
    }
    refresh(
        [self = shared_from_this(), done = std::move(done)](std::optional<PlatformError> error) {
            if (error) {
                done(std::move(*error));
                return;
            }
            done(self->accessToken().value_or(""));
        },
        deadline);
}

// Only marks the state, so the next needsRefresh returns true; the result is always true.
bool Authorization::renewBeforeNextUse() {
    std::lock_guard lock(mutex_);
    state_.refreshRequired = true;
    return true;
}

void Authorization::setRetryPolicy(rest::RetryPolicy policy) {
    std::lock_guard lock(mutex_);
    retryPolicy_ = policy;
}

RefreshRetry Authorization::refreshRetry(
    std::optional<std::chrono::steady_clock::time_point> deadline) const {
    // The default retry supplies the clock and deadline. A policy set through setRetryPolicy
    // replaces its policy, and a given deadline replaces its deadline.
    RefreshRetry retry = defaultRefreshRetry();
    std::lock_guard lock(mutex_);
    retry.policy = retryPolicy_;
    if (deadline) retry.deadline = *deadline;
    return retry;
}

// The refresh request's hold on its authorization. When the request is
// dropped unanswered (the client cancelled at shutdown), the refresh ends
// without an answer: its waiters are let go, never called, and the next
// refresh on its loop starts afresh.
class Authorization::PendingRefresh {
public:
    PendingRefresh(std::shared_ptr<Authorization> owner, uint64_t loopId, uint64_t attemptId)
        : owner_(std::move(owner)), loopId_(loopId), attemptId_(attemptId) {}
    PendingRefresh(const PendingRefresh&) = delete;
    PendingRefresh& operator=(const PendingRefresh&) = delete;
    ~PendingRefresh() {
        // Destroyed without an answer, it drops its attempt, so the waiters are released uncalled
        // and a later refresh on this loop starts a new attempt instead of joining a dead one.
        if (!answered_) owner_->abandonRefresh(loopId_, attemptId_);
    }

    void answer(TokenResult result) {
        answered_ = true;
        owner_->onRefreshed(loopId_, attemptId_, std::move(result));
    }

private:
    // Keeps the authorization alive while the request is outstanding.
    std::shared_ptr<Authorization> owner_;
    const uint64_t loopId_;
    const uint64_t attemptId_;
    bool answered_ = false;
};

void Authorization::refresh(RefreshCompletion done,
                            std::optional<std::chrono::steady_clock::time_point> deadline) {
    // The calling thread's loop: waiters are grouped by it and answered on it.
    runloop::RunLoop& loop = runloop::RunLoop::current();
    const RefreshRetry retry = refreshRetry(deadline);
    std::unique_lock lock(mutex_);
    // operator[] creates an empty attempt with id 0 for a loop that has none, so the check below
    // starts a new attempt.
    Attempt& attempt = attempts_[loop.id()];
    attempt.waiters.push_back(Waiter{loop.handle(), std::move(done)});
    // A refresh of this loop still within its caller's wait is joined. One
    // whose caller gave up may never answer: it is not waited for, and
    // whichever answers first with a token serves.
    if (attempt.id != 0 && retry.clock->now() < attempt.deadline) return;
    // Example: with lastAttemptId_ at 4, this attempt gets id 5. A later failure or abandonment
    // carrying id 4 for this loop then no longer matches and does nothing.
    const uint64_t attemptId = attempt.id = ++lastAttemptId_;
    attempt.deadline = retry.deadline;
    const std::optional<std::string> refreshToken = state_.refreshToken;
    // Unlocked before onRefreshed or refreshTokens runs, because onRefreshed takes the lock again.
    lock.unlock();
    if (!refreshToken || refreshToken->empty()) {
        // With no refresh token the attempt fails at once, yet the waiters still get the error
        // through a post to their loop, not inline.
        onRefreshed(loop.id(), attemptId, noRefreshTokenError());
        return;
    }
    // The callback shares pending. If the callback is destroyed without answering, ~PendingRefresh
    // abandons the attempt.
    auto pending = std::make_shared<PendingRefresh>(shared_from_this(), loop.id(), attemptId);
    refreshTokens(
        client_, *refreshToken,
        [pending](TokenResult result) { pending->answer(std::move(result)); }, retry);
}

void Authorization::abandonRefresh(uint64_t loopId, uint64_t attemptId) {
    std::vector<Waiter> waiters;
    {
        std::lock_guard lock(mutex_);
        const auto found = attempts_.find(loopId);
        if (found == attempts_.end() || found->second.id != attemptId) return;
        // Only the attempt with the matching id is removed; a stale id changes nothing.
        waiters.swap(found->second.waiters);
        attempts_.erase(found);
    }
    // Dropped outside the lock: a completion may hold this authorization.
}

void Authorization::onRefreshed(uint64_t loopId, uint64_t attemptId, TokenResult result) {
    std::vector<Waiter> waiters;
    std::optional<PlatformError> error;
    {
        std::lock_guard lock(mutex_);
        // Success answers the waiters of attempts still running on other loops too. Their later
        // answers then find no attempt: a failure is dropped, and a success applies its tokens
        // again.
        if (auto* tokens = std::get_if<TokenResponse>(&result)) {
            applyLocked(*tokens);
            // A new token serves every caller waiting, on any loop.
            for (auto& [loop, attempt] : attempts_) {
                std::move(attempt.waiters.begin(), attempt.waiters.end(),
                          std::back_inserter(waiters));
            }
            attempts_.clear();
        } else {
            error = std::get<PlatformError>(std::move(result));
            // A failure answers the callers of its own refresh only; one
            // that was restarted since has callers of its own to answer.
            const auto found = attempts_.find(loopId);
            if (found != attempts_.end() && found->second.id == attemptId) {
                waiters.swap(found->second.waiters);
                attempts_.erase(found);
            }
        }
    }
    for (Waiter& waiter : waiters) {
        // Each completion runs on its waiter's loop. The error is copied into each one, and it is
        // empty on success.
        waiter.loop.post([done = std::move(waiter.done), error] { done(error); });
    }
}

// Blocks the calling thread and leaves attempts_ alone, so asynchronous waiters are not answered
// by it.
std::optional<PlatformError> Authorization::refreshSynchronously(
    std::optional<std::chrono::steady_clock::time_point> deadline) {
    const std::optional<std::string> token = refreshToken();
    if (!token || token->empty()) return noRefreshTokenError();
    TokenResult result = refreshTokensSynchronously(client_, *token, refreshRetry(deadline));
    if (auto* error = std::get_if<PlatformError>(&result)) return std::move(*error);
    std::lock_guard lock(mutex_);
    applyLocked(std::get<TokenResponse>(result));
    return std::nullopt;
}

void Authorization::applyLocked(const TokenResponse& tokens) {
    state_.accessToken = tokens.accessToken;
    // A refresh answer usually leaves the refresh token and scope out: keep ours.
    if (tokens.refreshToken) state_.refreshToken = tokens.refreshToken;
    if (tokens.scope) state_.scope = tokens.scope;
    // A response without expiresIn leaves no expiry, so needsRefresh relies on its other checks.
    state_.expiry.reset();
    // Example: an expiresIn of 3600 received at 10:00:00 sets the expiry to 11:00:00.
    if (tokens.expiresIn) state_.expiry = nowInSeconds() + *tokens.expiresIn;
    state_.refreshRequired = false;
}

std::string Authorization::persistenceString() const {
    return writePersistenceString(state());
}

std::string Authorization::archive() const {
    return writeArchive(client_, state());
}

}  // namespace brisvane::oauth
