// Calendar events through HTTP: insert, get, update and delete as Google
// answers them, Google's refusals, and events.list with its paging, search,
// time range, deleted events, order and partial answers.
#include "tests/fake_google/calendar_fixture.h"

namespace brisvane::fake::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;
using Json = nlohmann::json;

// Helpers for the event tests. Events can be seeded straight into the store, skipping the HTTP
// insert route. Paths are built under the primary calendar, and the ids of an events.list answer
// can be read back in the order they were listed.
class CalendarEventsTest : public CalendarTest {
protected:
    // Goes through google_.calendar() rather than a POST and returns the id that addEvent gives
    // the new event; calendar may be "primary" or an id returned by addCalendar.
    std::string add(const Json& event, const std::string& calendar = "primary") {
        return google_.calendar().addEvent(calendar, event);
    }
    std::string eventPath(const std::string& id) { return kPrimaryEvents + "/" + id; }
    // query is appended verbatim, so it must be empty or start with "?". A non-200 answer records
    // a failure but still returns whatever ids the body holds, which is none when it has no items.
    std::vector<std::string> listIds(const std::string& query) {
        const Reply reply = api().get(kPrimaryEvents + query);
        EXPECT_EQ(reply.status, 200) << query << ": " << reply.body;
        return itemIds(reply);
    }
};

// created and updated equal kCalendarNow because CalendarTest::SetUp fixes the store's clock to
// 2025-01-06 08:00 UTC.
TEST_F(CalendarEventsTest, InsertAnswersTheEventWithTheMembersGoogleSets) {
    // 12:00+01:00 is 11:00 UTC, which the answer must give back in the primary calendar's zone as
    // 11:00:00Z (checked below).
    Json body = timedEvent("Lunch", "2025-01-08T12:00:00+01:00", "2025-01-08T13:00:00+01:00");
    body["location"] = "Canteen";
    // An empty array is sent on purpose, so the answer can be checked to leave it out.
    body["recurrence"] = Json::array();
    body["attendees"] = {{{"email", "ann@example.com"}, {"displayName", "Ann"}},
                         {{"email", "me@example.com"}, {"responseStatus", "accepted"}}};
    const Reply reply = api().post(kPrimaryEvents, body);
    ASSERT_EQ(reply.status, 200) << reply.body;
    const Json event = reply.json();
    const std::string id = event["id"];
    // Generated ids are 26 characters from the 32-symbol alphabet 0-9 and a-v.
    EXPECT_THAT(id, MatchesRegex("[0-9a-v]{26}"));
    EXPECT_EQ(event["kind"], "calendar#event");
    EXPECT_THAT(event["etag"].get<std::string>(), MatchesRegex("\"[0-9]+\""));
    EXPECT_EQ(event["status"], "confirmed");
    EXPECT_THAT(event["htmlLink"].get<std::string>(),
                MatchesRegex("https://www\\.google\\.com/calendar/event\\?eid=[A-Za-z0-9_-]+"));
    EXPECT_EQ(event["created"], "2025-01-06T08:00:00.000Z");
    EXPECT_EQ(event["updated"], "2025-01-06T08:00:00.000Z");
    // The primary calendar belongs to the account, so the account is both creator and organizer
    // and is marked self.
    EXPECT_EQ(event["creator"], Json::parse(R"({"email":"me@example.com","self":true})"));
    EXPECT_EQ(event["organizer"], event["creator"]);
    EXPECT_EQ(event["iCalUID"], id + "@google.com");
    EXPECT_EQ(event["sequence"], 0);
    EXPECT_EQ(event["reminders"], Json::parse(R"({"useDefault":true})"));
    EXPECT_EQ(event["start"], Json::parse(R"({"dateTime":"2025-01-08T11:00:00Z"})"))
        << "written in the calendar's zone, UTC";
    EXPECT_FALSE(event.contains("recurrence")) << "empty arrays are left out";
    // Ann sent no responseStatus and gets needsAction. The account's attendee keeps its accepted
    // status and gains organizer and self, because it is the organizer of a primary-calendar
    // event.
    EXPECT_EQ(event["attendees"], Json::parse(R"([
        {"email":"ann@example.com","displayName":"Ann","responseStatus":"needsAction"},
        {"email":"me@example.com","organizer":true,"self":true,"responseStatus":"accepted"}])"));
    // The insert answer, a GET of the event and the stored event must be the same JSON.
    EXPECT_EQ(api().get(eventPath(id)).json(), event);
    EXPECT_EQ(Json(*google_.calendar().event("primary", id)), event);
}

