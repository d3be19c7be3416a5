// The authorizer against the emulator: when it refreshes, what a refresh
// changes, how failures are reported, and the synchronous refresh.
#include "platform/oauth/authorization.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/http/client.h"
#include "platform/http/transport_error.h"
#include "platform/oauth/errors.h"
#include "platform/rest/service.h"
#include "platform/runloop/wait.h"
#include "testing/fake_google/demo_tokens.h"
#include "testing/fake_google/fake_google_gtest.h"
#include "tests/http/loopback_server.h"

namespace brisvane::oauth {
namespace {

using std::chrono::seconds;
using std::chrono::system_clock;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kRefreshToken = "1//0test-refresh";

std::chrono::sys_seconds fromNow(seconds offset) {
    return std::chrono::floor<seconds>(system_clock::now()) + offset;
}

// The API's number of retries, with short waits.
const rest::RetryPolicy kQuickRetries{4, std::chrono::milliseconds(10),
                                      std::chrono::milliseconds(40)};

constexpr const char* kGrantedScope =
    "https://www.googleapis.com/auth/tasks https://mail.google.com/";

class AuthorizationTest : public fake::FakeGoogleTest {
protected:
    void SetUp() override {
        FakeGoogleTest::SetUp();
        // The emulator grants refreshed tokens this scope: Gmail's, for the
        // requests the tests send.
        google_.oauth().addRefreshToken(kRefreshToken, kGrantedScope);
        client_ =
            ClientSettings{google_.root() + "/token", "client", "s3cr3t&=", "http://127.0.0.1:1/"};
    }

    std::shared_ptr<Authorization> withToken(std::optional<std::chrono::sys_seconds> expiry,
                                             bool refreshRequired = false) {
        TokenState state;
        state.accessToken = google_.oauth().issueAccessToken();
        state.refreshToken = kRefreshToken;
        state.scope = "old scope";
        state.expiry = expiry;
        state.refreshRequired = refreshRequired;
        return Authorization::make(client_, state);
    }

    // authorize() with the loop run until it answers.
    std::optional<rest::BearerToken> bearer(Authorization& authorization) {
        std::optional<rest::BearerToken> token;
        authorization.authorize([&](rest::BearerToken t) { token = std::move(t); });
        runloop::waitUntil([&] { return token.has_value(); }, 200, 0.05);
        return token;
    }

