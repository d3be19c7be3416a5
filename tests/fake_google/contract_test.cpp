// The emulator against the facts of Google's discovery documents: its routes
// are documented methods, and requests that no documented method explains are
// recorded as violations.
#include "testing/fake_google/api_facts.h"
#include "testing/fake_google/route_table.h"
#include "tests/fake_google/gmail_fixture.h"

namespace brisvane::fake::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// Adds nothing to the Gmail fixture; the contract tests get a started emulator in google_ and a
// client through api().
class ContractTest : public GmailTest {};

// Each served route must be one of two things: an exempt endpoint that stays undocumented, or a
// documented method with the same HTTP method and a path template equal to one of its documented
// path forms.
TEST_F(ContractTest, EveryRouteIsADocumentedMethodWithItsHttpMethodAndPath) {
    const ApiFacts& facts = ApiFacts::builtIn();
    std::vector<std::string> exempt;
    for (const RouteInfo& route : google_.routes()) {
        // The EXPECT_EQ below limits an exemption to methods the facts do not know, so a route the
        // discovery documents do describe cannot skip its checks.
        if (isOutsideDiscovery(route.methodId)) {
            exempt.push_back(route.methodId);
            EXPECT_EQ(facts.method(route.methodId), nullptr)
                << route.methodId << " is documented after all";
            continue;
        }
        const MethodFact* fact = facts.method(route.methodId);
        // ASSERT rather than EXPECT because fact is dereferenced just below; the first
        // undocumented route ends the test.
        ASSERT_NE(fact, nullptr) << route.methodId << " is not a documented method";
        EXPECT_EQ(route.httpMethod, fact->httpMethod) << route.methodId;
        // Any of the three documented forms counts: for people.people.get a route may use
        // "/v1/{+resourceName}" or "/v1/people/{peopleId}".
        EXPECT_TRUE(route.pathTemplate == fact->path || route.pathTemplate == fact->flatPath ||
                    route.pathTemplate == fact->uploadPath)
            << route.methodId << ": " << route.pathTemplate << " is documented as " << fact->path;
    }
    // UnorderedElementsAre ignores route order but fails on a third exempt route or on either of
    // these two going missing.
    EXPECT_THAT(exempt, UnorderedElementsAre("oauth2.authorize", "oauth2.token"));
}

// Literal segments such as "send" and "batchDelete" must resolve to their own methods rather than
// a neighbouring one, and percent-encoded segments like "%40default" and colon verbs like
// ":deleteContact" must still match.
TEST(ApiFacts, MatchesRequestsToTheMostSpecificDocumentedMethod) {
    const ApiFacts& facts = ApiFacts::builtIn();
    struct Case {
        std::string method;
        std::string path;
        std::string id;
    };
    const Case cases[] = {
        {"POST", "/gmail/v1/users/me/messages/send", "gmail.users.messages.send"},
        {"POST", "/gmail/v1/users/me/messages", "gmail.users.messages.insert"},
        {"GET", "/gmail/v1/users/me/messages/18f0a", "gmail.users.messages.get"},
        {"GET", "/gmail/v1/users/me/messages/18f0a/attachments/ANG",
         "gmail.users.messages.attachments.get"},
        {"POST", "/gmail/v1/users/me/messages/batchDelete", "gmail.users.messages.batchDelete"},
        {"GET", "/calendar/v3/calendars/primary/events", "calendar.events.list"},
        {"POST", "/calendar/v3/calendars/primary/events/quickAdd", "calendar.events.quickAdd"},
        {"GET", "/calendar/v3/users/me/calendarList", "calendar.calendarList.list"},
        {"GET", "/v1/people/c123", "people.people.get"},
        {"GET", "/v1/contactGroups/myContacts", "people.contactGroups.get"},
        {"DELETE", "/v1/people/c123:deleteContact", "people.people.deleteContact"},
        {"POST", "/v1/people:createContact", "people.people.createContact"},
        {"GET", "/tasks/v1/users/@me/lists", "tasks.tasklists.list"},
        {"POST", "/tasks/v1/lists/%40default/tasks", "tasks.tasks.insert"},
    };
    for (const Case& c : cases) {
        const MethodFact* found = facts.match(c.method, c.path);
        ASSERT_NE(found, nullptr) << c.method << " " << c.path;
        EXPECT_EQ(found->id, c.id) << c.method << " " << c.path;
    }
    // No fallback: a documented path under the wrong HTTP method, or under an unknown API version,
    // matches nothing.
    EXPECT_EQ(facts.match("PUT", "/gmail/v1/users/me/messages/send"), nullptr);
    EXPECT_EQ(facts.match("GET", "/gmail/v2/users/me/labels"), nullptr);
}

// parameter returns null for an unknown name, hence the ASSERT before the first dereference;
// location tells path parameters from query parameters.
TEST(ApiFacts, KnowsParametersTheirPlaceAndRepetition) {
    const MethodFact* list = ApiFacts::builtIn().method("gmail.users.messages.list");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->httpMethod, "GET");
    EXPECT_EQ(list->path, "/gmail/v1/users/{userId}/messages");
    ASSERT_NE(list->parameter("labelIds"), nullptr);
    EXPECT_TRUE(list->parameter("labelIds")->repeated);
    EXPECT_FALSE(list->parameter("q")->repeated);
    EXPECT_EQ(list->parameter("userId")->location, "path");
    const MethodFact* person = ApiFacts::builtIn().method("people.people.get");
    // A reserved expansion like {+resourceName} may take slashes, so flatPath gives the form whose
    // variable is one segment.
    EXPECT_EQ(person->path, "/v1/{+resourceName}");
    EXPECT_EQ(person->flatPath, "/v1/people/{peopleId}");
}