// On a secondary calendar, the calendar itself is the organizer, with its summary as displayName,
// while the creator stays the account.
TEST_F(CalendarEventsTest, AnEventOfASecondaryCalendarIsOrganizedByTheCalendar) {
    // Berlin is chosen so the summer case at the end gets a +02:00 offset.
    const std::string work = google_.calendar().addCalendar("Work", "Europe/Berlin");
    const std::string id = add(allDayEvent("Offsite", "2025-02-03", "2025-02-05"), work);
    const Json event = *google_.calendar().event(work, id);
    EXPECT_EQ(event["organizer"], (Json{{"email", work}, {"displayName", "Work"}, {"self", true}}));
    EXPECT_EQ(event["creator"]["email"], "me@example.com");
    const Json invited = timedEvent("Sync", "2025-02-03T09:00:00Z", "2025-02-03T10:00:00Z");
    // Both the account and the calendar are invited, to see which of them is marked self and which
    // organizer.
    const std::string syncId =
        add({{"summary", "Sync"},
             {"start", invited["start"]},
             {"end", invited["end"]},
             {"attendees", {{{"email", "me@example.com"}}, {{"email", work}}}}},
            work);
    // Neither attendee sent a responseStatus, so both answer needsAction. Only the account's entry
    // is self, and only the calendar's entry is organizer.
    EXPECT_EQ(Json(google_.calendar().event(work, syncId)->at("attendees")),
              Json::parse(R"([{"email":"me@example.com","self":true,"responseStatus":"needsAction"},
                  {"email":")" +
                          work + R"(","organizer":true,"responseStatus":"needsAction"}])"));
    EXPECT_EQ(api().get("/calendar/v3/calendars/" + work + "/events/" + id).json()["id"], id);
    // An event is found only under the calendar that holds it.
    EXPECT_EQ(api().get(eventPath(id)).status, 404) << "the event is not in the primary calendar";

    // Timed events come back in the calendar's zone, summer time included.
    const Json summer =
        api()
            .post("/calendar/v3/calendars/" + work + "/events",
                  timedEvent("Call", "2025-07-01T08:00:00Z", "2025-07-01T09:30:00-01:00"))
            .json();
    // 08:00Z in July is 10:00 Berlin summer time. The end, 09:30-01:00, is 10:30Z, which is
    // 12:30+02:00.
    EXPECT_EQ(summer["start"]["dateTime"], "2025-07-01T10:00:00+02:00");
    EXPECT_EQ(summer["end"]["dateTime"], "2025-07-01T12:30:00+02:00");
}

// Each case is posted on its own, and each must be refused with Google's exact body and leave no
// event in the store.
TEST_F(CalendarEventsTest, InvalidEventsAreRefusedInGooglesWords) {
    const Json timed = timedEvent("x", "2025-01-08T10:00:00Z", "2025-01-08T11:00:00Z");
    // Each call copies the valid timed body. A null value erases the member, and any other value
    // replaces it.
    const auto with = [&](const char* member, const Json& value) {
        Json body = timed;
        if (value.is_null()) {
            body.erase(member);
        } else {
            body[member] = value;
        }
        return body;
    };
    struct Case {
        Json body;
        std::string message;
        std::string reason;
    };
    // The body with neither start nor end answers "Missing end time.", so the end is checked
    // before the start. A start holding only a timeZone counts as missing. An end at 09:00 before
    // a 10:00 start, or an all-day event with equal dates, is an empty range. A recurrence needs a
    // start timeZone, which the offsets in the times do not supply.
    const Case cases[] = {
        {with("end", nullptr), "Missing end time.", "required"},
        {Json{{"summary", "nothing"}}, "Missing end time.", "required"},
        {with("start", nullptr), "Missing start time.", "required"},
        {with("start", {{"timeZone", "UTC"}}), "Missing start time.", "required"},
        {with("end", {{"dateTime", "2025-01-08T09:00:00Z"}}), "The specified time range is empty.",
         "timeRangeEmpty"},
        {allDayEvent("x", "2025-01-08", "2025-01-08"), "The specified time range is empty.",
         "timeRangeEmpty"},
        {with("start", {{"date", "2025-01-08"}, {"dateTime", "2025-01-08T10:00:00Z"}}),
         "Invalid start time.", "invalid"},
        {with("end", {{"date", "2025-01-09"}}),
         "Start and end times must either both be date or both be dateTime.", "invalid"},
        {with("start", {{"dateTime", "2025-01-08T10:00:00"}}),
         "Missing time zone definition for start time.", "required"},
        {with("end", {{"dateTime", "2025-01-08T11:00:00Z"}, {"timeZone", "Mars/Olympus"}}),
         "Invalid time zone definition for end time.", "invalid"},
        {with("start", {{"dateTime", "8 Jan 2025 10:00"}}), "Invalid start time.", "invalid"},
        {allDayEvent("x", "2025-02-30", "2025-03-01"), "Invalid start time.", "invalid"},
        {with("recurrence", {"RRULE:FREQ=DAILY"}), "Missing time zone definition for start time.",
         "required"},
        {with("attendees", {{{"displayName", "No address"}}}), "Missing attendee email.",
         "required"},
        {with("id", "UPPER-case"), "Invalid resource id value.", "invalid"},
    };
    for (const Case& c : cases) {
        const Reply reply = api().post(kPrimaryEvents, c.body);
        EXPECT_EQ(reply.status, 400) << c.body;
        // Only timeRangeEmpty is reported in the "calendar" domain; every other reason here uses
        // "global".
        EXPECT_EQ(reply.json(), calendarError(400, c.message, c.reason, "INVALID_ARGUMENT",
                                              c.reason == "timeRangeEmpty" ? "calendar" : "global"))
            << c.body;
    }
    EXPECT_THAT(google_.calendar().events("primary"), IsEmpty());
}

