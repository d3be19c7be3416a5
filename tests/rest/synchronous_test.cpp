// The server edition's synchronous run: how its request is built, and how
// its one answer is classified into result, error, refresh needed or neither.
#include "platform/rest/synchronous.h"

#include <gtest/gtest.h>

#include "platform/http/transport_error.h"
#include "platform/rest/gmail.h"
#include "tests/rest/rest_fixture.h"

namespace brisvane {
namespace {

using rest::Json;
using rest::SyncOutcomeKind;
using testing::LoopbackServer;

// Here the 401 status and the body's error code agree. Only this pairing is classified as refresh
// needed.
const char* kStaleToken =
    R"({"error":{"code":401,"message":"Request had invalid authentication credentials.","status":"UNAUTHENTICATED"}})";

// The expected code and details are checked only when the kind is error.
struct SyncCase {
    std::string name;
    testing::Answer answer;
    SyncOutcomeKind kind;
    int64_t code;                        // for errors
    std::optional<std::string> details;  // for errors
};

// Serves the body labelled text/html, so it is not offered as JSON.
testing::Answer html(int status, std::string body) {
    testing::Answer answer = testing::reply(status, std::move(body));
    answer.contentType = "text/html";
    return answer;
}

TEST(SynchronousRunTest, ClassifiesEachKindOfAnswer) {
    // A 200 answer with an error member. The extra "other" member does not hide the error.
    const std::string errorInAnswer = R"({"error":{"code":401,"message":"stale"},"other":1})";
    // Traced: a 401 status with kStaleToken gives refreshNeeded and no error object. A 401 whose
    // body says 403 gives an error with code 403 and the body as details. A 200 answer whose body
    // says 401 gives an error with kErrorInAnswer, because only the status can ask for a refresh.
    const std::vector<SyncCase> cases = {
        {"an object", testing::reply(200, R"({"labels":[]})"), SyncOutcomeKind::result, 0,
         std::nullopt},
        {"an empty answer", testing::reply(200, ""), SyncOutcomeKind::neither, 0, std::nullopt},
        {"no content", testing::reply(204, ""), SyncOutcomeKind::neither, 0, std::nullopt},
        {"a completed answer that is not JSON", html(200, "<p>done</p>"), SyncOutcomeKind::neither,
         0, std::nullopt},
        {"a completed answer carrying an error, even a 401 one", testing::reply(200, errorInAnswer),
         SyncOutcomeKind::error, rest::kErrorInAnswer, errorInAnswer},
        {"401 whose error code is 401", testing::reply(401, kStaleToken),
         SyncOutcomeKind::refreshNeeded, 0, std::nullopt},
        {"401 that is not JSON", html(401, "Unauthorized"), SyncOutcomeKind::error, 401,
         "Unauthorized"},
        {"401 whose error code is another", testing::reply(401, R"({"error":{"code":403}})"),
         SyncOutcomeKind::error, 403, R"({"error":{"code":403}})"},
        {"403 with Google's error",
         testing::reply(403, R"({"error":{"code":403,"message":"Forbidden"}})"),
         SyncOutcomeKind::error, 403, R"({"error":{"code":403,"message":"Forbidden"}})"},
        {"502 from a proxy", html(502, "<h1>Bad Gateway</h1>"), SyncOutcomeKind::error, 502,
         "<h1>Bad Gateway</h1>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh server, so its request count covers this case alone.
        LoopbackServer server({c.answer});
        testing::ServiceAt at(server);
        // An empty override URL and the token "tok".
        const auto outcome =
            rest::runSynchronously(*at.service, rest::gmail::labelsList("me"), "", "tok");
        EXPECT_EQ(outcome.kind, c.kind);
        if (c.kind == SyncOutcomeKind::error) {
            ASSERT_TRUE(outcome.error);
            EXPECT_EQ(outcome.error->code, c.code);
            EXPECT_EQ(outcome.error->details, c.details);
            // Every error carries some description, even when the body gives none.
            EXPECT_FALSE(outcome.error->description.empty());
        } else {
            EXPECT_FALSE(outcome.error);
        }
        if (c.kind == SyncOutcomeKind::result) {
            EXPECT_EQ(outcome.result, Json::parse(R"({"labels":[]})"));
        }
        // Refresh-needed and error outcomes are still one exchange; the run itself never repeats
        // the request.
        EXPECT_EQ(server.requestCount(), 1u) << "one exchange, never retried";
    }
}

TEST(SynchronousRunTest, ATransportFailureIsAnError) {
    // Nothing listens on this port, so the connection fails before any HTTP answer exists.
    rest::Service service("http://127.0.0.1:" + std::to_string(testing::closedLoopbackPort()) + "/",
                          "");
    const auto outcome = rest::runSynchronously(service, rest::Query("GET", "x"), "", "tok");
    ASSERT_EQ(outcome.kind, SyncOutcomeKind::error);
    // The transport failure surfaces as http::kCannotConnectToHost rather than an HTTP status.
    EXPECT_EQ(outcome.error->code, http::kCannotConnectToHost);
}

TEST(SynchronousRunTest, AGetGoesToTheServicesUrlWhateverTheOverride) {
    LoopbackServer server(
        {testing::reply(200, R"({"messages":[{"id":"1"}],"nextPageToken":"t1"})")});
    testing::ServiceAt at(server);
    auto query = rest::gmail::messagesList("me");
    query.addParameter("labelIds", "INBOX");
    // The override points at /elsewhere, yet the GET is built from the service root plus the
    // query's path and parameters.
    const auto outcome =
        rest::runSynchronously(*at.service, query, server.root() + "/elsewhere", "tok-1");
    ASSERT_EQ(outcome.kind, SyncOutcomeKind::result);
    // The answer names a next page, but the run returns the first page without following it.
    EXPECT_EQ(outcome.result["nextPageToken"], "t1") << "the first page only";
    ASSERT_EQ(server.requestCount(), 1u);
    const auto seen = server.requests().at(0);
    // The target carries only the query's own parameter; the synchronous run adds no prettyPrint.
    EXPECT_EQ(seen.target, "/gmail/v1/users/me/messages?labelIds=INBOX");
    EXPECT_EQ(seen.header("Authorization"), "Bearer tok-1");
    EXPECT_TRUE(seen.body.empty());
}

TEST(SynchronousRunTest, AnotherMethodGoesToTheOverrideWithItsBodyAndTheTokenSetLast) {
    LoopbackServer server({testing::reply(200, R"({"id":"e1"})")});
    testing::ServiceAt at(server);
    rest::Query query("PATCH", "v1/{+resourceName}:updateContact");
    query.setPathParameter("resourceName", "people/c1");
    query.setBody(Json{{"resourceName", "people/c1"}, {"etag", "e"}});
    // The query adds its own Accept, a stale Basic Authorization and If-Match. The assertions
    // below show what the run keeps, extends or replaces.
    query.addHeader("Accept", "text/plain");
    query.addHeader("Authorization", "Basic c3RhbGU=");
    query.addHeader("If-Match", "e");
    // For a non-GET the override is used as the full target, including its own query string.
    const std::string url = server.root() + "/v1/people/c1:updateContact?updatePersonFields=names";
    const auto outcome = rest::runSynchronously(*at.service, query, url, "fresh");
    ASSERT_EQ(outcome.kind, SyncOutcomeKind::result);
    const auto seen = server.requests().at(0);
    EXPECT_EQ(seen.method, "PATCH");
    EXPECT_EQ(seen.target, "/v1/people/c1:updateContact?updatePersonFields=names");
    EXPECT_EQ(seen.body, R"({"resourceName":"people/c1","etag":"e"})");
    // The query's Accept value is kept and application/json is appended after it.
    EXPECT_EQ(seen.header("Accept"), "text/plain,application/json");
    // Content-Type is sent along with the JSON body.
    EXPECT_EQ(seen.header("Content-Type"), "application/json");
    EXPECT_EQ(seen.header("If-Match"), "e");
    // The query's Basic header is replaced by the bearer token, not sent alongside it.
    EXPECT_EQ(seen.headers.count("Authorization"), 1u);
    EXPECT_EQ(seen.header("Authorization"), "Bearer fresh");
}

TEST(SynchronousRunTest, AnotherMethodWithoutAUrlFailsUnsent) {
    LoopbackServer server({testing::reply(200, "{}")});
    testing::ServiceAt at(server);
    // A non-GET has no fallback to the service URL. Without an override it fails with
    // http::kUnsupportedUrl, and the zero request count shows nothing was sent.
    const auto outcome = rest::runSynchronously(*at.service, rest::Query("DELETE", "x"), "", "tok");
    ASSERT_EQ(outcome.kind, SyncOutcomeKind::error);
    EXPECT_EQ(outcome.error->code, http::kUnsupportedUrl);
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST(SynchronousRunTest, SequentialRunsShareOneConnection) {
    LoopbackServer server({testing::reply(200, "{}")});
    testing::ServiceAt at(server);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rest::runSynchronously(*at.service, rest::Query("GET", "x"), "", "t").kind,
                  SyncOutcomeKind::result);
    }
    // Three runs in a row travel over a single connection held by the service.
    EXPECT_EQ(server.connections().size(), 1u);
}

}  // namespace
}  // namespace brisvane
