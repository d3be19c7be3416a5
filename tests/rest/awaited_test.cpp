// The awaited query: started on the run loop and waited for in slices. Its
// three outcomes stay apart, a request the wait gave up on goes on and
// completes later, and a wait costs no more than the answer takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "platform/rest/gmail.h"
#include "platform/rest/service_error.h"
#include "platform/runloop/wait.h"
#include "tests/rest/rest_fixture.h"

namespace brisvane {
namespace {

using rest::Json;
using testing::LoopbackServer;

// An error body in the Google API shape. The outcome's description and code come from its fields,
// and its details keep the whole body.
const char* kNotFound =
    R"({"error":{"code":404,"message":"Requested entity was not found.","status":"NOT_FOUND"}})";

// Each case gets its own server and a number of wait slices; only the held reply, given 2 slices,
// is expected to run out.
TEST(AwaitedQueryTest, ResultErrorAndTimeOutAreToldApart) {
    struct Case {
        std::string name;
        testing::Answer answer;
        int slices;
    };
    const std::vector<Case> cases = {
        {"an object", testing::reply(200, R"({"id":"L1","name":"Work"})"), 60},
        {"an empty answer", testing::reply(204, ""), 60},
        {"an error", testing::reply(404, kNotFound), 60},
        {"no answer within the wait", testing::heldReply(200, "{}"), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server({c.answer});
        testing::ServiceAt at(server);
        // Runs the query on the run loop for at most the given slices and yields an outcome that
        // is answered, failed or timed out.
        const auto outcome = at.service->await(rest::gmail::labelsGet("me", "L1"), c.slices);
        if (c.name == "an object") {
            ASSERT_TRUE(outcome.isAnswered());
            EXPECT_EQ(outcome.result()->name(), "Work");
        } else if (c.name == "an empty answer") {
            // An answer without a result; read as the label the method answers, unreadable.
            const auto untyped = at.service->awaitJson(rest::gmail::labelsGet("me", "L1"));
            EXPECT_TRUE(untyped.isAnswered());
            EXPECT_FALSE(untyped.result());
            ASSERT_TRUE(outcome.isFailed());
            EXPECT_EQ(outcome.error()->code, rest::kCannotParseResponse);
        } else if (c.name == "an error") {
            ASSERT_TRUE(outcome.isFailed());
            EXPECT_EQ(outcome.error()->description, "Requested entity was not found.");
            EXPECT_EQ(outcome.error()->code, 404);
            EXPECT_EQ(outcome.error()->details, kNotFound);
        } else {
            // Running out of slices is its own state and not a failure; the request stays
            // outstanding.
            EXPECT_TRUE(outcome.isTimedOut());
            EXPECT_FALSE(outcome.isFailed());
            EXPECT_FALSE(outcome.result());
        }
        // Releases the held reply and lets outstanding requests finish before this case's server
        // is destroyed.
        server.release();
        testing::drainRequests();
    }
}

TEST(AwaitedQueryTest, ARequestTheWaitGaveUpOnCompletesDuringALaterWait) {
    // Answers with the last path segment as the id, and holds a request for /slow until release.
    LoopbackServer server([&](const httplib::Request& request, httplib::Response& response) {
        if (request.path.ends_with("/slow")) server.waitForRelease();
        response.set_content(
            R"({"id":")" + request.path.substr(request.path.rfind('/') + 1) + "\"}",
            "application/json");
    });
    testing::ServiceAt at(server);
    std::optional<rest::Outcome<rest::gmail::Label>> slow;
    at.service->start(
        rest::gmail::labelsGet("me", "slow"),
        [&](rest::Outcome<rest::gmail::Label> outcome) { slow = std::move(outcome); });
    // Two slices pass without the slow answer, so the wait gives up while the request is still in
    // flight.
    EXPECT_FALSE(runloop::waitUntil([&] { return slow.has_value(); }, 2)) << "the wait gives up";

    server.release();
    // The slow request is released before this wait, so it can finish beside the fast one; the
    // 60-slice wait below also allows for it finishing just after.
    const auto later = at.service->await(rest::gmail::labelsGet("me", "fast"));
    ASSERT_TRUE(later.result());
    EXPECT_EQ(later.result()->identifier(), "fast");
    EXPECT_TRUE(runloop::waitUntil([&] { return slow.has_value(); }, 60));
    ASSERT_TRUE(slow->result());
    EXPECT_EQ(slow->result()->identifier(), "slow");
}

TEST(AwaitedQueryTest, ARequestNobodyWaitsForIsSentDuringTheNextWait) {
    // Answers a DELETE with 204 and anything else with an empty object.
    LoopbackServer server([](const httplib::Request& request, httplib::Response& response) {
        if (request.method == "DELETE") {
            response.status = 204;
        } else {
            response.set_content("{}", "application/json");
        }
    });
    testing::ServiceAt at(server);
    bool deleted = false;
    at.service->startJson(rest::Query("DELETE", "calendar/v3/calendars/c/events/e"),
                          [&](rest::Outcome<Json> outcome) { deleted = outcome.isAnswered(); });
    // Starting only queues the request; it goes out once the run loop runs, here inside the next
    // awaited query.
    EXPECT_EQ(server.requestCount(), 0u) << "nothing happens between runs of the loop";
    EXPECT_TRUE(at.service->awaitJson(rest::Query("GET", "x")).isAnswered());
    // The delete went out during that wait, beside the awaited request.
    EXPECT_TRUE(runloop::waitUntil([&] { return deleted; }, 60));
    std::vector<std::string> methods;
    for (const auto& seen : server.requests()) methods.push_back(seen.method);
    // Sorted because the two requests may reach the server in either order.
    std::sort(methods.begin(), methods.end());
    EXPECT_EQ(methods, (std::vector<std::string>{"DELETE", "GET"}));
}

TEST(AwaitedQueryTest, AWaitCostsWhatTheAnswerTakesNotWholeSlices) {
    LoopbackServer server({testing::reply(200, "{}")});
    testing::ServiceAt at(server);
    const int queries = 20;
    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < queries; ++i)
        ASSERT_TRUE(at.service->awaitJson(rest::Query("GET", "x")).isAnswered());
    // Twenty waits must together take less than twenty slices; waits that always slept whole
    // slices would take at least that long.
    EXPECT_LT(std::chrono::steady_clock::now() - started, queries * runloop::waitSlice());
    // The loopback server must see a single connection, reused by every query.
    EXPECT_EQ(server.connections().size(), 1u) << "one connection kept alive for all of them";
}

TEST(AwaitedQueryTest, SendsJsonWithTheQuerysFieldsAndTheAuthorizersToken) {
    // The accented name checks that non-ASCII text survives both the request body and the reply.
    LoopbackServer server({testing::reply(200, R"({"id":"Label_9","name":"Créé"})")});
    testing::ServiceAt at(server);
    at.service->setAuthorizer(std::make_shared<testing::StubAuthorizer>(
        std::vector<rest::BearerToken>{std::string("token-123")}));
    rest::gmail::Label label;
    label.setName("Créé");
    auto query = rest::gmail::labelsCreate("me", label);
    query.addHeader("X-Goog-Request-Reason", "test");
    // The request is checked as sent: method, path under the service, a body holding only the
    // label's set fields, the query's own header, and the token as Bearer authorization.
    const auto outcome = at.service->await(query);
    ASSERT_TRUE(outcome.result());
    EXPECT_EQ(outcome.result()->identifier(), "Label_9");
    const auto seen = server.requests().at(0);
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.path, "/gmail/v1/users/me/labels");
    EXPECT_EQ(seen.body, R"({"name":"Créé"})");
    EXPECT_EQ(seen.header("Content-Type"), "application/json");
    EXPECT_EQ(seen.header("Accept"), "application/json");
    EXPECT_EQ(seen.header("X-Goog-Request-Reason"), "test");
    EXPECT_EQ(seen.header("Authorization"), "Bearer token-123");
}