    ClientSettings client_;
};

TEST_F(AuthorizationTest, AUsableTokenIsHandedOutAtOnceWithoutARequest) {
    const auto authorization = withToken(fromNow(seconds(3000)));
    std::optional<rest::BearerToken> token;
    authorization->authorize([&](rest::BearerToken t) { token = std::move(t); });
    ASSERT_TRUE(token) << "answered inside the call";
    EXPECT_EQ(std::get<std::string>(*token), authorization->accessToken());
    EXPECT_EQ(google_.oauth().grantCount("refresh_token"), 0);
}

struct StaleCase {
    const char* name;
    std::optional<seconds> expiresIn;  // none: unknown
    bool refreshRequired;
    bool dropAccessToken;
};

TEST_F(AuthorizationTest, AStaleTokenIsRefreshedBeforeItIsHandedOut) {
    const StaleCase cases[] = {
        {"expired", seconds(-10), false, false},
        {"expiring within the margin", seconds(30), false, false},
        {"unknown expiry, marked for refresh", std::nullopt, true, false},
        {"refresh required despite a future expiry", seconds(3000), true, false},
        {"no access token", std::nullopt, false, true},
    };
    for (const StaleCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto state = withToken(c.expiresIn ? std::optional(fromNow(*c.expiresIn)) : std::nullopt,
                               c.refreshRequired)
                         ->state();
        if (c.dropAccessToken) state.accessToken.reset();
        const auto authorization = Authorization::make(client_, state);
        const int refreshesBefore = google_.oauth().grantCount("refresh_token");

        const auto token = bearer(*authorization);
        ASSERT_TRUE(token);
        ASSERT_TRUE(std::holds_alternative<std::string>(*token))
            << std::get<PlatformError>(*token).description;
        const std::string fresh = std::get<std::string>(*token);
        EXPECT_NE(fresh, state.accessToken.value_or(""));
        EXPECT_TRUE(google_.oauth().isAccessTokenValid(fresh));
        EXPECT_EQ(google_.oauth().grantCount("refresh_token"), refreshesBefore + 1);
        EXPECT_EQ(authorization->accessToken(), fresh);
        // The answer names no refresh token: the one held stays; its scope replaces the old one.
        EXPECT_EQ(authorization->refreshToken(), kRefreshToken);
        EXPECT_EQ(authorization->scope(), kGrantedScope);
        EXPECT_FALSE(authorization->needsRefresh());
        EXPECT_FALSE(authorization->state().refreshRequired);
        ASSERT_TRUE(authorization->expiry());
        EXPECT_GT(*authorization->expiry(), fromNow(seconds(3500)));
    }
}

TEST_F(AuthorizationTest, CallersWaitingTogetherShareOneRefresh) {
    const auto authorization = withToken(fromNow(seconds(-1)));
    std::vector<rest::BearerToken> tokens;
    for (int i = 0; i < 3; ++i)
        authorization->authorize([&](rest::BearerToken t) { tokens.push_back(t); });
    runloop::waitUntil([&] { return tokens.size() == 3; }, 200, 0.05);
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_EQ(google_.oauth().grantCount("refresh_token"), 1);
    for (const auto& token : tokens)
        EXPECT_EQ(std::get<std::string>(token), authorization->accessToken());
}

TEST_F(AuthorizationTest, ARefusedRefreshIsReportedWithoutAnySecretAndChangesNothing) {
    const auto authorization = withToken(fromNow(seconds(-1)));
    const TokenState before = authorization->state();
    google_.oauth().revokeRefreshToken(kRefreshToken);

    const auto token = bearer(*authorization);
    ASSERT_TRUE(token);
    const PlatformError error = std::get<PlatformError>(*token);
    EXPECT_EQ(error.code, kTokenEndpointError);
    EXPECT_EQ(error.description, "invalid_grant: Token has been expired or revoked.");
    EXPECT_EQ(error.details, "HTTP status 400");
    for (const std::string& secret :
         {std::string(kRefreshToken), *before.accessToken, client_.clientSecret}) {
        EXPECT_THAT(error.description + error.details.value_or(""), Not(HasSubstr(secret)));
    }
    EXPECT_EQ(authorization->state(), before);

    const auto synchronous = authorization->refreshSynchronously();
    ASSERT_TRUE(synchronous);
    EXPECT_EQ(synchronous->description, error.description);
    EXPECT_EQ(authorization->state(), before);
    EXPECT_EQ(google_.requestCount("oauth2.token"), 2u) << "a refusal is never sent again";
}

TEST_F(AuthorizationTest, WithoutARefreshTokenNoRequestIsSent) {
    TokenState state = withToken(std::nullopt, true)->state();
    state.refreshToken.reset();
    const auto authorization = Authorization::make(client_, state);
    const auto token = bearer(*authorization);
    ASSERT_TRUE(token);
    EXPECT_EQ(std::get<PlatformError>(*token).code, kNoRefreshToken);
    EXPECT_EQ(authorization->refreshSynchronously()->code, kNoRefreshToken);
    EXPECT_EQ(google_.requestCount("oauth2.token"), 0u);
}

TEST_F(AuthorizationTest, TheSynchronousRefreshRenewsTheTokenOnTheCallingThread) {
    // A server-edition authorization: rebuilt from a session, so due for a refresh.
    const auto authorization =
        Authorization::fromPersistenceString(std::string("access_token=") + fake::kDemoAccessToken +
                                                 "&refresh_token=" + fake::kDemoRefreshToken,
                                             client_);
    ASSERT_TRUE(authorization);
    EXPECT_EQ(authorization->refreshSynchronously(), std::nullopt);
    ASSERT_TRUE(authorization->accessToken());
    EXPECT_NE(*authorization->accessToken(), fake::kDemoAccessToken);
    EXPECT_TRUE(google_.oauth().isAccessTokenValid(*authorization->accessToken()));
    EXPECT_FALSE(authorization->needsRefresh());
    EXPECT_EQ(google_.oauth().grantCount("refresh_token"), 1);

    const auto body = google_.requests("oauth2.token").at(0).body;
    EXPECT_THAT(body, HasSubstr("grant_type=refresh_token"));
    EXPECT_THAT(body, HasSubstr("refresh_token=demo-refresh-token"));
    EXPECT_THAT(body, HasSubstr("client_secret=s3cr3t%26%3D"));
}

TEST_F(AuthorizationTest, AnUnreachableTokenEndpointIsATransportFailure) {
    const auto authorization = withToken(fromNow(seconds(-1)));
    authorization->setRetryPolicy(kQuickRetries);  // tried again, in vain
    google_.stop();
    const auto error = authorization->refreshSynchronously();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, http::kCannotConnectToHost);
    const auto token = bearer(*authorization);
    ASSERT_TRUE(token);
    EXPECT_EQ(std::get<PlatformError>(*token).code, http::kCannotConnectToHost);
}

TEST_F(AuthorizationTest, AuthorizesTheRequestsOfAServiceAndRefreshesForThem) {
    const auto authorization = withToken(fromNow(seconds(3000)));
    rest::Service gmail(http::googleEndpointsFor(google_.root()).gmail);
    gmail.setAuthorizer(authorization);
    rest::Query labels("GET", "gmail/v1/users/{userId}/labels");
    labels.setPathParameter("userId", "me");
    EXPECT_TRUE(gmail.awaitJson(labels).isAnswered());

    // Google has expired the token and so has the clock: the next request refreshes first.
    google_.oauth().expireAccessTokens();
    TokenState expired = authorization->state();
    expired.expiry = fromNow(seconds(-5));
    const auto stale = Authorization::make(client_, expired);
    gmail.setAuthorizer(stale);
    const auto outcome = gmail.awaitJson(labels);
    EXPECT_TRUE(outcome.isAnswered()) << (outcome.error() ? outcome.error()->description : "");
    EXPECT_EQ(google_.oauth().grantCount("refresh_token"), 1);
    const auto sent = google_.requests("gmail.users.labels.list");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].header("Authorization"), "Bearer " + *stale->accessToken());
}