// The id "UPPER-case" is refused in the test above, while lowercase letters and digits are kept. A
// second insert with a taken id gets 409.
TEST_F(CalendarEventsTest, AClientChosenIdIsKeptAndCannotBeTakenTwice) {
    Json body = timedEvent("x", "2025-01-08T10:00:00Z", "2025-01-08T11:00:00Z");
    body["id"] = "brisvane0001";
    EXPECT_EQ(api().post(kPrimaryEvents, body).json()["id"], "brisvane0001");
    const Reply again = api().post(kPrimaryEvents, body);
    EXPECT_EQ(again.status, 409);
    EXPECT_EQ(again.json()["error"]["message"], "The requested identifier already exists.");
}

TEST_F(CalendarEventsTest, UnknownCalendarsAndEventsAreNotFound) {
    const Json notFound = calendarError(404, "Not Found", "notFound", "NOT_FOUND");
    const Json body = timedEvent("x", "2025-01-08T10:00:00Z", "2025-01-08T11:00:00Z");
    // %40 is the URL-encoded @. The calendar does not exist, so both list and insert on it answer
    // 404.
    const std::string elsewhere = "/calendar/v3/calendars/nobody%40example.com/events";
    EXPECT_EQ(api().get(elsewhere).json(), notFound);
    EXPECT_EQ(api().post(elsewhere, body).json(), notFound);
    EXPECT_EQ(api().get(eventPath("nosuchevent")).json(), notFound);
    // put is the fixture's helper, which sends the PUT through its own httplib client.
    EXPECT_EQ(put(eventPath("nosuchevent"), body).json(), notFound);
    const Reply deleted = api().del(eventPath("nosuchevent"));
    EXPECT_EQ(deleted.status, 404);
    EXPECT_EQ(deleted.json(), notFound);
}

// PUT replaces the whole event. The server-owned members created, id and etag survive or are
// renewed, while anything the body leaves out is gone.
TEST_F(CalendarEventsTest, UpdateReplacesTheEventAndKeepsWhatGoogleOwns) {
    Json original = timedEvent("Review", "2025-01-08T10:00:00Z", "2025-01-08T11:00:00Z");
    original["description"] = "Bring the draft";
    const Json inserted = api().post(kPrimaryEvents, original).json();
    const std::string id = inserted["id"];

    // Moves the clock forward 60000 ms, one minute, so updated becomes 08:01:00.000Z while created
    // stays 08:00.
    google_.calendar().setNowMillis(kCalendarNow + 60000);
    const Json renamed =
        timedEvent("Design review", "2025-01-08T10:00:00Z", "2025-01-08T11:00:00Z");
    const Reply first = put(eventPath(id), renamed);
    ASSERT_EQ(first.status, 200) << first.body;
    const Json afterRename = first.json();
    EXPECT_EQ(afterRename["summary"], "Design review");
    EXPECT_FALSE(afterRename.contains("description")) << "an update replaces the whole event";
    EXPECT_NE(afterRename["etag"], inserted["etag"]);
    EXPECT_EQ(afterRename["created"], inserted["created"]);
    EXPECT_EQ(afterRename["updated"], "2025-01-06T08:01:00.000Z");
    // sequence stays 0 after a title change and rises to 1 only when the times move, as the next
    // PUT checks.
    EXPECT_EQ(afterRename["sequence"], 0) << "a new title does not move the event";

    const Json moved = timedEvent("Design review", "2025-01-09T10:00:00Z", "2025-01-09T11:00:00Z");
    EXPECT_EQ(put(eventPath(id), moved).json()["sequence"], 1);
    EXPECT_EQ(api().get(eventPath(id)).json()["start"]["dateTime"], "2025-01-09T10:00:00Z");
}

