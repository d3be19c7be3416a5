// Calendar calendars through HTTP: the calendar list and its paging, calendars
// get and insert, the token check and planned faults on every Calendar route,
// their contract, and the demo calendars.
#include <set>

#include "testing/fake_google/api_facts.h"
#include "testing/fake_google/demo_calendar.h"
#include "tests/fake_google/calendar_fixture.h"

namespace brisvane::fake::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;
using Json = nlohmann::json;

// One request of every Calendar route, each with documented parameters only.
struct RouteCall {
    // The method name the emulator logs for the request, compared with the last entry of
    // google_.requests().
    std::string methodId;
    std::string method;
    std::string target;
    Json body;
};

// eventId must exist in the primary calendar, since get, update and delete target it. Delete comes
// last so every earlier route still finds the event.
std::vector<RouteCall> everyCalendarRoute(const std::string& eventId) {
    const std::string event = kPrimaryEvents + "/" + eventId;
    const Json body = timedEvent("Call", "2025-01-08T10:00:00Z", "2025-01-08T11:00:00Z");
    return {
        {"calendar.calendarList.list",
         "GET",
         kCalendarList + "?maxResults=5&showHidden=true&minAccessRole=reader",
         {}},
        {"calendar.calendars.get", "GET", kCalendarsPath + "/primary", {}},
        {"calendar.calendars.insert", "POST", kCalendarsPath, {{"summary", "Errands"}}},
        {"calendar.events.list",
         "GET",
         kPrimaryEvents + "?timeMin=2025-01-01T00:00:00Z&q=call&showDeleted=false&fields=items(id)",
         {}},
        {"calendar.events.get", "GET", event, {}},
        {"calendar.events.insert", "POST", kPrimaryEvents + "?sendUpdates=all", body},
        {"calendar.events.update", "PUT", event + "?sendNotifications=true", body},
        {"calendar.events.delete", "DELETE", event + "?sendUpdates=none", {}},
    };
}

class CalendarRoutesTest : public CalendarTest {
protected:
    // Each call builds an ApiClient with the given token. Any method other than GET, POST or
    // DELETE is sent as PUT through the fixture helper with the same token.
    Reply call(const RouteCall& route, const std::optional<std::string>& token = kDemoAccessToken) {
        ApiClient client(google_, token);
        if (route.method == "GET") return client.get(route.target);
        if (route.method == "POST") return client.post(route.target, route.body);
        if (route.method == "DELETE") return client.del(route.target);
        return put(route.target, route.body, {}, token);
    }
};

// Every calendar.* route the emulator serves must be called exactly once by everyCalendarRoute,
// and none of these documented-only requests may record a contract violation.
TEST_F(CalendarRoutesTest, EveryCalendarRouteIsServedAndItsRequestsKeepTheContract) {
    const std::string id = google_.calendar().addEvent(
        "primary", timedEvent("Call", "2025-01-08T10:00:00Z", "2025-01-08T11:00:00Z"));
    std::vector<std::string> served;
    for (const RouteInfo& route : google_.routes()) {
        if (route.methodId.starts_with("calendar.")) served.push_back(route.methodId);
    }
    std::vector<std::string> called;
    for (const RouteCall& route : everyCalendarRoute(id)) {
        const Reply reply = call(route);
        EXPECT_LT(reply.status, 300) << route.methodId << ": " << reply.body;
        EXPECT_EQ(google_.requests().back().methodId, route.methodId);
        called.push_back(route.methodId);
    }
    // Unordered, since google_.routes() need not list the routes in the order they are called
    // here.
    EXPECT_THAT(served, UnorderedElementsAreArray(called));
    EXPECT_THAT(google_.contractViolations(), IsEmpty());
}

// Each route is called without a token and with a bad one, then with a valid token after a 503
// fault is planned for it. The faulted insert, update and delete must leave the store as seeded.
TEST_F(CalendarRoutesTest, EveryCalendarRouteWantsAValidTokenAndMeetsPlannedFaults) {
    const std::string id = google_.calendar().addEvent(
        "primary", timedEvent("Call", "2025-01-08T10:00:00Z", "2025-01-08T11:00:00Z"));
    for (const RouteCall& route : everyCalendarRoute(id)) {
        EXPECT_EQ(call(route, std::nullopt).status, 401) << route.methodId;
        EXPECT_EQ(call(route, "not-a-token").status, 401) << route.methodId;
        // The planned fault applies to the next call of this method id, and allFaultsHit checks
        // below that each one was reached.
        google_.injectFault(route.methodId, Fault::httpStatus(503));
        const Reply faulted = call(route);
        EXPECT_EQ(faulted.status, 503) << route.methodId;
        EXPECT_EQ(faulted.json()["error"]["status"], "UNAVAILABLE") << route.methodId;
    }
    EXPECT_TRUE(google_.allFaultsHit());
    // Only the seeded event and the primary calendar remain, because every change was refused or
    // faulted.
    EXPECT_EQ(google_.calendar().events("primary").size(), 1u);
    EXPECT_EQ(google_.calendar().calendarList().size(), 1u);
}