// Token answers the emulator does not give: what each becomes.
TEST(TokenEndpointAnswerTest, EveryAnswerWithoutTokensIsATokenEndpointError) {
    struct Case {
        int status;
        const char* body;
        const char* description;
    };
    const Case cases[] = {
        {400, R"({"error":"invalid_grant","error_description":"Bad Request"})",
         "invalid_grant: Bad Request"},
        {401, R"({"error":"invalid_client"})", "invalid_client"},
        {401, R"({"error":"invalid_client","error_description":""})", "invalid_client"},
        {400, R"({"error":"","error_description":"Bad client"})", "Bad client"},
        {400, R"({"error":" "})", "Bad Request"},
        {400, R"({"error":{"code":400,"message":""}})", "Bad Request"},
        {401, "{\"error\":\"\u00a0\",\"error_description\":\"\u3000\"}", "Unauthorized"},
        {400, "{\"error\":\"invalid_grant\",\"error_description\":\"\u00a0\"}", "invalid_grant"},
        {403, "{\"error\":{\"code\":403,\"message\":\"\u3000\u00a0\"}}", "Forbidden"},
        {500, "", "Internal Server Error"},
        {599, "", "The token endpoint answered HTTP status 599."},
        {503, R"({"error":{"code":503,"message":"Backend Error","status":"UNAVAILABLE"}})",
         "Backend Error"},
        {502, "<html>Bad gateway</html>", "Bad Gateway"},
        {302, "", "Found"},
        {307, "", "Temporary Redirect"},
        {303, "<html>See elsewhere</html>", "See Other"},
        {306, "", "The token endpoint answered HTTP status 306."},
        {200, "{}", "The token endpoint's answer carries no access token."},
        {200, "not json", "The token endpoint's answer carries no access token."},
        {200, R"({"access_token":"","expires_in":3599})",
         "The token endpoint's answer carries no access token."},
        {200, R"({"access_token":7})", "The token endpoint's answer carries no access token."},
    };
    RefreshRetry once = defaultRefreshRetry();  // what one answer becomes, not its retries
    once.policy.maxRetries = 0;
    for (const Case& c : cases) {
        testing::LoopbackServer server({testing::reply(c.status, c.body)});
        const TokenResult result = refreshTokensSynchronously(
            ClientSettings{server.root() + "/token", "id", "secret", ""}, "r", once);
        ASSERT_TRUE(std::holds_alternative<PlatformError>(result)) << c.body;
        const PlatformError& error = std::get<PlatformError>(result);
        EXPECT_EQ(error.code, kTokenEndpointError) << c.body;
        EXPECT_EQ(error.description, c.description) << c.body;
        EXPECT_EQ(error.details, "HTTP status " + std::to_string(c.status)) << c.body;
    }
}