// The order matters here. The first PUT changes the etag that the second one reuses, and the
// raised sequence of 3 is what makes 2 too low.
TEST_F(CalendarEventsTest, UpdateChecksTheEtagTheSequenceAndTheTimes) {
    const Json inserted =
        api()
            .post(kPrimaryEvents, timedEvent("x", "2025-01-08T10:00:00Z", "2025-01-08T11:00:00Z"))
            .json();
    const std::string id = inserted["id"];
    Json later = timedEvent("x", "2025-01-10T10:00:00Z", "2025-01-10T11:00:00Z");
    // A client may raise the sequence, and the stored value becomes 3.
    later["sequence"] = 3;
    // Nothing has changed since the insert, so its etag still matches.
    const Reply current = put(eventPath(id), later, {{"If-Match", inserted["etag"]}});
    ASSERT_EQ(current.status, 200) << current.body;
    EXPECT_EQ(current.json()["sequence"], 3);

    // The same If-Match is now stale because the PUT above gave the event a new etag, and it
    // answers 412 conditionNotMet.
    const Reply stale = put(eventPath(id), later, {{"If-Match", inserted["etag"]}});
    EXPECT_EQ(stale.status, 412);
    EXPECT_EQ(stale.json()["error"]["errors"][0]["reason"], "conditionNotMet");
    // 2 is below the stored 3, so the update is refused with invalidSequenceValue.
    later["sequence"] = 2;
    const Reply behind = put(eventPath(id), later);
    EXPECT_EQ(behind.status, 400);
    EXPECT_EQ(behind.json()["error"]["errors"][0]["reason"], "invalidSequenceValue");
    const Reply noEnd = put(eventPath(id), Json{{"start", {{"date", "2025-01-10"}}}});
    EXPECT_EQ(noEnd.json()["error"]["message"], "Missing end time.");
    // None of the refused updates touched the stored event, so its sequence is still 3.
    EXPECT_EQ(google_.calendar().event("primary", id)->at("sequence"), 3);
}

// Deleting answers 204 with an empty body, and the event stays readable as cancelled. A second
// delete answers 410 in the default "global" domain with status UNKNOWN.
TEST_F(CalendarEventsTest, DeleteCancelsTheEventThenAnswersGone) {
    const std::string id = add(timedEvent("x", "2025-01-08T10:00:00Z", "2025-01-08T11:00:00Z"));
    const Reply deleted = api().del(eventPath(id) + "?sendUpdates=all");
    EXPECT_EQ(deleted.status, 204);
    EXPECT_EQ(deleted.body, "");
    EXPECT_EQ(api().get(eventPath(id)).json()["status"], "cancelled");
    const Reply again = api().del(eventPath(id));
    EXPECT_EQ(again.status, 410);
    EXPECT_EQ(again.json(), calendarError(410, "Resource has been deleted", "deleted", "UNKNOWN"));
}

// Notification parameters change no answer here, but the request log keeps their query values.
// Each method is called once, so [0] is that call.
TEST_F(CalendarEventsTest, NotificationChoicesAreAcceptedAndLogged) {
    const Json body = timedEvent("x", "2025-01-08T10:00:00Z", "2025-01-08T11:00:00Z");
    const std::string id =
        api().post(kPrimaryEvents + "?sendNotifications=true", body).json()["id"];
    // The reply is ignored; only the logged query value is checked.
    put(eventPath(id) + "?sendUpdates=externalOnly", body);
    api().del(eventPath(id) + "?sendNotifications=false&sendUpdates=none");
    EXPECT_EQ(google_.requests("calendar.events.insert")[0].queryValue("sendNotifications"),
              "true");
    EXPECT_EQ(google_.requests("calendar.events.update")[0].queryValue("sendUpdates"),
              "externalOnly");
    const RecordedRequest removal = google_.requests("calendar.events.delete")[0];
    EXPECT_EQ(removal.queryValue("sendNotifications"), "false");
    EXPECT_EQ(removal.queryValue("sendUpdates"), "none");
}

