// The token endpoint: the authorization-code exchange and the refresh-token
// grant of an installed application, as form-encoded POSTs with the client's
// identifier and secret. The asynchronous calls run on the calling thread's
// run loop; the synchronous refresh blocks the calling thread (server edition).
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "platform/error/platform_error.h"
#include "platform/http/message.h"
#include "platform/rest/retry.h"

namespace brisvane::oauth {

// The registered installed application and where its tokens come from.
struct ClientSettings {
    std::string tokenUrl;
    std::string clientId;
    std::string clientSecret;
    std::string redirectUri;  // the loopback address the authorization was asked for
};

// The members of a token answer that the system keeps.
struct TokenResponse {
    std::string accessToken;                  // never empty
    std::optional<std::string> refreshToken;  // a refresh answer usually has none
    std::optional<std::string> scope;         // the granted scopes, blank-separated
    std::optional<std::chrono::seconds> expiresIn;
};

// The answer, or why there is none: a transport failure (its own code), or
// kTokenEndpointError (errors.h) when the endpoint answered without tokens.
using TokenResult = std::variant<TokenResponse, PlatformError>;
using TokenCompletion = std::function<void(TokenResult)>;

// How a refresh-token grant is sent again after a 429, a 5xx or a transport
// failure, as an API request is (rest/retry.h): Retry-After honoured, until
// the policy's retries are spent or the next attempt would start after the
// deadline. A refusal (400 invalid_grant and the like) is final. The clock
// and chance are injectable; the synchronous refresh sleeps on its thread.
struct RefreshRetry {
    rest::RetryPolicy policy;
    std::chrono::steady_clock::time_point deadline;
    std::shared_ptr<rest::Clock> clock = rest::runLoopClock();
    rest::RandomSource random = rest::defaultRandomSource();
};

// The endpoint's answer read: the tokens of a 2xx answer that carries an
// access token, else kTokenEndpointError with the endpoint's own words where
// it gave any. Never throws, whatever the body holds.
TokenResult readTokenAnswer(const http::Response& response);

// The API's policy, with a deadline at the end of a full request wait from now.
RefreshRetry defaultRefreshRetry();

// Yes for a token endpoint's answer that turned the grant down (an HTTP 4xx
// answer such as 400 invalid_grant); no for one that could not be read or a
// request that got no answer.
bool isRefusal(const PlatformError& error);

// Yes for a refusal of the grant itself, for good: 400 (invalid_grant, a
// refresh token revoked or expired) or 401 (a client that failed to
// authenticate), as OAuth 2.0 answers them. Another 4xx, such as 429, asks
// for a later try.
bool isGrantRefused(const PlatformError& error);

// grant_type=authorization_code with the code, the PKCE verifier and the
// redirect URI. The completion runs on the calling thread's loop, never inside.
// Sent once, on a connection of its own: a code is good for one exchange.
void exchangeCode(const ClientSettings& client, const std::string& code,
                  const std::string& codeVerifier, TokenCompletion completion);

// grant_type=refresh_token, asynchronously as exchangeCode(), sent again as
// `retry` says; the completion has the last attempt's result.
void refreshTokens(const ClientSettings& client, const std::string& refreshToken,
                   TokenCompletion completion, RefreshRetry retry = defaultRefreshRetry());

// grant_type=refresh_token, sent synchronously on the calling thread, again
// as `retry` says.
TokenResult refreshTokensSynchronously(const ClientSettings& client,
                                       const std::string& refreshToken,
                                       const RefreshRetry& retry = defaultRefreshRetry());

}  // namespace brisvane::oauth