TEST(AwaitedQueryTest, TheAuthorizerDecidesTheAuthorizationOrTheFailure) {
    struct Case {
        std::string name;
        std::shared_ptr<testing::StubAuthorizer> authorizer;
        std::string header;  // sent, when the request goes out
        std::optional<int64_t> failure;
    };
    // With no authorizer, no Authorization header is expected. A stored token and one obtained
    // through a refresh both go out as Bearer. A refresh that fails ends the query with the
    // authorizer's error before any request is sent.
    const std::vector<Case> cases = {
        {"no authorizer", nullptr, "", std::nullopt},
        {"a token at hand",
         std::make_shared<testing::StubAuthorizer>(
             std::vector<rest::BearerToken>{std::string("t1")}),
         "Bearer t1", std::nullopt},
        {"a token after a refresh",
         std::make_shared<testing::StubAuthorizer>(
             std::vector<rest::BearerToken>{std::string("t2")}, true),
         "Bearer t2", std::nullopt},
        {"a refresh that fails",
         std::make_shared<testing::StubAuthorizer>(
             std::vector<rest::BearerToken>{PlatformError{"invalid_grant", -10, std::nullopt}},
             true),
         "", -10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server({testing::reply(200, "{}")});
        testing::ServiceAt at(server);
        at.service->setAuthorizer(c.authorizer);
        const auto outcome = at.service->awaitJson(rest::Query("GET", "x"));
        if (c.failure) {
            ASSERT_TRUE(outcome.isFailed());
            EXPECT_EQ(outcome.error()->code, *c.failure);
            EXPECT_EQ(outcome.error()->description, "invalid_grant");
            EXPECT_EQ(server.requestCount(), 0u);
        } else {
            EXPECT_TRUE(outcome.isAnswered());
            EXPECT_EQ(server.requests().at(0).header("Authorization"), c.header);
        }
    }
}

// The callback must still run after the service object that started the query is destroyed.
TEST(AwaitedQueryTest, AQueryOutlivesTheServiceThatStartedIt) {
    LoopbackServer server({testing::reply(200, R"({"id":"x"})")});
    auto at = std::make_unique<testing::ServiceAt>(server);
    bool answered = false;
    at->service->startJson(rest::Query("GET", "x"),
                           [&](rest::Outcome<Json> outcome) { answered = outcome.isAnswered(); });
    at.reset();  // signing out drops the service objects
    EXPECT_TRUE(runloop::waitUntil([&] { return answered; }, 60));
}

TEST(AwaitedQueryTest, TheServicesOfTheSystemFollowTheEndpointTable) {
    LoopbackServer server({testing::reply(200, R"({"labels":[{"id":"INBOX"}]})")});
    // The root override is set only while the Gmail and Calendar services are made; the other
    // three are built without it, so only their settings are checked.
    setenv("BRISVANE_GOOGLE_API_ROOT", server.root().c_str(), 1);
    const auto gmail = rest::makeGmailService();
    const auto calendar = rest::makeCalendarService();
    unsetenv("BRISVANE_GOOGLE_API_ROOT");
    for (const auto& service : {gmail, calendar, rest::makePeopleService(),
                                rest::makeTasksService(), rest::makeDriveService()}) {
        // Each service fetches all pages, retries by itself and starts with no authorizer.
        EXPECT_TRUE(service->fetchesAllPages());
        EXPECT_TRUE(service->retriesAutomatically());
        EXPECT_FALSE(service->authorizer());
    }
    // The calendar service path is appended to the overridden root.
    EXPECT_EQ(calendar->rootUrl() + calendar->servicePath(), server.root() + "/calendar/v3/");
    const auto outcome = gmail->await(rest::gmail::labelsList("me"));
    ASSERT_TRUE(outcome.result());
    EXPECT_EQ(outcome.result()->labels().at(0).identifier(), "INBOX");
    // The Gmail query path lies under gmail/v1 beneath that root.
    EXPECT_EQ(server.requests().at(0).path, "/gmail/v1/users/me/labels");
}

}  // namespace
}  // namespace brisvane