// 252 events are two more than Google's 250-item default page. maxResults=2500 fits them all in
// one page, until setPageSize caps each page at 100 whatever maxResults asks.
TEST_F(CalendarEventsTest, ListPagesBy250AsGoogleOrByTheEmulatorsPageSize) {
    for (int i = 0; i < 252; ++i)
        add(timedEvent("e" + std::to_string(i), "2025-01-08T10:00:00Z", "2025-01-08T11:00:00Z"));
    const Json first = api().get(kPrimaryEvents).json();
    EXPECT_EQ(first["kind"], "calendar#events");
    // The primary calendar's list answer is named by the account email, and its zone is UTC.
    EXPECT_EQ(first["summary"], "me@example.com");
    EXPECT_EQ(first["timeZone"], "UTC");
    // No event has changed since the fixed clock time, so the list's updated equals kCalendarNow.
    EXPECT_EQ(first["updated"], "2025-01-06T08:00:00.000Z");
    EXPECT_EQ(first["items"].size(), 250u);
    const Json rest =
        api()
            .get(kPrimaryEvents + "?pageToken=" + first["nextPageToken"].get<std::string>())
            .json();
    EXPECT_EQ(rest["items"].size(), 2u);
    // The last page ends with e251, the last event added, and carries no nextPageToken.
    EXPECT_EQ(rest["items"][1]["summary"], "e251");
    EXPECT_FALSE(rest.contains("nextPageToken"));
    EXPECT_EQ(api().get(kPrimaryEvents + "?maxResults=2500").json()["items"].size(), 252u);

    google_.setPageSize(100);
    EXPECT_EQ(api().get(kPrimaryEvents + "?maxResults=2500").json()["items"].size(), 100u);
}

// Matching ignores case and works inside words: "numb" finds "numbers". Every space-separated term
// must match, so "london budget" finds only the review and "london paris" finds nothing. Location,
// description, attendee names and emails, and the organizer all count.
TEST_F(CalendarEventsTest, QMatchesEveryTermInTextPeopleAndPlaceIgnoringCase) {
    Json dinner = timedEvent("Dinner at Rosa's", "2025-01-08T19:00:00Z", "2025-01-08T21:00:00Z");
    dinner["id"] = "dinner01";
    dinner["location"] = "Soho, London";
    dinner["attendees"] = {{{"email", "ann.smith@example.com"}, {"displayName", "Ann Smith"}}};
    Json review = timedEvent("Budget review", "2025-01-09T09:00:00Z", "2025-01-09T10:00:00Z");
    review["id"] = "budget01";
    review["description"] = "Q1 numbers for the London office";
    add(dinner);
    add(review);
    struct Case {
        std::string q;
        std::vector<std::string> ids;
    };
    // %40 encodes @ and %20 a space. Ids come back in the order the events were added.
    const Case cases[] = {
        {"london", {"dinner01", "budget01"}},
        {"DINNER", {"dinner01"}},
        {"ann", {"dinner01"}},
        {"ann.smith%40example.com", {"dinner01"}},
        {"london%20budget", {"budget01"}},
        {"london%20paris", {}},
        {"me%40example.com", {"dinner01", "budget01"}},  // the organizer
        {"numb", {"budget01"}},
    };
    for (const Case& c : cases) EXPECT_EQ(listIds("?q=" + c.q), c.ids) << c.q;
}