TEST(TokenEndpointAnswerTest, ReadsANewRefreshTokenAndATextualExpiry) {
    testing::LoopbackServer server({testing::reply(
        200,
        R"({"access_token":"a2","refresh_token":"r2","expires_in":"120","token_type":"Bearer"})")});
    TokenState state;
    state.accessToken = "a1";
    state.refreshToken = "r1";
    state.scope = "kept";
    const auto authorization =
        Authorization::make(ClientSettings{server.root() + "/token", "i d", "s+/=", ""}, state);
    ASSERT_EQ(authorization->refreshSynchronously(), std::nullopt);
    EXPECT_EQ(authorization->accessToken(), "a2");
    EXPECT_EQ(authorization->refreshToken(), "r2");
    EXPECT_EQ(authorization->scope(), "kept");
    ASSERT_TRUE(authorization->expiry());
    EXPECT_GE(*authorization->expiry(), fromNow(seconds(119)));
    EXPECT_LE(*authorization->expiry(), fromNow(seconds(120)));
    // The form's values arrive exactly as given, whatever characters they hold.
    const auto sent = server.requests().at(0);
    EXPECT_EQ(sent.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(sent.body,
              "grant_type=refresh_token&refresh_token=r1&client_id=i%20d&client_secret=s%2B%2F%3D");
}

// Whatever lifetime the endpoint names, the expiry lies between now and a year
// from now: no addition overflows (the sanitizer build would abort).
TEST(TokenEndpointAnswerTest, KeepsAnyLifetimeBetweenNoneAndAYear) {
    const seconds year(int64_t{365} * 24 * 60 * 60);
    struct Case {
        std::string expiresIn;
        seconds lifetime;
    };
    const Case cases[] = {
        {"9223372036854775807", year},
        {"18446744073709551615", year},
        {"-9223372036854775808", seconds(0)},
        {"\"99999999999999999999\"", year},
        {"\"-99999999999999999999\"", seconds(0)},
        {"-5", seconds(0)},
        {"3600", seconds(3600)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expiresIn);
        testing::LoopbackServer server(
            {testing::reply(200, R"({"access_token":"a2","token_type":"Bearer","expires_in":)" +
                                     c.expiresIn + "}")});
        TokenState state;
        state.accessToken = "a1";
        state.refreshToken = "r1";
        const auto authorization =
            Authorization::make(ClientSettings{server.root() + "/token", "i", "s", ""}, state);
        ASSERT_EQ(authorization->refreshSynchronously(), std::nullopt);
        ASSERT_TRUE(authorization->expiry());
        EXPECT_GE(*authorization->expiry(), fromNow(c.lifetime - seconds(2)));
        EXPECT_LE(*authorization->expiry(), fromNow(c.lifetime));
    }
}

}  // namespace
}  // namespace brisvane::oauth

