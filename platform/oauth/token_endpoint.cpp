/*
 * Builds form-encoded POSTs for the token endpoint, sends them through the thread's HTTP client
 * and turns each reply into a TokenResult. The code exchange is sent once through
 * startTokenRequest; a refresh goes through RefreshRun on the run loop, or through a blocking
 * loop, and both ask retryDelay whether to send again. readTokenAnswer reads every answer: a
 * non-2xx status, or a 2xx without an access token, becomes kTokenEndpointError with details "HTTP
 * status N", which isRefusal and isGrantRefused later parse back.
 */
#include "platform/oauth/token_endpoint.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>
#include <utility>
#include <vector>

#include "platform/http/client.h"
#include "platform/http/message.h"
#include "platform/http/sync_client.h"
#include "platform/oauth/errors.h"
#include "platform/rest/json_object.h"
#include "platform/runloop/wait.h"
#include "platform/text/objc.h"
#include "platform/text/percent.h"

namespace brisvane::oauth {

namespace {

using Json = nlohmann::json;
using FormField = std::pair<std::string_view, std::string_view>;

// application/x-www-form-urlencoded: every byte outside the unreserved set is
// escaped, so "&", "=" and "+" in a value keep no meaning of their own.
std::string formBody(const std::vector<FormField>& fields) {
    // Fields {("a", "x y"), ("b", "1&2")} give "a=x%20y&b=1%262"; no fields give "".
    std::string body;
    for (const auto& [name, value] : fields) {
        if (!body.empty()) body += '&';
        body += text::percentEncodeUnreserved(name);
        body += '=';
        body += text::percentEncodeUnreserved(value);
    }
    return body;
}

// The form fields are views into the caller's strings and into client; formBody copies them into
// the body before this returns, so no view outlives the call.
http::Request tokenRequest(const ClientSettings& client, std::vector<FormField> grant) {
    grant.emplace_back("client_id", client.clientId);
    grant.emplace_back("client_secret", client.clientSecret);
    http::Request request;
    request.method = "POST";
    request.url = client.tokenUrl;
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"},
                       {"Accept", "application/json"}};
    request.body = formBody(grant);
    return request;
}

http::Request codeExchangeRequest(const ClientSettings& client, const std::string& code,
                                  const std::string& codeVerifier) {
    http::Request request = tokenRequest(client, {{"grant_type", "authorization_code"},
                                                  {"code", code},
                                                  {"code_verifier", codeVerifier},
                                                  {"redirect_uri", client.redirectUri}});
    // Only the code exchange sets this; refresh requests keep the default.
    request.freshConnection = true;
    return request;
}

http::Request refreshRequest(const ClientSettings& client, const std::string& refreshToken) {
    return tokenRequest(client, {{"grant_type", "refresh_token"}, {"refresh_token", refreshToken}});
}

// isRefusal and isGrantRefused match this exact prefix, so its text and endpointError's details
// must stay in step.
constexpr char kStatusDetails[] = "HTTP status ";

PlatformError endpointError(std::string description, long status) {
    return PlatformError{std::move(description), kTokenEndpointError,
                         kStatusDetails + std::to_string(status)};
}

std::optional<std::string> stringMember(const Json& object, const char* name) {
    const auto found = object.find(name);
    // nlohmann's find yields end() on a non-object too, so any JSON value can be passed.
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

// An answer's lifetime is kept between none and a year, so no value the
// endpoint sends can overflow the expiry it is added to.
std::chrono::seconds clampedLifetime(int64_t seconds) {
    // A year is 31,536,000 seconds: a lifetime of -5 becomes 0 and 10^12 becomes 31,536,000.
    constexpr int64_t kYear = int64_t{365} * 24 * 60 * 60;
    return std::chrono::seconds(std::clamp<int64_t>(seconds, 0, kYear));
}

std::optional<std::chrono::seconds> expiresIn(const Json& answer) {
    const auto found = answer.find("expires_in");
    if (found == answer.end()) return std::nullopt;
    // Tested before is_number_integer, which nlohmann also answers yes for unsigned values; values
    // above INT64_MAX are capped before the cast so they cannot wrap negative.
    if (found->is_number_unsigned()) {
        const auto seconds = found->get<uint64_t>();
        return clampedLifetime(seconds > INT64_MAX ? INT64_MAX : static_cast<int64_t>(seconds));
    }
    if (found->is_number_integer()) return clampedLifetime(found->get<int64_t>());
    // stoll skips leading white space and stops at the first non-digit, so "3600" and "3600s" both
    // give 3600 seconds, while "abc" throws invalid_argument and gives no lifetime.
    if (found->is_string()) {
        try {
            return clampedLifetime(std::stoll(found->get<std::string>()));
        } catch (const std::out_of_range&) {
            // Digits past the int64 range still clamp by sign: a long positive string gives a
            // year, a long negative one gives 0.
            return clampedLifetime(found->get<std::string>().starts_with('-') ? -1 : INT64_MAX);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    // A floating-point value such as 3600.5, a bool or null gives no lifetime.
    return std::nullopt;
}

// A text member that tells something; an empty one, or one of white space
// only (no-break and ideographic spaces too), tells nothing.
std::optional<std::string> textMember(const Json& object, const char* name) {
    auto text = stringMember(object, name);
    if (!text || text::isWhiteSpaceOnly(*text)) return std::nullopt;
    return text;
}

// A refusal whose body gives no text reads as its status's reason phrase
// ("Bad Request"); only a status without one is named by its number.
std::string statusDescription(long status) {
    if (const auto phrase = http::reasonPhrase(status)) return std::string(*phrase);
    // The fallback for a status without a reason phrase: 599 would read "The token endpoint
    // answered HTTP status 599."
    return "The token endpoint answered HTTP status " + std::to_string(status) + ".";
}

// The OAuth error of a refusal ({"error": "invalid_grant", "error_description":
// "..."}), or the message of an API-style error object; none when the body
// gives no text, so the status describes the refusal instead.
std::optional<std::string> describeRefusal(const Json& answer) {
    if (!answer.is_object()) return std::nullopt;
    const auto description = textMember(answer, "error_description");
    if (auto error = textMember(answer, "error")) {
        // {"error": "invalid_grant", "error_description": "D"} gives "invalid_grant: D"; without a
        // usable description just "invalid_grant".
        return description ? *error + ": " + *description : *error;
    }
    // An "error" that is a blank string yields the description alone, or none.
    if (stringMember(answer, "error")) return description;
    const auto error = answer.find("error");
    // {"error": {"message": "M"}} gives "M"; a blank message gives none.
    if (error != answer.end() && error->is_object()) return textMember(*error, "message");
    return std::nullopt;
}

}  // namespace

TokenResult readTokenAnswer(const http::Response& response) {
    // Parsed before the status check so a refusal's body can describe it; the is_object checks
    // below cover bodies that are not objects.
    const Json answer = rest::parseJson<Json>(response.body);
    if (response.status < 200 || response.status >= 300) {
        return endpointError(describeRefusal(answer).value_or(statusDescription(response.status)),
                             response.status);
    }
    const auto accessToken =
        answer.is_object() ? stringMember(answer, "access_token") : std::nullopt;
    // A 2xx without a token still carries its status, so its details read "HTTP status 200", and
    // isRefusal answers no for it.
    if (!accessToken || accessToken->empty()) {
        return endpointError(describeRefusal(answer).value_or(
                                 "The token endpoint's answer carries no access token."),
                             response.status);
    }
    TokenResponse tokens;
    tokens.accessToken = *accessToken;
    tokens.refreshToken = stringMember(answer, "refresh_token");
    // An empty refresh token is dropped so callers see it as absent.
    if (tokens.refreshToken && tokens.refreshToken->empty()) tokens.refreshToken.reset();
    tokens.scope = stringMember(answer, "scope");
    tokens.expiresIn = expiresIn(answer);
    return tokens;
}

namespace {

TokenResult readTokenReply(const http::Reply& reply) {
    // A transport failure passes through with its own code, which neither isRefusal nor
    // isGrantRefused accepts.
    if (reply.failure) return *reply.failure;
    return readTokenAnswer(*reply.response);
}

void startTokenRequest(const http::Request& request, TokenCompletion completion) {
    http::Client::forCurrentThread().start(request,
                                           [completion = std::move(completion)](http::Reply reply) {
                                               completion(readTokenReply(reply));
                                           });
}

// The wait before another attempt of a refresh-token grant, or none when
// this reply is final. The grant may be repeated: a second one only renews
// the access token again.
std::optional<std::chrono::milliseconds> retryDelay(const http::Reply& reply,
                                                    const RefreshRetry& retry, int retriesMade) {
    // retriesMade counts attempts after the first, so maxRetries 3 allows at most four attempts.
    if (retriesMade >= retry.policy.maxRetries) return std::nullopt;
    const auto backoff = [&] {
        return rest::backoffDelay(retry.policy, retriesMade, retry.random());
    };
    std::optional<std::chrono::milliseconds> delay;
    if (reply.failure) {
        if (rest::isRetryableFailure(*reply.failure, true)) delay = backoff();
    } else if (rest::isRetryableStatus(reply.response->status, true)) {
        const auto asked = reply.response->header("Retry-After");
        // A Retry-After header that does not parse falls back to the computed backoff.
        if (asked) delay = rest::retryAfterDelay(*asked, retry.clock->wallNow());
        if (!delay) delay = backoff();
    }
    // A retry that would start after the deadline is dropped, and the current reply becomes the
    // final result.
    if (!delay || retry.clock->now() + *delay > retry.deadline) return std::nullopt;
    return delay;
}

// One refresh-token grant and the attempts it takes; it holds itself alive
// through the request or timer it waits for.
class RefreshRun : public std::enable_shared_from_this<RefreshRun> {
public:
    RefreshRun(http::Request request, RefreshRetry retry, TokenCompletion completion)
        : request_(std::move(request)),
          retry_(std::move(retry)),
          completion_(std::move(completion)) {}

    // Each attempt reuses the same request, and the captured pointer keeps the run alive while the
    // request is in flight.
    void send() {
        http::Client::forCurrentThread().start(
            request_, [self = shared_from_this()](http::Reply reply) { self->onReply(reply); });
    }

private:
    void onReply(const http::Reply& reply) {
        if (const auto delay = retryDelay(reply, retry_, retriesMade_)) {
            // Counted before the timer is set, so the next reply is judged with this retry
            // included.
            ++retriesMade_;
            retry_.clock->runAfter(*delay, [self = shared_from_this()] { self->send(); });
            return;
        }
        // The completion runs once, with the first reply that retryDelay does not send again.
        completion_(readTokenReply(reply));
    }

    const http::Request request_;
    const RefreshRetry retry_;
    const TokenCompletion completion_;
    int retriesMade_ = 0;
};

}  // namespace

bool isRefusal(const PlatformError& error) {
    if (error.code != kTokenEndpointError || !error.details) return false;
    const std::string& details = *error.details;
    const std::string prefix(kStatusDetails);
    // "HTTP status 429" and "HTTP status 400" pass; "HTTP status 500" fails on its digit and "HTTP
    // status 4000" on its length.
    return details.size() == prefix.size() + 3 && details.starts_with(prefix) &&
           details[prefix.size()] == '4';
}

bool isGrantRefused(const PlatformError& error) {
    if (error.code != kTokenEndpointError || !error.details) return false;
    const std::string& details = *error.details;
    // Only 400 and 401 count; 403 or 429 answer no.
    return details == kStatusDetails + std::string("400") ||
           details == kStatusDetails + std::string("401");
}

void exchangeCode(const ClientSettings& client, const std::string& code,
                  const std::string& codeVerifier, TokenCompletion completion) {
    startTokenRequest(codeExchangeRequest(client, code, codeVerifier), std::move(completion));
}

RefreshRetry defaultRefreshRetry() {
    RefreshRetry retry;
    // Evaluated on each call through the default arguments, so the deadline counts from the moment
    // refreshTokens or refreshTokensSynchronously is called.
    retry.deadline = retry.clock->now() + runloop::kRequestSlices * runloop::waitSlice();
    return retry;
}

void refreshTokens(const ClientSettings& client, const std::string& refreshToken,
                   TokenCompletion completion, RefreshRetry retry) {
    // The temporary shared pointer goes away after send(); from then on the callbacks' captured
    // pointers alone keep the run alive.
    std::make_shared<RefreshRun>(refreshRequest(client, refreshToken), std::move(retry),
                                 std::move(completion))
        ->send();
}

TokenResult refreshTokensSynchronously(const ClientSettings& client,
                                       const std::string& refreshToken, const RefreshRetry& retry) {
    const http::Request request = refreshRequest(client, refreshToken);
    for (int retriesMade = 0;; ++retriesMade) {
        // The deadline and Retry-After are still judged by retry.clock, but the wait between
        // attempts blocks this thread instead of a run-loop timer.
        const http::Reply reply = http::SyncClient::forCurrentThread().perform(request);
        const auto delay = retryDelay(reply, retry, retriesMade);
        if (!delay) return readTokenReply(reply);
        std::this_thread::sleep_for(*delay);
    }
}

}  // namespace brisvane::oauth
