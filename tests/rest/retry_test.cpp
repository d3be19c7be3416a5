// Automatic retry: which answers are retried, how long each wait is
// (backoff with jitter, Retry-After honoured), and its two bounds: the number
// of attempts and the caller's wait. A POST is sent again only after 429.
#include "platform/rest/retry.h"

#include <gtest/gtest.h>

#include <ctime>

#include "platform/http/transport_error.h"
#include "tests/rest/rest_fixture.h"

namespace brisvane {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;
using testing::LoopbackServer;

// 429 is retried whether or not the request is repeatable; 500, 502, 503 and 504 only when it is;
// 501 and the 4xx codes never.
TEST(RetryDecisionTest, RetriesThrottlingAlwaysAndServerErrorsOnlyWhenRepeatable) {
    struct Case {
        long status;
        bool repeatable;
        bool retried;
    };
    const std::vector<Case> cases = {
        {429, true, true},  {429, false, true}, {500, true, true},  {500, false, false},
        {502, true, true},  {503, true, true},  {504, true, true},  {503, false, false},
        {501, true, false}, {404, true, false}, {401, true, false}, {400, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rest::isRetryableStatus(c.status, c.repeatable), c.retried)
            << c.status << " " << c.repeatable;
    }
}

// Only a failure after which the request may have reached the service can
// have left its work done: a refused connection or a failed look-up sent
// nothing, and a 429 says nothing was processed.
TEST(RetryDecisionTest, ALostAnswerMayHaveLeftTheWorkDone) {
    const std::pair<int64_t, bool> failures[] = {
        {http::kTimedOut, true},        {http::kConnectionLost, true},
        {http::kUnknownFailure, true},  {http::kCannotConnectToHost, false},
        {http::kCannotFindHost, false}, {http::kBadServerResponse, false},
    };
    for (const auto& [code, done] : failures) {
        EXPECT_EQ(rest::mayHaveTakenEffect(PlatformError{"failed", code, ""}), done) << code;
    }
    // The status overload: a 500 or 503 may follow work done, while a 429 says nothing was
    // processed.
    for (const auto& [status, done] : {std::pair{500L, true}, {503L, true}, {429L, false}}) {
        EXPECT_EQ(rest::mayHaveTakenEffect(status), done) << status;
    }
}

// A GET is repeatable by default and a POST is not; setRepeatable overrides the default either
// way.
TEST(RetryDecisionTest, ARequestStatesWhetherItMayBeRepeated) {
    EXPECT_TRUE(rest::Query("GET", "x").repeatable());
    EXPECT_FALSE(rest::Query("POST", "x").repeatable()) << "a send or an insert";
    rest::Query modify("POST", "x");
    modify.setRepeatable(true);
    EXPECT_TRUE(modify.repeatable()) << "a label change does no harm twice";
    EXPECT_TRUE(rest::isRetryableFailure(PlatformError{"timed out", http::kTimedOut, ""}, true));
}

// The fixed now makes a date an exact distance away: 08:49:40 is three seconds after 08:49:37, so
// 3000 ms, and a date already past gives 0.
TEST(RetryDecisionTest, ReadsRetryAfterAsSecondsOrAnHttpDate) {
    const auto now =
        std::chrono::system_clock::from_time_t(784111777);  // Sun, 06 Nov 1994 08:49:37 GMT
    EXPECT_EQ(rest::retryAfterDelay("5", now), milliseconds(5000));
    EXPECT_EQ(rest::retryAfterDelay(" 0 ", now), milliseconds(0));
    EXPECT_EQ(rest::retryAfterDelay("Sun, 06 Nov 1994 08:49:40 GMT", now), milliseconds(3000));
    EXPECT_EQ(rest::retryAfterDelay("Sun, 06 Nov 1994 08:00:00 GMT", now), milliseconds(0))
        << "past";
    // A number too large for the delay is capped at 2^40 seconds, and text that is neither a
    // number nor a date gives no delay at all.
    EXPECT_EQ(rest::retryAfterDelay("99999999999999999999999", now),
              std::chrono::seconds(int64_t(1) << 40));
    EXPECT_EQ(rest::retryAfterDelay("later", now), std::nullopt);
    EXPECT_EQ(rest::retryAfterDelay("", now), std::nullopt);
}

TEST(RetryDecisionTest, BackoffDoublesUpToItsCapWithJitterInTheUpperHalf) {
    const rest::RetryPolicy policy{8, 1000ms, 8000ms};
    const std::vector<int64_t> whole = {1000, 2000, 4000, 8000, 8000, 8000};
    for (std::size_t i = 0; i < whole.size(); ++i) {
        EXPECT_EQ(rest::backoffDelay(policy, int(i), 0.0).count(), whole[i] / 2) << i;
        EXPECT_EQ(rest::backoffDelay(policy, int(i), 0.5).count(), whole[i] * 3 / 4) << i;
        EXPECT_LE(rest::backoffDelay(policy, int(i), 0.999999).count(), whole[i]) << i;
    }
}

// Formats a time in UTC in the date form Retry-After carries, so a case can give a date relative
// to the fake clock's wall start.
std::string httpDate(std::chrono::system_clock::time_point at) {
    const std::time_t t = std::chrono::system_clock::to_time_t(at);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[64];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &tm);
    return text;
}