namespace brisvane::oauth {
namespace {

// Shutdown with a refresh in flight: the client drops the request, and with
// it the refresh's hold on the authorization and on the callers waiting for
// it, whose completions never run; a later refresh is sent afresh.
TEST_F(AuthorizationTest, ARefreshDroppedAtShutdownLetsGoOfEverythingItHeld) {
    google_.injectFault("oauth2.token", fake::Fault::unanswered());
    auto authorization = withToken(fromNow(seconds(-1)));
    const std::weak_ptr<Authorization> watched = authorization;
    bool abandonedRan = false;
    // A waiter holding the authorization, as a service holds its authorizer.
    authorization->refresh([&abandonedRan, held = authorization](std::optional<PlatformError>) {
        abandonedRan = true;
    });
    auto& client = http::Client::forCurrentThread();
    // Held at the emulator, so the held answer is this grant's, not the next one's.
    runloop::waitUntil([&] { return google_.requestCount("oauth2.token") > 0; }, 200, 0.05);
    ASSERT_EQ(google_.requestCount("oauth2.token"), 1u);
    ASSERT_EQ(client.activeCount(), 1u);

    client.cancelAll();
    EXPECT_EQ(client.activeCount(), 0u);
    runloop::RunLoop::current().runFor(std::chrono::milliseconds(50));
    EXPECT_FALSE(abandonedRan);

    std::optional<std::optional<PlatformError>> again;
    authorization->refresh([&](std::optional<PlatformError> error) { again = error; });
    runloop::waitUntil([&] { return again.has_value(); }, 200, 0.05);
    ASSERT_TRUE(again) << "a later refresh is answered";
    EXPECT_EQ(*again, std::nullopt);
    EXPECT_FALSE(abandonedRan);

    authorization.reset();
    EXPECT_TRUE(watched.expired());
}

}  // namespace
}  // namespace brisvane::oauth

namespace brisvane::oauth {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// A refresh-token grant meets a fault once or more: after a 429, a 5xx or a
// transport failure it is sent again, as an API request is, and renews the
// token; a refusal is final; so are faults that outlast the retries.
TEST_F(AuthorizationTest, ARefreshIsSentAgainAfterATransientFailureOnly) {
    struct Case {
        const char* name;
        fake::Fault fault;
        int times;
        size_t grants;  // sent in all
        bool renewed;
    };
    const Case cases[] = {
        {"503", fake::Fault::httpStatus(503), 1, 2, true},
        {"500 twice", fake::Fault::httpStatus(500), 2, 3, true},
        {"429", fake::Fault::httpStatus(429), 1, 2, true},
        {"cut-off answer", fake::Fault::cutOff(), 1, 2, true},
        {"503 beyond the retries", fake::Fault::httpStatus(503), 9, 5, false},
        {"400", fake::Fault::httpStatus(400), 1, 1, false},
        {"401", fake::Fault::httpStatus(401), 1, 1, false},
        {"403", fake::Fault::httpStatus(403), 1, 1, false},
    };
    for (const bool synchronous : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (synchronous ? ", synchronous" : ", on the loop"));
            google_.clearRequests();
            google_.clearFaults();
            google_.injectFault("oauth2.token", c.fault, c.times);
            const auto authorization = withToken(fromNow(seconds(-1)));
            authorization->setRetryPolicy(kQuickRetries);
            const auto before = authorization->accessToken();

            std::optional<PlatformError> error;
            if (synchronous) {
                error = authorization->refreshSynchronously();
            } else {
                const auto token = bearer(*authorization);
                ASSERT_TRUE(token);
                if (auto* failure = std::get_if<PlatformError>(&*token)) error = *failure;
            }
            EXPECT_EQ(google_.requestCount("oauth2.token"), c.grants);
            EXPECT_EQ(!error, c.renewed) << (error ? error->description : "");
            EXPECT_EQ(authorization->accessToken() != before, c.renewed);
            if (error && c.fault.kind == fake::Fault::Kind::Status) {
                EXPECT_EQ(error->code, kTokenEndpointError);
                EXPECT_EQ(error->details, "HTTP status " + std::to_string(c.fault.status));
            }
        }
    }
}