// The account email becomes the primary calendar's id and summary. Both the "primary" alias and
// the encoded email fetch it.
TEST_F(CalendarTest, TheCalendarListStartsWithThePrimaryCalendarNamedByTheAccount) {
    google_.calendar().setAccountEmail("jo@example.org");
    const Reply reply = api().get(kCalendarList);
    ASSERT_EQ(reply.status, 200) << reply.body;
    const Json list = reply.json();
    EXPECT_EQ(list["kind"], "calendar#calendarList");
    ASSERT_EQ(list["items"].size(), 1u);
    const Json& primary = list["items"][0];
    EXPECT_EQ(primary["kind"], "calendar#calendarListEntry");
    EXPECT_EQ(primary["id"], "jo@example.org");
    EXPECT_EQ(primary["summary"], "jo@example.org");
    EXPECT_EQ(primary["primary"], true);
    EXPECT_EQ(primary["accessRole"], "owner");
    EXPECT_EQ(api().get(kCalendarsPath + "/primary").json()["id"], "jo@example.org");
    EXPECT_EQ(api().get(kCalendarsPath + "/jo%40example.org").json()["id"], "jo@example.org");
}

// Calendars are listed primary first, then in the order added. maxResults=2 splits three calendars
// into pages of 2 and 1. Later, setPageSize(1) caps the default page, and an unknown pageToken is
// a 400.
TEST_F(CalendarTest, TheCalendarListPagesByMaxResultsAndTheEmulatorsPageSize) {
    CalendarStore& store = google_.calendar();
    const std::string a = store.addCalendar("A");
    const std::string b = store.addCalendar("B");
    const std::string primary = store.primaryId();

    const Reply first = api().get(kCalendarList + "?maxResults=2");
    EXPECT_EQ(itemIds(first), (std::vector<std::string>{primary, a}));
    const std::string token = first.json()["nextPageToken"];
    const Reply second = api().get(kCalendarList + "?maxResults=2&pageToken=" + token);
    EXPECT_EQ(itemIds(second), (std::vector<std::string>{b}));
    EXPECT_FALSE(second.json().contains("nextPageToken"));

    google_.setPageSize(1);
    EXPECT_EQ(itemIds(api().get(kCalendarList)), (std::vector<std::string>{primary}));
    EXPECT_EQ(api().get(kCalendarList + "?pageToken=bogus").status, 400);
}

// Inserted calendars get an id of 26 characters from 0-9 and a-v, followed by the group calendar
// domain. The new calendar comes after the primary in the list, without a primary member, and a
// GET gives back the insert answer unchanged.
TEST_F(CalendarTest, AnInsertedCalendarIsInTheListAndCanBeFetched) {
    const Reply inserted = api().post(
        kCalendarsPath,
        Json{{"summary", "Book club"}, {"description", "Monthly"}, {"timeZone", "Europe/Paris"}});
    ASSERT_EQ(inserted.status, 200) << inserted.body;
    const Json calendar = inserted.json();
    EXPECT_EQ(calendar["kind"], "calendar#calendar");
    EXPECT_THAT(calendar["id"].get<std::string>(),
                ::testing::MatchesRegex("[0-9a-v]{26}@group\\.calendar\\.google\\.com"));
    EXPECT_EQ(calendar["summary"], "Book club");
    EXPECT_EQ(calendar["description"], "Monthly");
    EXPECT_EQ(calendar["timeZone"], "Europe/Paris");

    const std::string id = calendar["id"];
    const Json entry = api().get(kCalendarList).json()["items"][1];
    EXPECT_EQ(entry["id"], id);
    EXPECT_EQ(entry["summary"], "Book club");
    EXPECT_FALSE(entry.contains("primary"));
    EXPECT_EQ(api().get(kCalendarsPath + "/" + id).json(), calendar);
}