const char* kBusy = R"({"error":{"code":503,"message":"The service is currently unavailable."}})";

// answers are served in turn; requests is the expected request count, failureCode the expected
// error code (0 when answered), and waits what the fake clock must record.
struct RetryCase {
    std::string name;
    std::string method;
    std::vector<testing::Answer> answers;
    std::optional<rest::RetryPolicy> policy;
    std::size_t requests;
    int64_t failureCode;  // 0: answered
    std::vector<milliseconds> waits;
};

std::vector<RetryCase> retryCases() {
    // A fresh FakeClock starts its wall time at the same fixed whole second as the one ServiceAt
    // creates, so wallStart + 1s is exactly one second after the service's now.
    const auto wallStart = testing::FakeClock().wallNow();
    const rest::RetryPolicy quick{4, 10ms, 1000ms};
    // With the random source at 0 each backoff wait is half its whole delay: 500 ms first under
    // the service's own policy, and 5, 10, 20, 40 ms under quick, whose four retries make five
    // requests. A DELETE answered 404 or 410 after a retried 5xx counts as done, but not at once,
    // after a 429 or for a GET.
    return {
        {"Retry-After in seconds",
         "GET",
         {testing::reply(503, kBusy, {{"Retry-After", "2"}}), testing::reply(200, "{}")},
         std::nullopt,
         2,
         0,
         {2000ms}},
        {"Retry-After as a date",
         "GET",
         {testing::reply(503, kBusy, {{"Retry-After", httpDate(wallStart + 1s)}}),
          testing::reply(200, "{}")},
         std::nullopt,
         2,
         0,
         {1000ms}},
        {"a POST after 500 is not sent again",
         "POST",
         {testing::reply(500, "{}"), testing::reply(200, "{}")},
         std::nullopt,
         1,
         500,
         {}},
        {"a POST after 429 is",
         "POST",
         {testing::reply(429, "{}", {{"Retry-After", "1"}}), testing::reply(200, "{}")},
         std::nullopt,
         2,
         0,
         {1000ms}},
        {"a client error is final", "GET", {testing::reply(404, "{}")}, std::nullopt, 1, 404, {}},
        {"a Retry-After past the wait ends with the error at once",
         "GET",
         {testing::reply(503, kBusy, {{"Retry-After", "120"}}), testing::reply(200, "{}")},
         std::nullopt,
         1,
         503,
         {}},
        // The wait is 60 slices of 50 ms: 500 + 1000 fit in 3 s, a further 2000 does not.
        {"backoff stops at the end of the wait",
         "GET",
         {testing::reply(500, "{}")},
         std::nullopt,
         3,
         500,
         {500ms, 1000ms}},
        // A delete sent again after an answer that was lost may find its item
        // gone by the first attempt: done, as asked.
        {"a DELETE re-sent after a 503 and answered 404 is done",
         "DELETE",
         {testing::reply(503, kBusy), testing::reply(404, "{}")},
         std::nullopt,
         2,
         0,
         {500ms}},
        {"a DELETE re-sent after a 502 and answered 410 is done",
         "DELETE",
         {testing::reply(502, "{}"), testing::reply(410, "{}")},
         std::nullopt,
         2,
         0,
         {500ms}},
        {"a DELETE answered 404 at once is not",
         "DELETE",
         {testing::reply(404, "{}")},
         std::nullopt,
         1,
         404,
         {}},
        {"a DELETE re-sent after a 429 (not processed) and answered 404 is not",
         "DELETE",
         {testing::reply(429, "{}", {{"Retry-After", "1"}}), testing::reply(404, "{}")},
         std::nullopt,
         2,
         404,
         {1000ms}},
        {"a GET re-sent after a 503 and answered 404 is not",
         "GET",
         {testing::reply(503, kBusy), testing::reply(404, "{}")},
         std::nullopt,
         2,
         404,
         {500ms}},
        {"the number of retries is bounded",
         "GET",
         {testing::reply(502, "{}")},
         quick,
         5,
         502,
         {5ms, 10ms, 20ms, 40ms}},
    };
}