// A repeated parameter given twice and the standard parameters, with $.xgafv sent encoded as
// %24.xgafv, must record no violation.
TEST_F(ContractTest, DocumentedAndStandardParametersPassUnremarked) {
    api().get(kMessages +
              "?labelIds=INBOX&labelIds=UNREAD&q=x&maxResults=5&includeSpamTrash=false");
    api().get(kLabels +
              "?prettyPrint=false&fields=labels(id)&alt=json&quotaUser=u&key=k&%24.xgafv=2");
    EXPECT_THAT(google_.contractViolations(), IsEmpty());
}

// Each request must record exactly one violation containing the expected text; clearing after each
// case keeps one case's violation out of the next.
TEST_F(ContractTest, RequestsNoDocumentedMethodExplainsAreRecorded) {
    struct Case {
        std::string target;
        std::string violation;
    };
    const Case cases[] = {
        {kMessages + "?color=blue",
         "gmail.users.messages.list: query parameter 'color' is not documented"},
        {kMessages + "?q=a&q=b",
         "gmail.users.messages.list: query parameter 'q' is not repeated but is given 2 times"},
        {kMessages + "?userId=me",
         "gmail.users.messages.list: query parameter 'userId' belongs in the path"},
        {kMessages + "?prettyPrint=false&prettyPrint=true",
         "query parameter 'prettyPrint' is given 2 times"},
        {"/gmail/v1/users/me/nothing", "GET /gmail/v1/users/me/nothing: no documented method"},
        {"/gmail/v1/users/me/threads",
         "gmail.users.threads.list is documented but not served by the emulator"},
    };
    for (const Case& c : cases) {
        api().get(c.target);
        EXPECT_THAT(google_.contractViolations(), ElementsAre(HasSubstr(c.violation))) << c.target;
        google_.clearContractViolations();
    }
    // Besides being recorded, an unknown path answers 404 and a documented but unserved method
    // answers Google's UNIMPLEMENTED error.
    EXPECT_EQ(api().get("/gmail/v1/users/me/nothing").status, 404);
    EXPECT_EQ(api().get("/gmail/v1/users/me/threads").json()["error"]["status"], "UNIMPLEMENTED");
    // These two requests record violations again, so they are cleared before the test ends.
    google_.clearContractViolations();
}

TEST_F(ContractTest, TheLogKeepsEveryRequestAsSent) {
    api().get(kMessages +
              "/18f0a00000000011?format=metadata&metadataHeaders=Subject&metadataHeaders=From");
    api().post(kLabels, nlohmann::json{{"name", "Logged"}});
    api().get("/not/a/google/path?x=%20y");
    // The third request matches no documented method and records a violation; clearing it leaves
    // only the log under test.
    google_.clearContractViolations();
    const std::vector<RecordedRequest> log = google_.requests();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].method, "GET");
    EXPECT_EQ(log[0].methodId, "gmail.users.messages.get");
    EXPECT_EQ(log[0].rawPath, "/gmail/v1/users/me/messages/18f0a00000000011");
    // Repeated query values come back in the order sent; queryValue returns them percent-decoded,
    // so "%20y" gives " y".
    EXPECT_EQ(log[0].queryValues("metadataHeaders"), (std::vector<std::string>{"Subject", "From"}));
    EXPECT_EQ(log[0].header("authorization"), "Bearer demo-access-token");
    EXPECT_EQ(log[1].body, R"({"name":"Logged"})");
    // A request that no route serves is still logged, with an empty methodId.
    EXPECT_EQ(log[2].methodId, "");
    EXPECT_EQ(log[2].queryValue("x"), " y");
    // requestCount counts by methodId; clearRequests then empties the log.
    EXPECT_EQ(google_.requestCount("gmail.users.labels.create"), 1u);
    google_.clearRequests();
    EXPECT_THAT(google_.requests(), IsEmpty());
}

// A literal segment wins over a variable even when added later. The path is split before
// percent-decoding, so "%2F" stays inside one variable, and only a {+name} variable spans slashes.
TEST(RouteTable, PathVariablesAreOneSegmentAndComeDecoded) {
    RouteTable routes;
    routes.add("get", "GET", "/things/{id}", nullptr);
    routes.add("special", "GET", "/things/special", nullptr);
    routes.add("sub", "GET", "/things/{id}/sub", nullptr);
    routes.add("all", "GET", "/v1/{+name}", nullptr);
    // Yields the matched method id, or an empty string when nothing matches.
    const auto id = [&](const std::string& path) {
        const auto match = routes.match("GET", path);
        return match ? match->route->methodId : "";
    };
    EXPECT_EQ(id("/things/special"), "special");
    EXPECT_EQ(id("/things/a%2Fb"), "get");
    EXPECT_EQ(routes.match("GET", "/things/a%2Fb%3Fc%23d")->pathParams.at("id"), "a/b?c#d");
    EXPECT_EQ(id("/things/a/sub"), "sub");
    EXPECT_EQ(id("/things/a/b"), "");
    EXPECT_EQ(routes.match("GET", "/v1/people/c1")->pathParams.at("name"), "people/c1");
    // A route is bound to its HTTP method, so another method on the same path finds nothing.
    EXPECT_EQ(routes.match("POST", "/things/a"), std::nullopt);
}

}  // namespace
}  // namespace brisvane::fake::test