// A calendar without a summary is refused as a missing title, and an unknown calendar id answers
// 404. Neither request changes the list, which still holds only the primary calendar.
TEST_F(CalendarTest, CalendarsAreRefusedInGooglesWords) {
    const Reply untitled = api().post(kCalendarsPath, Json{{"description", "no title"}});
    EXPECT_EQ(untitled.status, 400);
    EXPECT_EQ(untitled.json(),
              calendarError(400, "Missing title.", "required", "INVALID_ARGUMENT"));
    const Reply unknown = api().get(kCalendarsPath + "/nobody%40example.com");
    EXPECT_EQ(unknown.status, 404);
    EXPECT_EQ(unknown.json(), calendarError(404, "Not Found", "notFound", "NOT_FOUND"));
    EXPECT_EQ(google_.calendar().calendarList().size(), 1u);
}

class DemoCalendarTest : public CalendarTest {
protected:
    // The demo data loads after CalendarTest::SetUp, so its events are stamped by the fixed clock
    // and the client already exists.
    void SetUp() override {
        CalendarTest::SetUp();
        loadDemoCalendar(google_.calendar());
    }
    static constexpr const char* kWork = "0k3v7rq1m5c9t2p8j4n6b0h3sd@group.calendar.google.com";
    static constexpr const char* kHolidays = "e8hkmi1g9t0p2v5b7c3n4q6r8s@group.calendar.google.com";
};

// The demo account's calendars are listed primary first, then Work and Holidays, and Work uses the
// New York zone.
TEST_F(DemoCalendarTest, HasThePrimaryWorkAndHolidaysCalendars) {
    const Reply list = api().get(kCalendarList);
    EXPECT_EQ(itemIds(list),
              (std::vector<std::string>{"jordan.lee@example.com", kWork, kHolidays}));
    const Json items = list.json()["items"];
    std::vector<std::string> summaries;
    for (const Json& entry : items) summaries.push_back(entry["summary"]);
    EXPECT_THAT(summaries, ElementsAre("jordan.lee@example.com", "Work", "Holidays"));
    EXPECT_EQ(list.json()["items"][1]["timeZone"], "America/New_York");
}

// Labels are gathered from the events of all three calendars, and every listed kind must appear at
// least once. An attendee without a string responseStatus would make get throw.
TEST_F(DemoCalendarTest, HasTimedAllDayRecurringAndAttendedEventsWithProperties) {
    std::set<std::string> kinds;
    for (const std::string calendar : {"primary", kWork, kHolidays}) {
        const Reply reply = api().get("/calendar/v3/calendars/" + calendar + "/events");
        ASSERT_EQ(reply.status, 200) << reply.body;
        const Json items = reply.json()["items"];
        for (const Json& event : items) {
            kinds.insert(event["start"].contains("date") ? "all-day" : "timed");
            if (event.contains("recurrence")) kinds.insert("recurring");
            if (event.contains("attendees")) kinds.insert("attendees");
            for (const Json& attendee : event.value("attendees", Json::array())) {
                if (attendee.value("optional", false)) kinds.insert("optional attendee");
                kinds.insert("response " + attendee["responseStatus"].get<std::string>());
            }
            if (event.contains("extendedProperties")) {
                for (const auto& [scope, values] : event["extendedProperties"].items())
                    kinds.insert("property " + scope);
            }
        }
    }
    EXPECT_THAT(kinds, ::testing::IsSupersetOf({"all-day", "timed", "recurring", "attendees",
                                                "optional attendee", "response accepted",
                                                "response declined", "response needsAction",
                                                "property private", "property shared"}));
}

// The event's end date is 31 March, so it runs until local midnight on the 30th, which after the
// change is 23:00 UTC. A timeMin at exactly that end excludes it.
TEST_F(DemoCalendarTest, AnAllDayEventAcrossTheClockChangeEndsAtLocalMidnight) {
    // The weekend in Lisbon: 29 and 30 March 2025 in London, where the clocks go
    // forward on the 30th; its end is midnight BST, 23:00 UTC.
    const auto lisbonOverlaps = [&](const std::string& timeMin) {
        const std::vector<std::string> ids =
            itemIds(api().get(kPrimaryEvents + "?timeMin=" + timeMin));
        // The question is only whether the trip is among the listed ids, wherever it falls in the
        // list.
        return std::find(ids.begin(), ids.end(), "lisbontrip25") != ids.end();
    };
    EXPECT_TRUE(lisbonOverlaps("2025-03-30T22:59:00Z"));
    EXPECT_FALSE(lisbonOverlaps("2025-03-30T23:00:00Z"));
    const Json event = *google_.calendar().event("primary", "lisbontrip25");
    EXPECT_EQ(event["start"], Json::parse(R"({"date":"2025-03-29"})"));
    EXPECT_EQ(event["end"], Json::parse(R"({"date":"2025-03-31"})"));
}

}  // namespace
}  // namespace brisvane::fake::test