// The wait a 429 or 503 asks for is kept, unless it ends past the caller's
// deadline: then the refresh answers its error at once, long before the
// deadline however slow this machine is.
TEST_F(AuthorizationTest, ARefreshWaitsAsAskedWithinTheCallersDeadline) {
    struct Case {
        const char* name;
        int status;
        const char* retryAfter;  // seconds
        milliseconds deadline;
        size_t grants;
    };
    const Case cases[] = {
        {"429, room for the wait", 429, "1", milliseconds(5000), 2},
        {"503, room for the wait", 503, "1", milliseconds(5000), 2},
        {"503, the wait would end past the deadline", 503, "30", milliseconds(5000), 1},
    };
    for (const bool synchronous : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (synchronous ? ", synchronous" : ", on the loop"));
            google_.clearRequests();
            google_.clearFaults();
            google_.injectFault("oauth2.token", fake::Fault::httpStatus(c.status).withHeader(
                                                    "Retry-After", c.retryAfter));
            const auto authorization = withToken(fromNow(seconds(-1)));
            const auto start = steady_clock::now();
            std::optional<PlatformError> error;
            if (synchronous) {
                error = authorization->refreshSynchronously(start + c.deadline);
            } else {
                std::optional<std::optional<PlatformError>> done;
                authorization->refresh([&](std::optional<PlatformError> e) { done = e; },
                                       start + c.deadline);
                runloop::waitUntil([&] { return done.has_value(); }, 200, 0.05);
                ASSERT_TRUE(done);
                error = *done;
            }
            const auto took = steady_clock::now() - start;
            EXPECT_EQ(google_.requestCount("oauth2.token"), c.grants);
            if (c.grants == 2) {
                EXPECT_EQ(error, std::nullopt);
                EXPECT_GE(took, milliseconds(1000)) << "Retry-After: 1 was not kept";
            } else {
                ASSERT_TRUE(error);
                EXPECT_EQ(error->details, "HTTP status 503");
                EXPECT_LT(took, c.deadline) << "waited although no retry could follow";
            }
        }
    }
}

// A request's authorizer is given the request's deadline: a refresh that
// could only be tried again after the request's wait fails the request with
// its error at once, instead of running the wait out.
TEST_F(AuthorizationTest, ARefreshForARequestEndsWithinTheRequestsWait) {
    google_.injectFault("oauth2.token",
                        fake::Fault::httpStatus(503).withHeader("Retry-After", "30"));
    rest::Service gmail(http::googleEndpointsFor(google_.root()).gmail);
    gmail.setAuthorizer(withToken(fromNow(seconds(-1))));
    rest::Query labels("GET", "gmail/v1/users/{userId}/labels");
    labels.setPathParameter("userId", "me");
    const auto start = steady_clock::now();
    const auto outcome = gmail.awaitJson(labels, 20);  // 10 s
    ASSERT_TRUE(outcome.isFailed());
    EXPECT_EQ(outcome.error()->code, kTokenEndpointError);
    // Half the wait: generous for a slow machine, short of a wait run out.
    EXPECT_LT(steady_clock::now() - start, milliseconds(5000));
    EXPECT_EQ(google_.requestCount("oauth2.token"), 1u);
    EXPECT_EQ(google_.requestCount("gmail.users.labels.list"), 0u);
}

// A code is good for one exchange: it is never sent again, whatever the
// failure, and goes out on a connection of its own, so no layer below can
// repeat it either. Refresh grants may share a kept-alive connection.
TEST_F(AuthorizationTest, TheCodeExchangeIsSentOnceOnAConnectionOfItsOwn) {
    google_.injectFault("oauth2.token", fake::Fault::httpStatus(503));
    std::optional<TokenResult> result;
    exchangeCode(client_, "4/code", "verifier", [&](TokenResult r) { result = std::move(r); });
    runloop::waitUntil([&] { return result.has_value(); }, 200, 0.05);
    ASSERT_TRUE(result);
    ASSERT_TRUE(std::holds_alternative<PlatformError>(*result));
    EXPECT_EQ(std::get<PlatformError>(*result).details, "HTTP status 503");
    EXPECT_EQ(google_.requestCount("oauth2.token"), 1u);

    const auto connectionsFor = [](auto send) {
        testing::LoopbackServer server({testing::reply(200, R"({"access_token":"a"})")});
        const ClientSettings client{server.root() + "/token", "id", "secret", ""};
        for (int i = 0; i < 2; ++i) {
            std::optional<TokenResult> answer;
            send(client, [&](TokenResult r) { answer = std::move(r); });
            runloop::waitUntil([&] { return answer.has_value(); }, 200, 0.05);
        }
        return server.connections().size();
    };
    EXPECT_EQ(connectionsFor([](const ClientSettings& client, TokenCompletion done) {
                  exchangeCode(client, "4/code", "verifier", std::move(done));
              }),
              2u);
    EXPECT_EQ(connectionsFor([](const ClientSettings& client, TokenCompletion done) {
                  refreshTokens(client, "r", std::move(done));
              }),
              1u);
}

}  // namespace
}  // namespace brisvane::oauth

