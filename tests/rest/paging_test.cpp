// Fetching all result pages of a list: nextPageToken is followed with
// pageToken, the items of every page are joined in order, and the list ends
// on a missing, empty or repeated token.
#include <gtest/gtest.h>

#include <map>

#include "platform/rest/gmail.h"
#include "tests/rest/rest_fixture.h"

namespace brisvane {
namespace {

using rest::Json;
using testing::LoopbackServer;

// Answers each page by the pageToken asked for ("" for the first page).
LoopbackServer pagedServer(std::map<std::string, std::string> pages) {
    // The handler captures the map by value, so the server keeps its own copy after this returns;
    // with no pageToken sent, get_param_value gives "", which picks the first page.
    return LoopbackServer([pages](const httplib::Request& request, httplib::Response& response) {
        auto found = pages.find(request.get_param_value("pageToken"));
        // An unknown token gets a 400 with an error body; AFailedLaterPageFailsTheWholeList reads
        // its message back as the error's description.
        if (found == pages.end()) {
            response.status = 400;
            response.set_content(R"({"error":{"code":400,"message":"Invalid pageToken"}})",
                                 "application/json");
            return;
        }
        response.set_content(found->second, "application/json");
    });
}

// "?" stands for a message with no identifier, so such a message still shows in the comparison
// instead of being skipped.
std::vector<std::string> idsOf(const rest::gmail::ListMessagesResponse& list) {
    std::vector<std::string> ids;
    for (const auto& m : list.messages()) ids.push_back(m.identifier().value_or("?"));
    return ids;
}

// pages maps each pageToken to its answer; ids is the joined result, and tokensAsked is the
// pageToken of each request in the order sent, "" where none was sent.
struct PagingCase {
    std::string name;
    std::map<std::string, std::string> pages;
    std::vector<std::string> ids;
    std::vector<std::string> tokensAsked;
};

TEST(PagingTest, FollowsTokensJoinsItemsInOrderAndStopsWhereItShould) {
    // In the second case t1 comes back after t2, and in the third t1 names itself; both must end
    // with the ids gathered so far instead of looping, so each token is asked once.
    const std::vector<PagingCase> cases = {
        {"three pages",
         {{"",
           R"({"messages":[{"id":"1"},{"id":"2"}],"nextPageToken":"t1","resultSizeEstimate":5})"},
          {"t1", R"({"messages":[{"id":"3"}],"nextPageToken":"t2","resultSizeEstimate":5})"},
          {"t2", R"({"messages":[{"id":"4"},{"id":"5"}],"resultSizeEstimate":5})"}},
         {"1", "2", "3", "4", "5"},
         {"", "t1", "t2"}},
        {"a token given before comes back",
         {{"", R"({"messages":[{"id":"1"}],"nextPageToken":"t1"})"},
          {"t1", R"({"messages":[{"id":"2"}],"nextPageToken":"t2"})"},
          {"t2", R"({"messages":[{"id":"3"}],"nextPageToken":"t1"})"}},
         {"1", "2", "3"},
         {"", "t1", "t2"}},
        {"a page names itself as the next",
         {{"", R"({"messages":[{"id":"1"}],"nextPageToken":"t1"})"},
          {"t1", R"({"messages":[{"id":"2"}],"nextPageToken":"t1"})"}},
         {"1", "2"},
         {"", "t1"}},
        {"an empty token", {{"", R"({"messages":[{"id":"1"}],"nextPageToken":""})"}}, {"1"}, {""}},
        {"a page without items in the middle",
         {{"", R"({"messages":[{"id":"1"}],"nextPageToken":"t1"})"},
          {"t1", R"({"nextPageToken":"t2","resultSizeEstimate":0})"},
          {"t2", R"({"messages":[{"id":"2"}]})"}},
         {"1", "2"},
         {"", "t1", "t2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server = pagedServer(c.pages);
        testing::ServiceAt at(server);
        auto query = rest::gmail::messagesList("me");
        query.addParameter("labelIds", "INBOX");
        query.addParameter("q", "is:unread");
        // await blocks until there is an outcome; result() is empty on a failure or a timeout, and
        // the message below says which.
        const auto outcome = at.service->await(query);
        ASSERT_TRUE(outcome.result())
            << (outcome.error() ? outcome.error()->description : "timed out");
        EXPECT_EQ(idsOf(*outcome.result()), c.ids);
        // Once every page is fetched, the joined answer carries no nextPageToken.
        EXPECT_FALSE(outcome.result()->has("nextPageToken"));

        std::vector<std::string> asked;
        for (const auto& seen : server.requests()) {
            // A request with no pageToken is recorded as "", the key of the first page in the map.
            asked.push_back(seen.params.count("pageToken") ? seen.params.find("pageToken")->second
                                                           : "");
            EXPECT_EQ(seen.params.find("labelIds")->second, "INBOX")
                << "every page keeps the filters";
            EXPECT_EQ(seen.params.find("q")->second, "is:unread");
            // At most one pageToken per request: each follow-up sets the token instead of adding a
            // second one beside the filters.
            EXPECT_LE(seen.params.count("pageToken"), 1u);
        }
        EXPECT_EQ(asked, c.tokensAsked);
    }
}

TEST(PagingTest, TheJoinedAnswerKeepsTheFirstPagesOtherMembers) {
    LoopbackServer server =
        pagedServer({{"", R"({"labels":[{"id":"A"}],"nextPageToken":"n","extra":"first"})"},
                     {"n", R"({"labels":[{"id":"B"}],"extra":"second"})"}});
    testing::ServiceAt at(server);
    const auto outcome = at.service->await(rest::gmail::labelsList("me"));
    ASSERT_TRUE(outcome.result());
    // Only the items member is joined; "extra" keeps the first page's value and nextPageToken is
    // gone.
    EXPECT_EQ(outcome.result()->json(),
              Json::parse(R"({"labels":[{"id":"A"},{"id":"B"}],"extra":"first"})"));
}

TEST(PagingTest, AListWithoutItemsStaysWithoutThem) {
    LoopbackServer server = pagedServer({{"", R"({"resultSizeEstimate":0})"}});
    testing::ServiceAt at(server);
    const auto outcome = at.service->await(rest::gmail::messagesList("me"));
    ASSERT_TRUE(outcome.result());
    // With no items on the only page the member stays absent, while messages() still reads as an
    // empty list.
    EXPECT_FALSE(outcome.result()->has("messages"));
    EXPECT_TRUE(outcome.result()->messages().empty());
}

TEST(PagingTest, WithPagingOffOrOnAQueryThatIsNoListOnlyTheFirstAnswerComes) {
    const std::map<std::string, std::string> pages = {
        {"", R"({"messages":[{"id":"1"}],"nextPageToken":"t1"})"},
        {"t1", R"({"messages":[{"id":"2"}]})"}};
    {
        LoopbackServer server = pagedServer(pages);
        testing::ServiceAt at(server);
        // Paging is switched off after ServiceAt turned it on, so the answer keeps its token "t1"
        // and only one request reaches the server.
        at.service->setFetchesAllPages(false);
        const auto outcome = at.service->await(rest::gmail::messagesList("me"));
        ASSERT_TRUE(outcome.result());
        EXPECT_EQ(idsOf(*outcome.result()), std::vector<std::string>{"1"});
        EXPECT_EQ(outcome.result()->nextPageToken(), "t1");
        EXPECT_EQ(server.requestCount(), 1u);
    }
    {
        LoopbackServer server = pagedServer(pages);
        testing::ServiceAt at(server);
        // messagesGet is no list query, so even with paging on, the token in this server's first
        // answer is not followed.
        const auto outcome = at.service->await(rest::gmail::messagesGet("me", "m"));
        ASSERT_TRUE(outcome.result());
        EXPECT_EQ(server.requestCount(), 1u);
    }
}

TEST(PagingTest, AFailedLaterPageFailsTheWholeList) {
    LoopbackServer server =
        pagedServer({{"", R"({"messages":[{"id":"1"}],"nextPageToken":"gone"})"}});
    testing::ServiceAt at(server);
    const auto outcome = at.service->await(rest::gmail::messagesList("me"));
    ASSERT_TRUE(outcome.isFailed());
    EXPECT_EQ(outcome.error()->code, 400);
    EXPECT_EQ(outcome.error()->description, "Invalid pageToken");
    // The second request asks for token "gone", which the map lacks; its 400 fails the whole list
    // instead of returning the first page alone.
    EXPECT_EQ(server.requestCount(), 2u);
}

}  // namespace
}  // namespace brisvane
