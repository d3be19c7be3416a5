// Answers no service should give, and requests no server would take: JSON
// nested past the reader's bound, a completed answer that is an error object,
// a create answered without the resource's identifier, a list whose pages
// never end, a URL too long to send. Each ends the query with an error or a
// time-out, never a crash, a stall or an empty success.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>

#include "platform/http/transport_error.h"
#include "platform/rest/gmail.h"
#include "platform/rest/people.h"
#include "platform/rest/query_run.h"
#include "platform/rest/service_error.h"
#include "platform/rest/tasks.h"
#include "platform/runloop/wait.h"
#include "tests/rest/rest_fixture.h"
#include "tests/support/small_stack.h"

namespace brisvane {
namespace {

using rest::Json;
using testing::LoopbackServer;

// Arrays nested `levels` deep: "[[[...]]]".
std::string nested(size_t levels) {
    return std::string(levels, '[') + std::string(levels, ']');
}

struct NestingCase {
    std::string name;
    std::string text;
    bool within;
};

TEST(JsonNestingTest, CountsTheBracketsAParserSeesAndNoOthers) {
    const size_t bound = rest::kMaxJsonDepth;
    const std::vector<NestingCase> cases = {
        {"at the bound", nested(bound), true},
        {"one past it", nested(bound + 1), false},
        {"objects and arrays alike", R"({"a":)" + nested(bound - 1) + "}", true},
        {"objects past it", std::string(bound + 1, '{'), false},
        {"the deep member before another", R"({"items":)" + nested(10'000) + R"(,"x":1})", false},
        {"brackets inside a text", R"({"a":")" + std::string(10'000, '[') + R"("})", true},
        {"an escaped quote keeps the text open", R"({"a":"\")" + std::string(10'000, '{') + R"("})",
         true},
        {"an escaped backslash ends before the quote", R"({"a":"\\",)" + nested(bound + 1) + "}",
         false},
        {"closing brackets alone", std::string(10'000, ']'), true},
        {"an unterminated text", R"({"a":"[[[)", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rest::nestsWithin(c.text), c.within);
        // What the scan refuses is never built; what it lets through is read
        // as the JSON reader reads it.
        const Json read = rest::parseJson(c.text);
        if (!c.within) {
            EXPECT_TRUE(read.is_discarded());
        } else {
            EXPECT_EQ(read.is_discarded(), Json::parse(c.text, nullptr, false).is_discarded());
        }
    }
}

// The bound leaves room for what Google sends: a document at the bound is
// read, copied, compared, written and freed like any other.
TEST(JsonNestingTest, ADocumentAtTheBoundIsHandledWhole) {
    const std::string text = R"({"first":)" + nested(rest::kMaxJsonDepth - 1) + R"(,"x":1})";
    const Json read = rest::parseJson(text);
    ASSERT_FALSE(read.is_discarded());
    const Json copy = read;
    EXPECT_EQ(copy, read);
    EXPECT_EQ(rest::serializeJson(copy), text);
}

// An answer whose first member nests `levels` deep and is followed by another.
std::string deepAnswer(const std::string& key, size_t levels) {
    return "{\"" + key + "\":" + nested(levels) + R"(,"x":1})";
}

struct DeepQuery {
    std::string name;
    std::string itemsKey;
    std::function<rest::Query()> make;
    std::string fine;  // a value of itemsKey the query reads
};

std::vector<DeepQuery> deepQueries() {
    return {
        {"a list", "labels", [] { return rest::Query(rest::gmail::labelsList("me")); }, "[]"},
        {"an open", "payload", [] { return rest::Query(rest::gmail::messagesGet("me", "m1")); },
         "{}"},
        {"a create", "id",
         [] { return rest::Query(rest::tasks::tasksInsert("@default", rest::tasks::Task())); },
         R"("t1")"},
        {"a large text", "data",
         [] {
             rest::Query query("GET", "gmail/v1/users/me/messages/m1/attachments/a1");
             query.setLargeStringMember("data");
             return query;
         },
         R"("QUJD")"},
    };
}

// On a small stack, so a reader that recursed on the depth would crash here.
TEST(HostileAnswerTest, AnAnswerNestedPastTheBoundIsUnreadableOnASmallStack) {
    for (const auto& q : deepQueries()) {
        for (const size_t levels : {size_t{10'000}, size_t{200'000}}) {
            SCOPED_TRACE(q.name + ", " + std::to_string(levels) + " levels");
            LoopbackServer server({testing::reply(200, deepAnswer(q.itemsKey, levels))});
            std::optional<rest::Outcome<Json>> outcome;
            testing::runOnStackOf(testing::kSmallStack, [&] {
                testing::ServiceAt at(server);
                outcome = at.service->awaitJson(q.make());
                testing::drainRequests();
            });
            ASSERT_TRUE(outcome && outcome->isFailed());
            EXPECT_EQ(outcome->error()->code, rest::kCannotParseResponse);
            EXPECT_EQ(server.requestCount(), 1u) << "an unreadable answer is not asked for again";
        }
    }
}

// Every answer counts the levels of its deepest member the same way,
// whatever that member's innermost container holds, and also when a number
// beyond 64 bits sends the answer to the library's parser: the bound's levels
// are read, one more is unreadable (-1017).
TEST(HostileAnswerTest, AnAnswerIsReadToTheNestingBoundAndUnreadablePastIt) {
    const std::vector<std::pair<std::string, std::string>> innermosts = {
        {"a value", "[1]"}, {"an empty array", "[]"}, {"an empty object", "{}"}};
    for (const auto& q : deepQueries()) {
        for (const auto& [innermost, brackets] : innermosts) {
            for (const std::string wide : {"", R"(,"size":18446744073709551616)"}) {
                // The answer's object is the first level, the member's array the second.
                for (const size_t levels : {rest::kMaxJsonDepth, rest::kMaxJsonDepth + 1}) {
                    SCOPED_TRACE(q.name + ", " + innermost +
                                 (wide.empty() ? "" : ", a wide number") + ", " +
                                 std::to_string(levels) + " levels");
                    const std::string member = nested(levels - 2);
                    const std::string deep =
                        member.substr(0, levels - 2) + brackets + member.substr(levels - 2);
                    LoopbackServer server(
                        {testing::reply(200, "{\"" + q.itemsKey + "\":" + q.fine + R"(,"deep":)" +
                                                 deep + wide + "}")});
                    testing::ServiceAt at(server);
                    const auto outcome = at.service->awaitJson(q.make());
                    if (levels > rest::kMaxJsonDepth) {
                        ASSERT_TRUE(outcome.isFailed());
                        EXPECT_EQ(outcome.error()->code, rest::kCannotParseResponse);
                    } else {
                        ASSERT_TRUE(outcome.isAnswered());
                        ASSERT_TRUE(outcome.result());
                        EXPECT_EQ(outcome.result()->at("deep"), Json::parse(deep));
                    }
                    testing::drainRequests();
                }
            }
        }
    }
}

// An answer holding one wide object is read in time linear in its size, by
// simdjson and by the library's parser alike. The bound is the point and far
// from both sides: a linear reader takes well under a second, one placing
// each member by a scan of those before it minutes.
TEST(HostileAnswerTest, AnAnswerWithAWideObjectIsReadWithinTheWait) {
    constexpr size_t kMembers = 300'000;
    std::string object = "{";
    for (size_t i = 0; i < kMembers; ++i) object += R"("m)" + std::to_string(i) + R"(":1,)";
    object += R"("m7":2})";  // named again: the first place, the last value
    for (const auto& q : deepQueries()) {
        for (const std::string wide : {"", R"(,"size":18446744073709551616)"}) {
            SCOPED_TRACE(q.name + (wide.empty() ? "" : ", a wide number"));
            LoopbackServer server({testing::reply(
                200, "{\"" + q.itemsKey + "\":" + q.fine + R"(,"wide":)" + object + wide + "}")});
            testing::ServiceAt at(server);
            const auto start = std::chrono::steady_clock::now();
            const auto outcome = at.service->awaitJson(q.make());
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
            ASSERT_TRUE(outcome.isAnswered());
            ASSERT_TRUE(outcome.result());
            const auto& read = outcome.result()->at("wide").get_ref<const Json::object_t&>();
            ASSERT_EQ(read.size(), kMembers);
            EXPECT_EQ(read.begin()->first, "m0");
            EXPECT_EQ(read.begin()[7].first, "m7");
            EXPECT_EQ(read.begin()[7].second, 2);
            EXPECT_EQ(read.back().first, "m" + std::to_string(kMembers - 1));
            testing::drainRequests();
        }
    }
}

struct ErrorAnswerCase {
    std::string body;
    std::string message;
    int64_t code;
};

// A completed answer that is an error object is the service's error, on a
// list (first page or a later one), an open and a create alike.
TEST(HostileAnswerTest, ACompletedAnswerHoldingAnErrorIsThatError) {
    const std::vector<ErrorAnswerCase> cases = {
        {R"({"error":{"code":404,"message":"Requested entity was not found.","status":"NOT_FOUND"}})",
         "Requested entity was not found.", 404},
        // Not a refused token: nothing asks for a renewal.
        {R"({"error":{"code":401,"message":"Invalid Credentials"}})", "Invalid Credentials", 401},
        {R"({"error":"invalid_grant","error_description":"Bad Request"})", "Bad Request",
         rest::kErrorAnswer},
        {R"({"labels":[{"id":"A"}],"error":{}})", rest::kErrorAnswerDescription,
         rest::kErrorAnswer},
        {R"({"error":{"code":0,"message":"Nothing"}})", "Nothing", rest::kErrorAnswer},
        {R"({"error":null})", rest::kErrorAnswerDescription, rest::kErrorAnswer},
    };
    const std::vector<std::pair<std::string, std::vector<testing::Answer>>> shapes = {
        {"first page", {}},
        {"later page", {testing::reply(200, R"({"labels":[{"id":"A"}],"nextPageToken":"p2"})")}},
    };
    for (const auto& c : cases) {
        for (const auto& q : deepQueries()) {
            for (const auto& [shape, before] : shapes) {
                SCOPED_TRACE(c.body + " to " + q.name + ", " + shape);
                if (!before.empty() && q.itemsKey != "labels") continue;
                std::vector<testing::Answer> answers = before;
                answers.push_back(testing::reply(200, c.body));
                LoopbackServer server(answers);
                testing::ServiceAt at(server);
                const auto outcome = at.service->awaitJson(q.make());
                ASSERT_TRUE(outcome.isFailed());
                EXPECT_TRUE(outcome.isErrorAnswer());
                EXPECT_FALSE(outcome.isAuthorizationRefused());
                EXPECT_EQ(outcome.error()->description, c.message);
                EXPECT_EQ(outcome.error()->code, c.code);
                EXPECT_EQ(Json::parse(outcome.error()->details.value_or("")), Json::parse(c.body));
                // The synchronous requests' form keeps the answer and nothing of the code.
                const PlatformError synchronous = rest::errorAnswerFailure(*outcome.error());
                EXPECT_EQ(synchronous.code, -400);
                EXPECT_EQ(synchronous.description, rest::kErrorAnswerDescription);
                EXPECT_EQ(synchronous.details, outcome.error()->details);
                // Seen through a typed view it stays an error answer.
                EXPECT_TRUE(rest::Outcome<Json>(outcome).as<rest::JsonObject>().isErrorAnswer());
                testing::drainRequests();
            }
        }
    }
}

struct CreateAnswerCase {
    std::string body;
    bool readable;
};

// A create, insert or save answers the resource it made: without its
// identifier as a text, the answer is unreadable, though the service may
// have done the work.
TEST(HostileAnswerTest, ACreateAnsweredWithoutTheResourcesIdentifierIsUnreadable) {
    namespace people = rest::people;
    const std::vector<std::pair<std::string, std::function<rest::Query()>>> creates = {
        {"id",
         [] { return rest::Query(rest::tasks::tasksInsert("@default", rest::tasks::Task())); }},
        {"id",
         [] {
             return rest::Query(rest::tasks::tasksUpdate("@default", "t1", rest::tasks::Task()));
         }},
        {"id", [] { return rest::Query(rest::gmail::labelsCreate("me", rest::gmail::Label())); }},
        {"id",
         [] {
             return rest::Query(
                 rest::gmail::messagesModify("me", "m1", rest::gmail::ModifyMessageRequest()));
         }},
        {"resourceName", [] { return rest::Query(people::createContact(people::Person())); }},
        {"resourceName",
         [] { return rest::Query(people::updateContact("people/c1", people::Person(), "names")); }},
    };
    for (const auto& [key, make] : creates) {
        const std::vector<CreateAnswerCase> cases = {
            {"{}", false},
            {"", false},
            {"[]", false},
            {"{\"" + key + "\":\"\"}", false},
            {"{\"" + key + "\":7}", false},
            {R"({"etag":"e1","title":"Post"})", false},
            {"{\"" + key + "\":\"made-1\"}", true},
        };
        for (const auto& c : cases) {
            const auto query = make();
            SCOPED_TRACE(query.pathTemplate() + " answered " + c.body);
            LoopbackServer server({testing::reply(200, c.body)});
            testing::ServiceAt at(server);
            const auto outcome = at.service->awaitJson(query);
            if (c.readable) {
                EXPECT_TRUE(outcome.isAnswered());
            } else {
                ASSERT_TRUE(outcome.isFailed());
                EXPECT_EQ(outcome.error()->code, rest::kCannotParseResponse);
            }
            EXPECT_EQ(server.requestCount(), 1u);
            testing::drainRequests();
        }
    }
}

// Every page hands out a token never seen before. With a gate, the pages
// after the first `atOnce` wait for it to open (or for a long safety time-out).
LoopbackServer endlessPages(std::shared_future<void> gate = {}, int atOnce = 0) {
    auto served = std::make_shared<std::atomic<int>>(0);
    return LoopbackServer(
        [served, gate, atOnce](const httplib::Request&, httplib::Response& response) {
            const int page = ++*served;
            if (gate.valid() && page > atOnce) gate.wait_for(std::chrono::seconds(30));
            response.set_content(R"({"labels":[{"id":"L)" + std::to_string(page) +
                                     R"("}],"nextPageToken":"t)" + std::to_string(page) + "\"}",
                                 "application/json");
        });
}

TEST(HostileAnswerTest, EndlessPagesEndAsATimeOutAtThePageLimit) {
    LoopbackServer server = endlessPages();
    testing::ServiceAt at(server);
    at.service->setPageLimit(5);
    const auto outcome = at.service->await(rest::gmail::labelsList("me"));
    EXPECT_TRUE(outcome.isTimedOut());
    EXPECT_EQ(server.requestCount(), 5u);
    testing::drainRequests();
    EXPECT_EQ(server.requestCount(), 5u);
}

// With the real clock: once the caller's wait is over, no further page is
// asked for, though the answers keep coming. Two pages come at once and the
// third only after the wait has run out, however fast or slow this machine
// is.
TEST(HostileAnswerTest, EndlessPagesStopWhenTheWaitRunsOut) {
    std::promise<void> waitOver;
    LoopbackServer server = endlessPages(waitOver.get_future().share(), 2);
    auto service = std::make_shared<rest::Service>(server.root() + "/", "");
    service->setFetchesAllPages(true);
    EXPECT_EQ(service->pageLimit(), rest::kMaxPages);
    const auto outcome = service->await(rest::gmail::labelsList("me"), 20);
    waitOver.set_value();
    EXPECT_TRUE(outcome.isTimedOut());
    testing::drainRequests();
    EXPECT_EQ(server.requestCount(), 3u);
    // Later waits of the thread send nothing more for it.
    runloop::waitUntil([] { return false; }, 2);
    EXPECT_EQ(server.requestCount(), 3u);
}

// A URL the server would refuse is never sent, and not retried either.
TEST(HostileAnswerTest, AnOverlongUrlIsRefusedBeforeSending) {
    LoopbackServer server({testing::reply(200, R"({"id":"m1"})")});
    testing::ServiceAt at(server);
    const auto outcome = at.service->awaitJson(
        rest::gmail::messagesGet("me", std::string(1 << 20, 'x')), runloop::kRequestSlices);
    ASSERT_TRUE(outcome.isFailed());
    EXPECT_EQ(outcome.error()->code, http::kMalformedRequest);
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_TRUE(at.clock->waits.empty()) << "retried";
    testing::drainRequests();
}

}  // namespace
}  // namespace brisvane