namespace brisvane::oauth {
namespace {

using std::chrono::milliseconds;

// A request given up while it waits for its token is dropped with its wait:
// it fails as its refresh did not answer in time, and when that refresh
// answers later, on a later run of the loop, the request is still not sent.
TEST_F(AuthorizationTest, ARequestGivenUpWhileItWaitsForItsTokenIsNeverSent) {
    google_.injectFault("oauth2.token", fake::Fault::unanswered());
    const auto authorization = withToken(fromNow(seconds(-1)));
    rest::Service gmail(http::googleEndpointsFor(google_.root()).gmail);
    gmail.setAuthorizer(authorization);
    rest::Query send("POST", "gmail/v1/users/{userId}/messages/send");
    send.setPathParameter("userId", "me");
    send.setBody(rest::Json{{"raw", "VG86IGFAZXhhbXBsZS5jb20NCg0KSGku"}});

    const auto outcome = gmail.awaitJson(send, 4);
    EXPECT_TRUE(outcome.isAuthorizationRefused());
    const PlatformError error = outcome.error().value_or(PlatformError{"none", 0, std::nullopt});
    EXPECT_EQ(error.code, http::kTimedOut);
    EXPECT_EQ(error.description, http::kTimedOutDescription);

    google_.releaseHeld();
    runloop::waitUntil([&] { return !authorization->needsRefresh(); }, 200, 0.05);
    ASSERT_FALSE(authorization->needsRefresh()) << "the refresh answered in the end";
    runloop::RunLoop::current().runFor(milliseconds(100));
    EXPECT_EQ(google_.requestCount("gmail.users.messages.send"), 0u);
}

// A refresh runs on the loop of the thread that started it, and only that
// loop can finish it. A caller on another thread does not wait for it: it
// refreshes on its own loop, and its new token answers the first thread's
// callers too, once that thread runs its loop again.
TEST_F(AuthorizationTest, ACallerOnAnotherThreadRefreshesOnItsOwnLoop) {
    google_.injectFault("oauth2.token", fake::Fault::unanswered());
    // Within its last minute: due for a refresh, still taken by Google.
    const auto authorization = withToken(fromNow(seconds(30)));

    std::mutex mutex;
    std::condition_variable changed;
    bool runAgain = false;
    std::optional<rest::BearerToken> firstThreadsToken;
    std::thread first([&] {
        authorization->authorize([&](rest::BearerToken token) { firstThreadsToken = token; });
        runloop::waitUntil([&] { return google_.requestCount("oauth2.token") > 0; }, 200, 0.05);
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return runAgain; });
        lock.unlock();
        runloop::waitUntil([&] { return firstThreadsToken.has_value(); }, 200, 0.05);
    });
    while (google_.requestCount("oauth2.token") == 0) std::this_thread::sleep_for(milliseconds(2));

    // This thread's caller, while the first thread's refresh is held and its
    // loop is not running: a few slices, far less than a held refresh's wait.
    const auto token = bearer(*authorization);
    {
        std::lock_guard lock(mutex);
        runAgain = true;
    }
    changed.notify_all();
    first.join();
    google_.releaseHeld();

    ASSERT_TRUE(token) << "waited for the other thread's refresh";
    ASSERT_TRUE(std::holds_alternative<std::string>(*token))
        << std::get<PlatformError>(*token).description;
    EXPECT_EQ(std::get<std::string>(*token), authorization->accessToken());
    EXPECT_TRUE(google_.oauth().isAccessTokenValid(std::get<std::string>(*token)));
    ASSERT_TRUE(firstThreadsToken);
    ASSERT_TRUE(std::holds_alternative<std::string>(*firstThreadsToken));
    EXPECT_EQ(std::get<std::string>(*firstThreadsToken), std::get<std::string>(*token));
    EXPECT_EQ(google_.requestCount("oauth2.token"), 2u);
}

}  // namespace
}  // namespace brisvane::oauth