// The primary calendar is set to Berlin, UTC+1 in January, so the all-day event of 9 January runs
// from 8 Jan 23:00Z to 9 Jan 23:00Z. An event is kept when it ends after timeMin and starts before
// timeMax.
TEST_F(CalendarEventsTest, TimeRangeKeepsEventsThatOverlapIt) {
    google_.calendar().setTimeZone("primary", "Europe/Berlin");
    Json early = timedEvent("early", "2025-01-08T08:00:00Z", "2025-01-08T09:00:00Z");
    early["id"] = "morning01";
    Json late = timedEvent("late", "2025-01-08T15:00:00Z", "2025-01-08T16:00:00Z");
    late["id"] = "afternoon01";
    Json day = allDayEvent("day", "2025-01-09", "2025-01-10");  // 8 Jan 23:00 UTC to 9 Jan 23:00
    day["id"] = "alldate01";
    add(early);
    add(late);
    add(day);
    struct Case {
        std::string range;
        std::vector<std::string> ids;
    };
    // %2B encodes +. 10:00+01:00 is 09:00Z, where morning01 ends, so it is out. 16:30+01:00 is
    // 15:30Z, after afternoon01 starts at 15:00 but before the all-day event starts at 23:00Z. The
    // last case gives timeMax first, so parameter order does not matter.
    const Case cases[] = {
        {"timeMin=2025-01-08T09:00:00Z", {"afternoon01", "alldate01"}},  // ending at timeMin is out
        {"timeMin=2025-01-08T08:59:00Z", {"morning01", "afternoon01", "alldate01"}},
        {"timeMax=2025-01-08T15:00:00Z", {"morning01"}},      // starting at timeMax is out
        {"timeMax=2025-01-08T15:00:00.500Z", {"morning01"}},  // its milliseconds are ignored
        {"timeMin=2025-01-08T08:30:00Z&timeMax=2025-01-08T08:45:00Z", {"morning01"}},
        {"timeMin=2025-01-08T10:00:00%2B01:00&timeMax=2025-01-08T16:30:00%2B01:00",
         {"afternoon01"}},
        {"timeMin=2025-01-09T22:59:00Z", {"alldate01"}},
        {"timeMin=2025-01-09T23:00:00Z", {}},
        {"timeMax=2025-01-08T23:01:00Z&timeMin=2025-01-08T22:00:00Z", {"alldate01"}},
    };
    for (const Case& c : cases) EXPECT_EQ(listIds("?" + c.range), c.ids) << c.range;

    // timeMin after timeMax is refused like an empty event range, in the "calendar" domain.
    const Reply empty =
        api().get(kPrimaryEvents + "?timeMin=2025-01-09T00:00:00Z&timeMax=2025-01-08T00:00:00Z");
    EXPECT_EQ(empty.json(), calendarError(400, "The specified time range is empty.",
                                          "timeRangeEmpty", "INVALID_ARGUMENT", "calendar"));
    // A bare date is not accepted for timeMin.
    EXPECT_EQ(api().get(kPrimaryEvents + "?timeMin=2025-01-09").status, 400);
}

// A recurring event overlaps a range up to its UNTIL date rather than its first occurrence only.
// The first occurrence is a Tuesday, 7 January, so 25 February is the last weekly one before 1
// March.
TEST_F(CalendarEventsTest, ARecurringEventOverlapsUntilItsRuleEnds) {
    Json weekly = timedEvent("Yoga", "2025-01-07T18:00:00Z", "2025-01-07T19:00:00Z");
    weekly["id"] = "pilates01";
    // A recurrence requires a timeZone on the start, as the refusal cases show, so both ends get
    // one.
    weekly["start"]["timeZone"] = "UTC";
    weekly["end"]["timeZone"] = "UTC";
    weekly["recurrence"] = {"RRULE:FREQ=WEEKLY;UNTIL=20250301T000000Z"};
    add(weekly);
    EXPECT_EQ(listIds("?timeMin=2025-02-20T00:00:00Z"), (std::vector<std::string>{"pilates01"}));
    EXPECT_THAT(listIds("?timeMin=2025-03-05T00:00:00Z"), IsEmpty());
    // Its earliest start equals timeMax, and an event starting at timeMax is out.
    EXPECT_THAT(listIds("?timeMax=2025-01-07T18:00:00Z"), IsEmpty());
    EXPECT_EQ(google_.calendar().event("primary", "pilates01")->at("recurrence")[0],
              "RRULE:FREQ=WEEKLY;UNTIL=20250301T000000Z");
}

// The clock moves one hour, to 09:00Z, before the delete, so the deleted event's updated time is
// later than that of the event kept at 08:00.
TEST_F(CalendarEventsTest, DeletedEventsShowOnRequestAndToUpdatedMin) {
    const std::string kept =
        add(timedEvent("kept", "2025-01-08T10:00:00Z", "2025-01-08T11:00:00Z"));
    const std::string gone =
        add(timedEvent("gone", "2025-01-08T12:00:00Z", "2025-01-08T13:00:00Z"));
    google_.calendar().setNowMillis(kCalendarNow + 3600000);
    ASSERT_EQ(api().del(eventPath(gone)).status, 204);
    EXPECT_EQ(listIds(""), (std::vector<std::string>{kept}));
    EXPECT_EQ(listIds("?showDeleted=true"), (std::vector<std::string>{kept, gone}));
    // updatedMin 08:30 keeps only events changed after it, and a deleted one is listed there even
    // without showDeleted.
    EXPECT_EQ(listIds("?updatedMin=2025-01-06T08:30:00Z"), (std::vector<std::string>{gone}));
    // The list's updated follows the latest change, which is the 09:00 delete.
    EXPECT_EQ(api().get(kPrimaryEvents).json()["updated"], "2025-01-06T09:00:00.000Z");
}

