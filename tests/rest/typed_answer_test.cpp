// Reading an answer as the typed view of its method: an answer that is not
// the resource (nothing where the method answers one, a member the view reads
// holding another JSON type) is an unreadable answer, not a resource without
// those members; members no view reads, and missing ones, are fine.
#include <gtest/gtest.h>

#include <functional>

#include "platform/rest/calendar.h"
#include "platform/rest/gmail.h"
#include "platform/rest/people.h"
#include "platform/rest/service_error.h"
#include "platform/rest/tasks.h"
#include "tests/rest/rest_fixture.h"

namespace brisvane {
namespace {

using rest::Json;
using rest::Outcome;

constexpr const char* kUnreadable = "The service's answer could not be read as JSON.";

template <class View>
std::optional<PlatformError> readAs(const char* answer) {
    return Outcome<Json>::answered(Json::parse(answer)).as<View>().error();
}

TEST(TypedAnswerTest, AMemberOfTheWrongTypeMakesTheAnswerUnreadable) {
    namespace gmail = rest::gmail;
    struct Case {
        const char* answer;
        std::function<std::optional<PlatformError>(const char*)> read;
        bool readable;
    };
    const Case cases[] = {
        // What a view reads, of its type; members no view reads, of any type.
        {R"({"id":"L1","name":"Work","color":{"textColor":"#000"},"future":[1,{"x":null}]})",
         readAs<gmail::Label>, true},
        {R"({"id":"L1","messagesTotal":"12","threadsTotal":12,"name":null})", readAs<gmail::Label>,
         true},
        {"{}", readAs<gmail::Label>, true},
        {R"({"id":5})", readAs<gmail::Label>, false},
        {R"({"messagesTotal":"many"})", readAs<gmail::Label>, false},
        {R"({"messagesTotal":1.5})", readAs<gmail::Label>, false},
        {R"({"messagesTotal":18446744073709551615})", readAs<gmail::Label>, false},
        {"[]", readAs<gmail::Label>, false},
        {R"("text")", readAs<gmail::Label>, false},
        // Inside lists and nested objects, down to a part's body.
        {R"({"labels":[]})", readAs<gmail::ListLabelsResponse>, true},
        {R"({"labels":7})", readAs<gmail::ListLabelsResponse>, false},
        {R"({"labels":["INBOX"]})", readAs<gmail::ListLabelsResponse>, false},
        {R"({"labels":[{"id":"A"},{"id":1}]})", readAs<gmail::ListLabelsResponse>, false},
        {R"({"labelIds":["A",1]})", readAs<gmail::Message>, false},
        {R"({"payload":"text"})", readAs<gmail::Message>, false},
        {R"({"payload":{"parts":[{"parts":[{"body":{"size":"12"}}]}]}})", readAs<gmail::Message>,
         true},
        {R"({"payload":{"parts":[{"parts":[{"body":{"size":"big"}}]}]}})", readAs<gmail::Message>,
         false},
        {R"({"payload":{"headers":[{"name":"Subject","value":["x"]}]}})", readAs<gmail::Message>,
         false},
        {R"({"messages":{"id":"1"}})", readAs<gmail::ListMessagesResponse>, false},
        {R"({"data":11})", readAs<gmail::MessagePartBody>, false},
        // Every service's views.
        {R"({"items":"x"})", readAs<rest::calendar::Events>, false},
        {R"({"items":[{"start":{"dateTime":7}}]})", readAs<rest::calendar::Events>, false},
        {R"({"items":[{"primary":"yes"}]})", readAs<rest::calendar::CalendarList>, false},
        {R"({"summary":"Review","extendedProperties":{"private":{"n":"1"}}})",
         readAs<rest::calendar::Event>, true},
        {R"({"names":[{"givenName":3}]})", readAs<rest::people::Person>, false},
        {R"({"memberships":[{"contactGroupMembership":{"contactGroupId":"g1"}}]})",
         readAs<rest::people::Person>, true},
        {R"({"responses":[{"person":{"resourceName":9}}]})",
         readAs<rest::people::GetPeopleResponse>, false},
        {R"({"contactGroups":[{"memberCount":"two"}]})",
         readAs<rest::people::ListContactGroupsResponse>, false},
        {R"({"deleted":"yes"})", readAs<rest::tasks::Task>, false},
        {R"({"items":[{"title":"Post","links":[{"link":"https://x"}]}]})",
         readAs<rest::tasks::Tasks>, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        const auto error = c.read(c.answer);
        if (c.readable) {
            EXPECT_EQ(error, std::nullopt);
            continue;
        }
        ASSERT_TRUE(error);
        EXPECT_EQ(error->description, kUnreadable);
        EXPECT_EQ(error->code, rest::kCannotParseResponse);
        EXPECT_EQ(error->details, std::nullopt);
    }
}

// A part tree far deeper than any call stack could walk by recursion.
TEST(TypedAnswerTest, ADeepPartTreeIsCheckedWithoutRecursion) {
    for (const bool wrongAtTheBottom : {false, true}) {
        Json part = {{"body", {{"size", wrongAtTheBottom ? Json("big") : Json(1)}}}};
        for (int depth = 0; depth < 100000; ++depth) {
            Json parent = {{"mimeType", "multipart/mixed"}, {"parts", Json::array()}};
            parent["parts"].push_back(std::move(part));
            part = std::move(parent);
        }
        const auto outcome =
            Outcome<Json>::answered(Json{{"payload", std::move(part)}}).as<rest::gmail::Message>();
        EXPECT_EQ(outcome.isFailed(), wrongAtTheBottom);
    }
}

// Through the service: only a method that answers nothing may answer nothing.
TEST(TypedAnswerTest, AnEmptyAnswerIsUnreadableUnlessTheMethodAnswersNothing) {
    for (const int status : {200, 204}) {
        SCOPED_TRACE(status);
        testing::LoopbackServer server({testing::reply(status, "")});
        testing::ServiceAt at(server);
        const rest::Service& service = *at.service;

        const auto label = service.await(rest::gmail::labelsGet("me", "L1"));
        ASSERT_TRUE(label.isFailed());
        EXPECT_EQ(label.error()->description, kUnreadable);
        EXPECT_EQ(label.error()->code, rest::kCannotParseResponse);
        EXPECT_EQ(label.error()->details, std::nullopt);
        EXPECT_TRUE(service.await(rest::gmail::labelsList("me")).isFailed());
        EXPECT_TRUE(service.await(rest::tasks::tasksInsert("L", rest::tasks::Task())).isFailed());
        EXPECT_TRUE(service.await(rest::people::contactGroupsMembersModify("contactGroups/g", {}))
                        .isFailed());

        for (const auto& deletion : {service.await(rest::calendar::eventsDelete("c", "e")),
                                     service.await(rest::tasks::tasksDelete("L", "t")),
                                     service.await(rest::people::deleteContact("people/c1"))}) {
            EXPECT_TRUE(deletion.isAnswered());
            EXPECT_FALSE(deletion.result());
        }
        testing::drainRequests();
    }
}

// Joining the pages of a list must not turn items of the wrong type into an
// empty list, on the first page or a later one.
TEST(TypedAnswerTest, AListPageWhoseItemsAreNoArrayIsNotJoinedAway) {
    const std::vector<std::vector<testing::Answer>> pagings = {
        {testing::reply(200, R"({"labels":7})")},
        {testing::reply(200, R"({"labels":[{"id":"A"}],"nextPageToken":"p2"})"),
         testing::reply(200, R"({"labels":"x"})")},
    };
    for (const auto& pages : pagings) {
        testing::LoopbackServer server(pages);
        testing::ServiceAt at(server);
        const auto outcome = at.service->await(rest::gmail::labelsList("me"));
        ASSERT_TRUE(outcome.isFailed()) << pages.back().body;
        EXPECT_EQ(outcome.error()->code, rest::kCannotParseResponse);
        EXPECT_EQ(server.requestCount(), pages.size());
        testing::drainRequests();
    }
}

}  // namespace
}  // namespace brisvane
