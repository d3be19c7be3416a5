#include "platform/oauth/authorization.h"

#include <utility>

#include "platform/oauth/errors.h"

namespace brisvane::oauth {

namespace {

PlatformError noRefreshTokenError() {
    return PlatformError{"The authorization holds no refresh token: sign in again.",
                         kNoRefreshToken, std::nullopt};
}

std::chrono::sys_seconds nowInSeconds() {
    return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
}

}  // namespace

Authorization::Authorization(ClientSettings client, TokenState state)
    : client_(std::move(client)), state_(std::move(state)) {}

std::shared_ptr<Authorization> Authorization::make(ClientSettings client, TokenState state) {
    return std::shared_ptr<Authorization>(new Authorization(std::move(client), std::move(state)));
}

std::shared_ptr<Authorization> Authorization::fromTokenResponse(
    ClientSettings client, const TokenResponse& tokens, std::optional<std::string> requestedScope) {
    auto authorization = make(std::move(client), TokenState{});
    authorization->state_.scope = std::move(requestedScope);
    authorization->applyLocked(tokens);  // not shared yet: no lock needed
    return authorization;
}

std::shared_ptr<Authorization> Authorization::fromPersistenceString(std::string_view text,
                                                                    ClientSettings client) {
    std::optional<TokenState> state = readPersistenceString(text);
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
    if (!state_.accessToken || state_.accessToken->empty() || state_.refreshRequired) return true;
    return state_.expiry && *state_.expiry <= nowInSeconds() + kExpiryMargin;
}

void Authorization::authorize(std::function<void(rest::BearerToken)> done) {
    authorizeBy(std::move(done), defaultRefreshRetry().deadline);
}

void Authorization::authorizeBy(std::function<void(rest::BearerToken)> done,
                                std::chrono::steady_clock::time_point deadline) {
    if (!needsRefresh()) {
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
    RefreshRetry retry = defaultRefreshRetry();
    std::lock_guard lock(mutex_);
    retry.policy = retryPolicy_;
    if (deadline) retry.deadline = *deadline;
    return retry;
}

// The refresh request's hold on its authorization. When the request is
// dropped unanswered (the client cancelled at shutdown), the refresh ends
// without an answer: its waiters are let go, never called, and the next
// refresh starts afresh.
class Authorization::PendingRefresh {
public:
    explicit PendingRefresh(std::shared_ptr<Authorization> owner) : owner_(std::move(owner)) {}
    PendingRefresh(const PendingRefresh&) = delete;
    PendingRefresh& operator=(const PendingRefresh&) = delete;
    ~PendingRefresh() {
        if (!answered_) owner_->abandonRefresh();
    }

    void answer(TokenResult result) {
        answered_ = true;
        owner_->onRefreshed(std::move(result));
    }

private:
    std::shared_ptr<Authorization> owner_;
    bool answered_ = false;
};

void Authorization::refresh(RefreshCompletion done,
                            std::optional<std::chrono::steady_clock::time_point> deadline) {
    std::unique_lock lock(mutex_);
    waiters_.push_back(Waiter{runloop::RunLoop::current().handle(), std::move(done)});
    if (refreshing_) return;
    refreshing_ = true;
    const std::optional<std::string> refreshToken = state_.refreshToken;
    lock.unlock();
    if (!refreshToken || refreshToken->empty()) {
        onRefreshed(noRefreshTokenError());
        return;
    }
    auto pending = std::make_shared<PendingRefresh>(shared_from_this());
    refreshTokens(
        client_, *refreshToken,
        [pending](TokenResult result) { pending->answer(std::move(result)); },
        refreshRetry(deadline));
}

void Authorization::abandonRefresh() {
    std::vector<Waiter> waiters;
    {
        std::lock_guard lock(mutex_);
        refreshing_ = false;
        waiters.swap(waiters_);
    }
    // Dropped outside the lock: a completion may hold this authorization.
}

void Authorization::onRefreshed(TokenResult result) {
    std::vector<Waiter> waiters;
    std::optional<PlatformError> error;
    {
        std::lock_guard lock(mutex_);
        refreshing_ = false;
        if (auto* tokens = std::get_if<TokenResponse>(&result)) {
            applyLocked(*tokens);
        } else {
            error = std::get<PlatformError>(std::move(result));
        }
        waiters.swap(waiters_);
    }
    for (Waiter& waiter : waiters) {
        waiter.loop.post([done = std::move(waiter.done), error] { done(error); });
    }
}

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
    state_.expiry.reset();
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