// later is added first and updated one second before sooner. Ordering by start therefore gives
// sooner first, while ordering by updated gives later first.
TEST_F(CalendarEventsTest, OrderByStartTimeNeedsSingleEvents) {
    const std::string later = add(timedEvent("b", "2025-01-09T10:00:00Z", "2025-01-09T11:00:00Z"));
    google_.calendar().setNowMillis(kCalendarNow + 1000);
    const std::string sooner = add(timedEvent("a", "2025-01-08T10:00:00Z", "2025-01-08T11:00:00Z"));
    EXPECT_EQ(listIds("?singleEvents=true&orderBy=startTime"),
              (std::vector<std::string>{sooner, later}));
    EXPECT_EQ(listIds("?orderBy=updated"), (std::vector<std::string>{later, sooner}));
    // Without singleEvents=true, startTime ordering is refused with Google's message.
    const Reply refused = api().get(kPrimaryEvents + "?orderBy=startTime");
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(refused.json()["error"]["message"],
              "The requested ordering is not available for the particular query.");
}

// Each filter is "key=value", with %3D encoding the =. Several filters must all match, and a key
// is looked up only in the scope the parameter names.
TEST_F(CalendarEventsTest, ExtendedPropertiesFilterTheList) {
    Json tagged = timedEvent("x", "2025-01-08T10:00:00Z", "2025-01-08T11:00:00Z");
    tagged["extendedProperties"] = {{"private", {{"recordId", "R-7"}}},
                                    {"shared", {{"team", "ops"}}}};
    const std::string id = add(tagged);
    add(timedEvent("y", "2025-01-08T10:00:00Z", "2025-01-08T11:00:00Z"));
    EXPECT_EQ(listIds("?privateExtendedProperty=recordId%3DR-7"), (std::vector<std::string>{id}));
    EXPECT_EQ(listIds("?sharedExtendedProperty=team%3Dops&privateExtendedProperty=recordId%3DR-7"),
              (std::vector<std::string>{id}));
    EXPECT_THAT(listIds("?sharedExtendedProperty=recordId%3DR-7"), IsEmpty());
}

TEST_F(CalendarEventsTest, FieldsKeepOnlyTheMembersNamed) {
    // A page of 2 with three events forces a nextPageToken, which is dropped unless fields names
    // it.
    google_.setPageSize(2);
    const std::string a = add(timedEvent("a", "2025-01-08T10:00:00Z", "2025-01-08T11:00:00Z"));
    const std::string b = add(timedEvent("b", "2025-01-08T10:00:00Z", "2025-01-08T11:00:00Z"));
    add(timedEvent("c", "2025-01-08T10:00:00Z", "2025-01-08T11:00:00Z"));

    const Json idsOnly = api().get(kPrimaryEvents + "?fields=items(id)").json();
    EXPECT_EQ(idsOnly, (Json{{"items", {{{"id", a}}, {{"id", b}}}}}));
    const Json withToken = api().get(kPrimaryEvents + "?fields=nextPageToken,items(id)").json();
    ASSERT_TRUE(withToken.contains("nextPageToken"));
    EXPECT_EQ(withToken, (Json{{"nextPageToken", withToken["nextPageToken"]},
                               {"items", {{{"id", a}}, {{"id", b}}}}}));
    // A slash selects a nested member: start/dateTime keeps only dateTime inside start.
    EXPECT_EQ(api().get(eventPath(a) + "?fields=id,start/dateTime").json(),
              (Json{{"id", a}, {"start", {{"dateTime", "2025-01-08T10:00:00Z"}}}}));
    // An unbalanced parenthesis is refused, and the message repeats the selection as given.
    const Reply broken = api().get(kPrimaryEvents + "?fields=items(id");
    EXPECT_EQ(broken.status, 400);
    EXPECT_EQ(broken.json()["error"]["message"], "Invalid field selection items(id");
}

