// One OAuth 2.0 authorization and the authorizer of the REST services: it
// holds the tokens, hands out the bearer token (refreshing it first when it
// has expired or its age is not known), refreshes on request (asynchronously
// on the run loop, or synchronously for the server edition) and converts to
// and from its persistence string and its archived form.
//
// Thread safety: its members may be read from any thread. An asynchronous
// refresh runs on the loop of the thread that started it, and only that
// loop can finish it: a caller on another thread never waits for it but
// refreshes on its own loop. The first new token answers every caller
// waiting, each on its own thread's loop; a failure answers those of its
// own loop.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/oauth/token_endpoint.h"
#include "platform/oauth/token_state.h"
#include "platform/rest/authorizer.h"
#include "platform/runloop/run_loop.h"

namespace brisvane::oauth {

// A token that expires within this margin counts as expired, so it does not
// lapse between being handed out and reaching Google.
inline constexpr std::chrono::seconds kExpiryMargin{60};

class Authorization final : public rest::Authorizer,
                            public std::enable_shared_from_this<Authorization> {
public:
    using RefreshCompletion = std::function<void(std::optional<PlatformError>)>;

    static std::shared_ptr<Authorization> make(ClientSettings client, TokenState state);

    // The authorization a token answer grants. The scope is the granted one,
    // or `requestedScope` when the answer names none.
    static std::shared_ptr<Authorization> fromTokenResponse(
        ClientSettings client, const TokenResponse& tokens,
        std::optional<std::string> requestedScope = std::nullopt);

    // Rebuilt from a persistence string (token_state.h): no known expiry, a
    // refresh required before first use, the access token as read still
    // readable. Null when the text gives no usable authorization.
    static std::shared_ptr<Authorization> fromPersistenceString(std::string_view text,
                                                                ClientSettings client);

    // Null when the text is not an archived authorization.
    static std::shared_ptr<Authorization> fromArchive(std::string_view archived);

    const ClientSettings& client() const { return client_; }
    TokenState state() const;
    std::optional<std::string> accessToken() const;
    std::optional<std::string> refreshToken() const;
    std::optional<std::string> scope() const;
    std::optional<std::chrono::sys_seconds> expiry() const;

    // No access token, a refresh required, or an expiry within kExpiryMargin.
    bool needsRefresh() const;

    // rest::Authorizer: the access token, inside this call when it is usable,
    // else after a refresh (or that refresh's error) during a later run.
    void authorize(std::function<void(rest::BearerToken)> done) override;
    void authorizeBy(std::function<void(rest::BearerToken)> done,
                     std::chrono::steady_clock::time_point deadline) override;

    // rest::Authorizer: the next authorize() refreshes first.
    bool renewBeforeNextUse() override;

    // Refreshes the access token now, the grant sent again after a 429, a
    // 5xx or a transport failure under the retry policy while the next
    // attempt starts by `deadline` (by default the end of a full request
    // wait). A call made on a thread whose loop is running a refresh waits
    // for it instead of sending another, unless the caller that started it
    // has given up on it (its deadline passed): then the grant is sent anew.
    // `done` runs on the calling thread's loop, never inside this call, with
    // the error or none.
    void refresh(RefreshCompletion done,
                 std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);

    // The same, sent synchronously on the calling thread.
    std::optional<PlatformError> refreshSynchronously(
        std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);

    // The refresh's retry policy; by default the API requests' one.
    void setRetryPolicy(rest::RetryPolicy policy);

    std::string persistenceString() const;
    std::string archive() const;

private:
    struct Waiter {
        runloop::LoopHandle loop;
        RefreshCompletion done;
    };
    // The refresh running on one thread's loop and the callers of that
    // thread waiting for it.
    struct Attempt {
        uint64_t id = 0;
        std::chrono::steady_clock::time_point deadline;
        std::vector<Waiter> waiters;
    };

    class PendingRefresh;

    Authorization(ClientSettings client, TokenState state);
    void onRefreshed(uint64_t loopId, uint64_t attemptId, TokenResult result);
    void abandonRefresh(uint64_t loopId, uint64_t attemptId);
    void applyLocked(const TokenResponse& tokens);
    RefreshRetry refreshRetry(std::optional<std::chrono::steady_clock::time_point> deadline) const;

    const ClientSettings client_;
    mutable std::mutex mutex_;
    TokenState state_;
    rest::RetryPolicy retryPolicy_;
    // By the id of the loop each runs on.
    std::map<uint64_t, Attempt> attempts_;
    uint64_t lastAttemptId_ = 0;
};

}  // namespace brisvane::oauth
