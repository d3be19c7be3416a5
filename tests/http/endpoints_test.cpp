// The endpoint table (Google's roots, or one root for the emulator) and the
// reading of HTTP dates.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/http/google_endpoints.h"
#include "platform/http/http_date.h"

namespace brisvane {
namespace {

// A method's URL from its API's endpoint and its documented path.
std::string methodUrl(const http::ApiEndpoint& api, const std::string& path) {
    // Plain concatenation with no separator added: rootUrl and servicePath must carry their own
    // slashes, and each path below is given without a leading one.
    return api.rootUrl + api.servicePath + path;
}

// One URL under test; the name is printed beside a mismatch so a failure points at the endpoint,
// not an index.
struct EndpointCase {
    std::string name;
    std::string url;
};

// The order here must match the expected lists in the tests entry for entry. The one-call, token
// and authorization URLs are built from the bare roots rather than an ApiEndpoint, so apiRoot and
// peopleRoot are expected to end without a slash.
std::vector<EndpointCase> urlsOf(const http::GoogleEndpoints& e) {
    return {
        {"gmail", methodUrl(e.gmail, "gmail/v1/users/me/labels")},
        {"calendar", methodUrl(e.calendar, "users/me/calendarList")},
        {"people", methodUrl(e.people, "v1/people/me/connections")},
        {"contact groups", methodUrl(e.people, "v1/contactGroups")},
        {"tasks", methodUrl(e.tasks, "tasks/v1/users/@me/lists")},
        {"drive", methodUrl(e.drive, "files")},
        {"one-call send", e.apiRoot + "/gmail/v1/users/me/messages/send"},
        {"one-call contact", e.peopleRoot + "/v1/people:createContact"},
        {"token", e.tokenUrl},
        {"authorization", e.authorizationUrl},
    };
}

void expectUrls(const http::GoogleEndpoints& e, const std::vector<std::string>& expected) {
    const auto actual = urlsOf(e);
    // Stops before indexing when an entry is added to one list but not the other.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].url, expected[i]) << actual[i].name;
    }
}

TEST(GoogleEndpointsTest, GooglesOwnRootsWithoutAnOverride) {
    expectUrls(http::googleEndpointsFor(std::nullopt),
               {
                   "https://gmail.googleapis.com/gmail/v1/users/me/labels",
                   "https://www.googleapis.com/calendar/v3/users/me/calendarList",
                   "https://people.googleapis.com/v1/people/me/connections",
                   "https://people.googleapis.com/v1/contactGroups",
                   "https://tasks.googleapis.com/tasks/v1/users/@me/lists",
                   "https://www.googleapis.com/drive/v3/files",
                   "https://www.googleapis.com/gmail/v1/users/me/messages/send",
                   "https://people.googleapis.com/v1/people:createContact",
                   "https://oauth2.googleapis.com/token",
                   "https://accounts.google.com/o/oauth2/v2/auth",
               });
}

TEST(GoogleEndpointsTest, OneRootReplacesEveryEndpointWithGooglesPathsBelowIt) {
    const std::vector<std::string> expected = {
        "http://127.0.0.1:5000/gmail/v1/users/me/labels",
        "http://127.0.0.1:5000/calendar/v3/users/me/calendarList",
        "http://127.0.0.1:5000/v1/people/me/connections",
        "http://127.0.0.1:5000/v1/contactGroups",
        "http://127.0.0.1:5000/tasks/v1/users/@me/lists",
        "http://127.0.0.1:5000/drive/v3/files",
        "http://127.0.0.1:5000/gmail/v1/users/me/messages/send",
        "http://127.0.0.1:5000/v1/people:createContact",
        "http://127.0.0.1:5000/token",
        "http://127.0.0.1:5000/o/oauth2/v2/auth",
    };
    for (const char* root : {"http://127.0.0.1:5000", "http://127.0.0.1:5000/"}) {
        SCOPED_TRACE(root);
        expectUrls(http::googleEndpointsFor(root), expected);
    }
    // An empty root is no root.
    EXPECT_EQ(http::googleEndpointsFor("").tokenUrl, "https://oauth2.googleapis.com/token");
}

// EXPECT_EQ does not end the test on failure, so the unsetenv below still runs and later tests see
// no override.
TEST(GoogleEndpointsTest, TheEnvironmentIsReadOnEveryCall) {
    setenv("BRISVANE_GOOGLE_API_ROOT", "http://127.0.0.1:4001", 1);
    EXPECT_EQ(http::googleEndpoints().tokenUrl, "http://127.0.0.1:4001/token");
    setenv("BRISVANE_GOOGLE_API_ROOT", "http://127.0.0.1:4002", 1);
    // Here the service root keeps its trailing slash while tokenUrl above has the root followed by
    // "/token".
    EXPECT_EQ(http::googleEndpoints().gmail.rootUrl, "http://127.0.0.1:4002/");
    unsetenv("BRISVANE_GOOGLE_API_ROOT");
    EXPECT_EQ(http::googleEndpoints().tokenUrl, "https://oauth2.googleapis.com/token");
}

// The forms are the RFC 1123 date, the RFC 850 date with a two-digit year that must be read as
// 1994, and the asctime form with a space-padded day ("Nov  6").
TEST(HttpDateTest, ReadsTheThreeFormsHttpAllows) {
    const auto expected =
        std::chrono::system_clock::from_time_t(784111777);  // 1994-11-06 08:49:37 UTC
    for (const char* text : {"Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT",
                             "Sun Nov  6 08:49:37 1994"}) {
        EXPECT_EQ(http::parseHttpDate(text), expected) << text;
    }
    // Text that is not a date, and empty text, give no value rather than a default time.
    EXPECT_EQ(http::parseHttpDate("soon"), std::nullopt);
    EXPECT_EQ(http::parseHttpDate(""), std::nullopt);
}

// The clock holds about 292 years either side of 1970; a later date is its
// last moment, never a wrapped-around one in the past.
TEST(HttpDateTest, ADateBeyondTheClockIsItsLastMoment) {
    const auto now = std::chrono::system_clock::now();
    for (const char* text : {"Wed, 21 Oct 4030 07:28:00 GMT", "Fri, 31 Dec 9999 23:59:59 GMT"}) {
        const auto date = http::parseHttpDate(text);
        ASSERT_TRUE(date.has_value()) << text;
        // 24 * 365 * 200 hours is about 200 years ahead, so a value that had wrapped to the past,
        // or to any nearby time, fails this check.
        EXPECT_GT(*date, now + std::chrono::hours(24 * 365 * 200)) << text;
    }
}

}  // namespace
}  // namespace brisvane