// These requests still answer 200, but each records one contract violation naming the method, the
// parameter and why the answer is not Google's. The list is cleared after every case so the next
// case sees only its own violation.
TEST_F(CalendarEventsTest, AnswersTheEmulatorCannotGiveFaithfullyAreReported) {
    Json daily = timedEvent("Stand-up", "2025-01-08T09:00:00Z", "2025-01-08T09:15:00Z");
    daily["start"]["timeZone"] = "UTC";
    daily["end"]["timeZone"] = "UTC";
    daily["recurrence"] = {"RRULE:FREQ=DAILY"};
    const std::string id = add(daily);
    struct Case {
        std::string target;
        std::string violation;
    };
    const Case cases[] = {
        {kPrimaryEvents + "?singleEvents=true",
         "calendar.events.list: singleEvents=true: the instances of " + id + " are not expanded"},
        {kPrimaryEvents + "?timeZone=Mars%2FOlympus",
         "calendar.events.list: timeZone=Mars/Olympus: no time zone the emulator knows"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(api().get(c.target).status, 200) << c.target;
        EXPECT_THAT(google_.contractViolations(), ElementsAre(c.violation)) << c.target;
        google_.clearContractViolations();
    }
    // An expected zone and singleEvents=false record no violation.
    EXPECT_EQ(api().get(kPrimaryEvents + "?timeZone=UTC&singleEvents=false").status, 200);
    EXPECT_THAT(google_.contractViolations(), IsEmpty());
}

// 10:00Z is 15:30 in Kolkata at +05:30, and 11:30Z is 17:00. All-day dates are not shifted. New
// York in January is -05:00, so the start is 05:00. Without timeZone, the primary calendar's UTC
// gives the Z form.
TEST_F(CalendarEventsTest, TimesComeInTheZoneTheRequestNames) {
    const std::string id = add(timedEvent("x", "2025-01-08T10:00:00Z", "2025-01-08T11:30:00Z"));
    add(allDayEvent("y", "2025-01-09", "2025-01-10"));
    const Json list = api().get(kPrimaryEvents + "?timeZone=Asia%2FKolkata").json();
    EXPECT_EQ(list["timeZone"], "Asia/Kolkata");
    EXPECT_EQ(list["items"][0]["start"]["dateTime"], "2025-01-08T15:30:00+05:30");
    EXPECT_EQ(list["items"][0]["end"]["dateTime"], "2025-01-08T17:00:00+05:30");
    EXPECT_EQ(list["items"][1]["start"], Json::parse(R"({"date":"2025-01-09"})"));
    EXPECT_EQ(api().get(eventPath(id) + "?timeZone=America%2FNew_York").json()["start"]["dateTime"],
              "2025-01-08T05:00:00-05:00");
    EXPECT_EQ(api().get(eventPath(id)).json()["start"]["dateTime"], "2025-01-08T10:00:00Z");
}

// With more attendees than maxAttendees, only the account's own entry is kept and attendeesOmitted
// is set. When the count equals the limit, all are listed and the flag is absent.
TEST_F(CalendarEventsTest, OverMaxAttendeesOnlyTheAccountsAttendanceIsAnswered) {
    Json meeting = timedEvent("x", "2025-01-08T10:00:00Z", "2025-01-08T11:00:00Z");
    meeting["attendees"] = {{{"email", "ann@example.com"}},
                            {{"email", "me@example.com"}, {"responseStatus", "accepted"}},
                            {{"email", "sam@example.com"}}};
    const std::string id = add(meeting);
    const Json limited = api().get(eventPath(id) + "?maxAttendees=2").json();
    EXPECT_EQ(limited["attendees"], Json::parse(R"([{"email":"me@example.com","organizer":true,
        "self":true,"responseStatus":"accepted"}])"));
    EXPECT_EQ(limited["attendeesOmitted"], true);
    const Json listed = api().get(kPrimaryEvents + "?maxAttendees=3").json()["items"][0];
    EXPECT_EQ(listed["attendees"].size(), 3u);
    EXPECT_FALSE(listed.contains("attendeesOmitted"));
}

// The emulator answers this sync token with 410 fullSyncRequired, telling the client to list
// everything again.
TEST_F(CalendarEventsTest, ASyncTokenAsksForAFullSync) {
    const Reply reply = api().get(kPrimaryEvents + "?syncToken=CPDAlvWDx70CEPDAlvWDx70CGAU%3D");
    EXPECT_EQ(reply.status, 410);
    EXPECT_EQ(reply.json(),
              calendarError(410, "Sync token is no longer valid, a full sync is required.",
                            "fullSyncRequired", "UNKNOWN", "calendar"));
}

}  // namespace
}  // namespace brisvane::fake::test