TEST(RetryTest, RetriesWhatItShouldWaitingAsAskedWithinItsBounds) {
    for (const auto& c : retryCases()) {
        SCOPED_TRACE(c.name);
        LoopbackServer server(c.answers);
        testing::ServiceAt at(server);
        if (c.policy) at.service->setRetryPolicy(*c.policy);
        // Every case uses the same path and only the method varies, so repeatability comes from
        // the method and setRepeatable, not from the path.
        rest::Query query(c.method, "gmail/v1/users/me/messages/send");
        // The POST carries a body so the loop below can check each send repeats it unchanged.
        if (c.method == "POST") query.setBody(rest::Json{{"raw", "UmF3"}});
        if (c.method == "DELETE") query.setRepeatable(true);  // as every delete's builder marks it
        const auto outcome = at.service->awaitJson(query);
        // No case may end as a timeout: even when backoff runs out of room, the outcome is the
        // last error.
        EXPECT_FALSE(outcome.isTimedOut());
        if (c.failureCode == 0) {
            EXPECT_TRUE(outcome.isAnswered());
        } else {
            ASSERT_TRUE(outcome.isFailed());
            EXPECT_EQ(outcome.error()->code, c.failureCode);
        }
        EXPECT_EQ(server.requestCount(), c.requests);
        // Matching the recorded waits exactly checks both how many retries were made and how long
        // each one waited.
        EXPECT_EQ(at.clock->waits, c.waits);
        for (const auto& seen : server.requests()) {
            EXPECT_EQ(seen.method, c.method);
            if (c.method == "POST") {
                EXPECT_EQ(seen.body, R"({"raw":"UmF3"})") << "the same request again";
            }
        }
    }
}

// A request other than a read is repeated after a server error only when
// its builder marked it repeatable, as a label change is.
TEST(RetryTest, RepeatsAMarkedPostAfterAServerErrorAndAnUnmarkedOneNot) {
    for (const bool repeatable : {true, false}) {
        SCOPED_TRACE(repeatable ? "marked" : "unmarked");
        LoopbackServer server({testing::reply(503, "{}"), testing::reply(200, "{}")});
        testing::ServiceAt at(server);
        rest::Query query("POST", "gmail/v1/users/me/messages/m1/modify");
        query.setBody(rest::Json{{"addLabelIds", {"STARRED"}}});
        query.setRepeatable(repeatable);
        const auto outcome = at.service->awaitJson(query);
        // The marked POST is sent again after the 503 and gets the 200; the unmarked one stops at
        // the 503 after one request.
        EXPECT_EQ(outcome.isAnswered(), repeatable);
        EXPECT_EQ(server.requestCount(), repeatable ? 2u : 1u);
    }
}

TEST(RetryTest, EachAttemptAsksTheAuthorizerAgain) {
    LoopbackServer server(
        {testing::reply(429, "{}", {{"Retry-After", "0"}}), testing::reply(200, "{}")});
    testing::ServiceAt at(server);
    auto authorizer = std::make_shared<testing::StubAuthorizer>(
        std::vector<rest::BearerToken>{std::string("first-token"), std::string("fresh-token")});
    at.service->setAuthorizer(authorizer);
    EXPECT_TRUE(at.service->awaitJson(rest::Query("GET", "gmail/v1/users/me/labels")).isAnswered());
    ASSERT_EQ(server.requestCount(), 2u);
    EXPECT_EQ(server.requests()[0].header("Authorization"), "Bearer first-token");
    EXPECT_EQ(server.requests()[1].header("Authorization"), "Bearer fresh-token");
}

TEST(RetryTest, TransportFailuresAreRetriedExceptForPost) {
    // Nothing answers on this port, so every attempt fails to connect without any response.
    const std::string root =
        "http://127.0.0.1:" + std::to_string(testing::closedLoopbackPort()) + "/";
    for (const std::string method : {"GET", "POST"}) {
        SCOPED_TRACE(method);
        auto service = std::make_shared<rest::Service>(root, "");
        auto clock = std::make_shared<testing::FakeClock>();
        service->setRetriesAutomatically(true);
        service->setClock(clock);
        service->setRandomSource([] { return 0.0; });
        service->setRetryPolicy({3, 10ms, 1000ms});
        const auto outcome = service->awaitJson(rest::Query(method, "x"));
        ASSERT_TRUE(outcome.isFailed());
        EXPECT_EQ(outcome.error()->code, http::kCannotConnectToHost);
        // The GET waits before each of its three retries under this policy; the POST is never sent
        // again, so it records no wait.
        EXPECT_EQ(clock->waits.size(), method == "GET" ? 3u : 0u);
    }
}

TEST(RetryTest, WithRetryOffTheFirstFailureIsTheOutcome) {
    LoopbackServer server({testing::reply(503, kBusy), testing::reply(200, "{}")});
    testing::ServiceAt at(server);
    // With retry off the 503 is the outcome even though the next answer would be 200, and only one
    // request is made.
    at.service->setRetriesAutomatically(false);
    const auto outcome = at.service->awaitJson(rest::Query("GET", "x"));
    ASSERT_TRUE(outcome.isFailed());
    EXPECT_EQ(outcome.error()->code, 503);
    EXPECT_EQ(server.requestCount(), 1u);
}

}  // namespace
}  // namespace brisvane
