// How identifiers and parameters go into URLs: each value percent-encoded as
// one path segment or one query value, so no identifier can reach another
// resource; reserved expansion keeps the slashes of a resource name only.
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/rest/gmail.h"
#include "platform/rest/url_template.h"
#include "tests/rest/rest_fixture.h"

namespace brisvane {
namespace {

using testing::LoopbackServer;

struct SegmentCase {
    std::string value;
    std::string encoded;
};

// The rules seen across these cases: "/", "?", "#", "%", "+", "&", "=", space and control bytes
// are percent-encoded with upper-case hex. A segment that is exactly "." or ".." has its dots
// encoded as %2E, while "a..b" stays as it is. Each byte of UTF-8 text is encoded separately, so
// "Ü" becomes %C3%9C.
const std::vector<SegmentCase> kHostileIdentifiers = {
    {"INBOX", "INBOX"},
    {"a/b?c#d", "a%2Fb%3Fc%23d"},
    {"..", "%2E%2E"},
    {".", "%2E"},
    {"a..b", "a..b"},
    {"Label 1", "Label%201"},
    {"\xC3\x9C"
     "berweisung",
     "%C3%9Cberweisung"},
    {"50%+x&y=z", "50%25%2Bx%26y%3Dz"},
    {"tab\tnew\r\nline", "tab%09new%0D%0Aline"},
};

TEST(UrlTemplateTest, EncodesEachValueAsOneSegment) {
    for (const auto& c : kHostileIdentifiers) {
        // userId is fixed to "me" and only id varies, so any leak into a neighbouring segment
        // would show in the result.
        EXPECT_EQ(rest::expandPathTemplate("users/{userId}/labels/{id}",
                                           {{"userId", "me"}, {"id", c.value}}),
                  "users/me/labels/" + c.encoded)
            << c.value;
    }
}

TEST(UrlTemplateTest, ReservedExpansionKeepsTheSlashesOfAResourceNameOnly) {
    // Only "/" survives reserved expansion. ":", "?", "=" and space are still encoded, and a ".."
    // segment still becomes %2E%2E.
    const std::vector<SegmentCase> cases = {
        {"people/c123", "people/c123"},
        {"contactGroups/my friends", "contactGroups/my%20friends"},
        {"people/../me", "people/%2E%2E/me"},
        {"people/c1:deleteContact?x=1", "people/c1%3AdeleteContact%3Fx%3D1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(
            rest::expandPathTemplate("v1/{+resourceName}/connections", {{"resourceName", c.value}}),
            "v1/" + c.encoded + "/connections")
            << c.value;
    }
}

TEST(UrlTemplateTest, AMissingValueIsAnErrorOfTheCaller) {
    // A template value that is missing throws std::invalid_argument. Through awaitJson it throws
    // before any request is sent, as the zero count shows.
    EXPECT_THROW(rest::expandPathTemplate("users/{userId}/labels/{id}", {{"userId", "me"}}),
                 std::invalid_argument);
    LoopbackServer server({testing::reply(200, "{}")});
    testing::ServiceAt at(server);
    rest::Query query("GET", "gmail/v1/users/{userId}/labels");
    EXPECT_THROW(at.service->awaitJson(query), std::invalid_argument);
    EXPECT_EQ(server.requestCount(), 0u);
}

// prettyPrint=false comes first. After it the parameters appear in the order added, repeats stay
// repeated, and an empty value is written as "fields=". The integer renders as 500 and the boolean
// as false. In query values a space becomes %20, not "+".
TEST(UrlTemplateTest, ParametersKeepTheirOrderRepeatAndCarryEmptyValues) {
    rest::Query query("GET", "gmail/v1/users/{userId}/messages");
    query.setPathParameter("userId", "me");
    query.addParameter("labelIds", "INBOX");
    query.addParameter("labelIds", "Label 1");
    query.addParameter("q", "from:a&b=c #tag +1");
    query.addParameter("fields", "");
    query.addParameter("maxResults", int64_t{500});
    query.addBooleanParameter("includeSpamTrash", false);
    // An empty override means the service base URL followed by the expanded path.
    EXPECT_EQ(
        rest::buildUrl("https://gmail.googleapis.com/", "", query),
        "https://gmail.googleapis.com/gmail/v1/users/me/messages?prettyPrint=false&labelIds=INBOX"
        "&labelIds=Label%201&q=from%3Aa%26b%3Dc%20%23tag%20%2B1&fields=&maxResults=500"
        "&includeSpamTrash=false");
}

// Google indents its answers unless asked not to; a query that names the
// parameter itself is not given a second one, which Google would refuse.
TEST(UrlTemplateTest, EveryQueryAsksForAnUnindentedAnswerOnce) {
    rest::Query bare("GET", "tasks/v1/users/@me/lists");
    EXPECT_EQ(rest::buildUrl("https://tasks.googleapis.com/", "", bare),
              "https://tasks.googleapis.com/tasks/v1/users/@me/lists?prettyPrint=false");
    rest::Query own("GET", "tasks/v1/users/@me/lists");
    own.addParameter("prettyPrint", "true");
    // A prettyPrint the caller supplies replaces the default rather than being joined by it.
    EXPECT_EQ(rest::buildUrl("https://tasks.googleapis.com/", "", own),
              "https://tasks.googleapis.com/tasks/v1/users/@me/lists?prettyPrint=true");
}

TEST(UrlTemplateTest, TheServerReceivesEveryHostileIdentifierIntactAsOneSegment) {
    LoopbackServer server({testing::reply(200, "{\"id\":\"x\"}")});
    testing::ServiceAt at(server);
    for (const auto& c : kHostileIdentifiers) {
        SCOPED_TRACE(c.value);
        const auto outcome = at.service->await(rest::gmail::labelsGet("me", c.value));
        ASSERT_TRUE(outcome.isAnswered())
            << (outcome.error()
                    ? outcome.error()->description + " " + std::to_string(outcome.error()->code)
                    : "timed out");
        const auto seen = server.requests().back();
        // The raw target shows the encoded form, and the server's decoded path equals the original
        // value. Together they prove each value arrived intact as a single segment.
        EXPECT_EQ(seen.target, "/gmail/v1/users/me/labels/" + c.encoded + "?prettyPrint=false");
        EXPECT_EQ(seen.path, "/gmail/v1/users/me/labels/" + c.value);
    }
}

TEST(UrlTemplateTest, TheServerReadsBackRepeatedAndSpecialParameters) {
    LoopbackServer server({testing::reply(200, "{}")});
    testing::ServiceAt at(server);
    auto query = rest::gmail::messagesList("me");
    query.addParameter("labelIds", "INBOX");
    query.addParameter("labelIds", "Label_1 \xC3\xA9");
    query.addParameter("q", "subject:\"a&b=c\" #1 +x");
    ASSERT_TRUE(at.service->await(query).isAnswered());
    const auto seen = server.requests().back();
    EXPECT_EQ(seen.path, "/gmail/v1/users/me/messages");
    auto [first, last] = seen.params.equal_range("labelIds");
    std::vector<std::string> labels;
    for (auto it = first; it != last; ++it) labels.push_back(it->second);
    EXPECT_EQ(labels, (std::vector<std::string>{"INBOX", "Label_1 \xC3\xA9"}));
    EXPECT_EQ(seen.params.find("q")->second, "subject:\"a&b=c\" #1 +x");
    EXPECT_EQ(seen.params.find("prettyPrint")->second, "false");
    // Four parameters: the two labelIds, q, and the added prettyPrint.
    EXPECT_EQ(seen.params.size(), 4u);
}

}  // namespace
}  // namespace brisvane
