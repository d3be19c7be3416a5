// Google Calendar through the host as FileMaker calls it: calendars walked
// and opened, their properties, events listed, filtered, opened, created,
// updated and deleted, and event fields by name, checked against the
// emulator's calendars and request log.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/functions/signed_in_fixture.h"

namespace brisvane::testing {
namespace {

using ::testing::AnyOf;
using ::testing::ElementsAre;
using ::testing::Eq;
using ::testing::UnorderedElementsAre;
using Json = nlohmann::ordered_json;

// gtest takes ownership of the registered FunctionEnvironment; the pointer is kept only so that
// the registration runs during static initialisation, before any test starts.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new FunctionEnvironment);

// Each bound carries only a "dateTime" member and never "date", so every seeded event is timed.
// For example, timed("Lunch", "2025-01-07T12:00:00Z", "2025-01-07T13:00:00Z") yields
// {"summary":"Lunch","start":{"dateTime":...},"end":{"dateTime":...}}, with keys in this order
// because the JSON is ordered.
Json timed(const std::string& summary, const std::string& start, const std::string& end) {
    return {{"summary", summary}, {"start", {{"dateTime", start}}}, {"end", {{"dateTime", end}}}};
}

// Signed in, with two calendars added beside the primary one: Work holds two timed events and Home
// holds one. Tests compare against the IDs the emulator assigned, never against fixed strings.
class CalendarFunctionsTest : public SignedInFunctionTest {
protected:
    void SetUp() override {
        SignedInFunctionTest::SetUp();
        auto& calendars = google_.calendar();
        primary_ = calendars.primaryId();
        work_ = calendars.addCalendar("Work", "UTC", "Meetings");
        home_ = calendars.addCalendar("Home", "UTC");
        review_ = calendars.addEvent(
            work_, timed("Team budget review", "2025-01-06T10:00:00Z", "2025-01-06T11:00:00Z"));
        lunch_ = calendars.addEvent(work_,
                                    timed("Lunch", "2025-01-07T12:00:00Z", "2025-01-07T13:00:00Z"));
        plumber_ = calendars.addEvent(
            home_, timed("Plumber", "2025-01-09T08:00:00Z", "2025-01-09T09:00:00Z"));
        // Clears the seeding requests from the log, so the counts the tests take, such as three
        // events.get, cover only what the plug-in itself sent.
        google_.clearRequests();
    }

    // The type goes to the host only when one is given, so a one-argument call reaches it without
    // an empty second parameter.
    std::string fieldValue(const std::string& name, const std::string& type = "") {
        if (type.empty()) return callWith("ZORV_GetFieldValue", {name});
        return callWith("ZORV_GetFieldValue", {name, type});
    }
    // Follows the same rule as fieldValue: an empty type leaves the third argument out entirely.
    std::string setField(const std::string& name, const std::string& value,
                         const std::string& type = "") {
        if (type.empty()) return callWith("ZORV_SetFieldValue", {name, value});
        return callWith("ZORV_SetFieldValue", {name, value, type});
    }

    // A new event in the current calendar with a start and an end.
    void startEvent(const std::string& summary) {
        // ASSERT inside a void helper returns only from the helper, but gtest still marks the test
        // failed. Dates here are month-day-year with a 12-hour clock.
        ASSERT_EQ(call("ZORV_NewRecord", {"calendar"}), "0") << errorText();
        ASSERT_EQ(setField("summary", summary), "0");
        ASSERT_EQ(setField("start", "02-03-2025 10:00 AM"), "0") << errorText();
        ASSERT_EQ(setField("end", "02-03-2025 11:00 AM"), "0");
    }

    // Refilled in each SetUp, because the emulator assigns fresh IDs to every test.
    std::string primary_, work_, home_;
    std::string review_, lunch_, plumber_;
};

// "Calendar" with a capital is accepted as the folder type. The primary calendar has no events, so
// the record walk opens on Work by stepping one folder on.
TEST_F(CalendarFunctionsTest, CalendarsAndTheirEventsWalkToEnd) {
    std::vector<std::string> calendars{call("ZORV_GetFirstFolder", {"Calendar"})};
    for (const std::string& id : walk("ZORV_GetNextFolder")) calendars.push_back(id);
    EXPECT_THAT(calendars, ElementsAre(primary_, work_, home_));
    // A walk that has answered END keeps answering END.
    EXPECT_EQ(call("ZORV_GetNextFolder"), "END");
    // After the walk has ended, the current folder is still the last calendar visited, Home.
    EXPECT_EQ(call("ZORV_GetFolderProperty", {"SUMMARY"}), "Home");

    ASSERT_EQ(call("ZORV_GetFirstFolder", {"calendar"}), primary_);
    ASSERT_EQ(call("ZORV_GetNextFolder"), work_);
    // The count covers the folder the walk stands on, Work, which holds two events.
    EXPECT_EQ(call("ZORV_GetRecordCount"), "2");
    std::vector<std::string> events{call("ZORV_GetFirstRecord")};
    for (const std::string& id : walk("ZORV_GetNextRecord")) events.push_back(id);
    EXPECT_THAT(events, UnorderedElementsAre(review_, lunch_));
    EXPECT_EQ(call("ZORV_GetNextRecord"), "END");
    EXPECT_EQ(errorText(), kSuccessText);

    // GetAllRecords starts a walk across every calendar, so GetNextRecord goes on to reach Plumber
    // in Home: three events in all.
    std::vector<std::string> all{call("ZORV_GetAllRecords", {"Event"})};
    for (const std::string& id : walk("ZORV_GetNextRecord")) all.push_back(id);
    EXPECT_THAT(all, UnorderedElementsAre(review_, lunch_, plumber_));
}

TEST_F(CalendarFunctionsTest, ACalendarOpenedByIdReadsItsPropertiesByTheirExactName) {
    ASSERT_EQ(callWith("ZORV_OpenFolder", {work_, "Calendar"}), "0") << errorText();
    EXPECT_EQ(call("ZORV_GetFolderProperty", {"summary"}), "Work");
    EXPECT_EQ(call("ZORV_GetFolderProperty", {"description"}), "Meetings");
    // Property names match exactly: "Summary" answers an empty value with the success text, not an
    // error.
    EXPECT_EQ(call("ZORV_GetFolderProperty", {"Summary"}), "");
    EXPECT_EQ(errorText(), kSuccessText);
    EXPECT_EQ(call("ZORV_GetRecordCount"), "2");

    // An ID no calendar has fails with -16003.
    EXPECT_EQ(call("ZORV_OpenFolder", {"nosuchcalendar", "calendar"}), "!!ERROR!!");
    EXPECT_EQ(errorCode(), "-16003");
}

// A walk step or a session load resets the opened-calendar flag but keeps the
// calendar: listing and creating still take it as it is.
TEST_F(CalendarFunctionsTest, AnOpenedCalendarServesAfterTheFlagWasReset) {
    ASSERT_EQ(callWith("ZORV_OpenFolder", {work_, "calendar"}), "0");
    EXPECT_EQ(call("ZORV_GetNextFolder"), "!!ERROR!!");
    EXPECT_THAT(call("ZORV_GetFirstRecord"), AnyOf(Eq(review_), Eq(lunch_)));
    EXPECT_EQ(errorText(), kSuccessText);
    // Reloading the session does not lose the opened calendar either. NewFolder still succeeds and
    // sends one insert whose body carries the summary.
    ASSERT_EQ(loadSession(demoSession()), "0");
    EXPECT_EQ(call("ZORV_NewFolder", {"Projects"}), "0") << errorText();
    const auto inserts = google_.requests("calendar.calendars.insert");
    ASSERT_EQ(inserts.size(), 1u);
    EXPECT_EQ(Json::parse(inserts[0].body)["summary"], "Projects");
}

// Both search filters target the opened calendar, which holds only one event that both words
// match.
TEST_F(CalendarFunctionsTest, TheSearchLinesOfAFilterAreSentAsOneQ) {
    ASSERT_EQ(callWith("ZORV_OpenFolder", {work_, "calendar"}), "0");
    ASSERT_EQ(call("ZORV_FilterByField", {"summary", "team"}), "0") << errorText();
    ASSERT_EQ(call("ZORV_FilterByField", {"text", "budget", "1"}), "0");
    ASSERT_EQ(call("ZORV_FilterByField", {"timeMin", "01-01-2025", "1"}), "0");
    EXPECT_EQ(call("ZORV_GetFirstRecord"), review_);
    EXPECT_EQ(call("ZORV_GetNextRecord"), "END");
    const auto lists = google_.requests("calendar.events.list");
    ASSERT_EQ(lists.size(), 1u);
    // "team" and "budget" are joined with one space into a single q parameter, not sent as two.
    EXPECT_EQ(lists[0].queryValue("q"), "team budget");
    // The timeMin filter line does not become the timeMin query parameter.
    EXPECT_FALSE(lists[0].queryValue("timeMin"));
}

// With no calendar opened, the ID is tried against each calendar in walk order.
TEST_F(CalendarFunctionsTest, AnEventInTheThirdCalendarOpensByItsIdAlone) {
    ASSERT_EQ(callWith("ZORV_OpenRecord", {plumber_, "event"}), "0") << errorText();
    EXPECT_EQ(fieldValue("summary"), "Plumber");
    EXPECT_EQ(fieldValue("start"), "01-09-2025 08:00:00 AM");
    // Primary, Work and Home are each asked in turn, so finding Plumber takes three gets.
    EXPECT_EQ(google_.requestCount("calendar.events.get"), 3u);
    EXPECT_EQ(call("ZORV_OpenRecord", {"nosuchevent", "calendar"}), "!!ERROR!!");
    EXPECT_EQ(errorCode(), "-16003");
}

// An empty option asks for notifications ("true") on both the insert and the update. "DONTSEND"
// leaves the parameter out of both.
TEST_F(CalendarFunctionsTest, NewAndExistingEventsSaveWithAndWithoutNotifications) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"", "true"},
        {"DONTSEND", std::nullopt},
    };
    ASSERT_EQ(callWith("ZORV_OpenFolder", {work_, "calendar"}), "0");
    for (const auto& [optParams, sendNotifications] : cases) {
        SCOPED_TRACE(optParams);
        google_.clearRequests();
        startEvent("Planning");
        ASSERT_EQ(setField("attendees", "ann@example.com", "optional"), "0");
        ASSERT_EQ(setField("sharedextendedproperties", "project=Brisvane"), "0");
        const std::string id = callWith("ZORV_SaveRecord", {optParams});
        ASSERT_NE(id, "!!ERROR!!") << errorText();
        // The saved event stays current, so Google's link is readable straight after the insert.
        EXPECT_EQ(fieldValue("htmllink").rfind("https://www.google.com/calendar/event", 0), 0u);

        ASSERT_EQ(setField("location", "Room 2"), "0");
        // A second save of the same record is an update that returns the same ID; the counts below
        // confirm that no second insert is sent.
        EXPECT_EQ(callWith("ZORV_SaveRecord", {optParams}), id) << errorText();

        const auto inserts = google_.requests("calendar.events.insert");
        const auto updates = google_.requests("calendar.events.update");
        ASSERT_EQ(inserts.size(), 1u);
        ASSERT_EQ(updates.size(), 1u);
        EXPECT_EQ(inserts[0].queryValue("sendNotifications"), sendNotifications);
        EXPECT_EQ(updates[0].queryValue("sendNotifications"), sendNotifications);
        const auto stored = *google_.calendar().event(work_, id);
        EXPECT_EQ(stored["location"], "Room 2");
        EXPECT_EQ(stored["attendees"][0]["email"], "ann@example.com");
        EXPECT_EQ(stored["extendedProperties"]["shared"]["project"], "Brisvane");
    }
}

TEST_F(CalendarFunctionsTest, AnOpenedEventIsUpdatedInItsOwnCalendar) {
    ASSERT_EQ(callWith("ZORV_OpenFolder", {home_, "calendar"}), "0");
    ASSERT_EQ(callWith("ZORV_OpenRecord", {plumber_, "event"}), "0");
    ASSERT_EQ(callWith("ZORV_OpenFolder", {work_, "calendar"}), "0");
    ASSERT_EQ(setField("summary", "Plumber, again"), "0");
    EXPECT_EQ(call("ZORV_SaveRecord", {"dontsend"}), plumber_) << errorText();
    EXPECT_EQ((*google_.calendar().event(home_, plumber_))["summary"], "Plumber, again");
}

TEST_F(CalendarFunctionsTest, DeletingAKnownEventAndAnUnknownOne) {
    EXPECT_EQ(callWith("ZORV_DeleteRecord", {lunch_, "0"}), "0") << errorText();
    // The emulator keeps a deleted event and marks it "cancelled", so it can still be read here.
    EXPECT_EQ((*google_.calendar().event(work_, lunch_))["status"], "cancelled");
    google_.clearRequests();
    // An ID no calendar holds goes on to the adapters after the calendar's,
    // and no deletion is sent.
    EXPECT_EQ(call("ZORV_DeleteRecord", {"nosuchevent", "0"}), "!!ERROR!!");
    EXPECT_EQ(google_.requestCount("calendar.events.get"), 3u);
    EXPECT_EQ(google_.requestCount("calendar.events.delete"), 0u);
}

// Each field is set and read back with the same type, so the written and read forms can differ.
// "03/30/2025" reads "03-30-2025", "TRANSPARENT" reads lowercase, an unknown visibility reads
// "default", "true" reads "1", and "3 times" reads "3".
TEST_F(CalendarFunctionsTest, EveryFieldThroughTheHost) {
    ASSERT_EQ(callWith("ZORV_OpenFolder", {home_, "calendar"}), "0");
    ASSERT_EQ(call("ZORV_NewRecord"), "0");
    struct Case {
        const char* name;
        const char* value;
        const char* type;
        const char* read;
    };
    // Private extended properties are written as semicolon-separated pairs and read back one per
    // line. "Start" shows that field names are not case-sensitive.
    const Case cases[] = {
        {"summary", "Holiday", "", "Holiday"},
        {"Start", "03/30/2025", "", "03-30-2025"},
        {"end", "03-31-2025", "", "03-31-2025"},
        {"body", "Out of office.", "", "Out of office."},
        {"attendees", "ann@example.com;sam@example.net", "optional",
         "ann@example.com;sam@example.net"},
        {"attendees", "room@example.com", "Resource", "room@example.com"},
        {"organizer", "jordan@example.com", "", "jordan@example.com"},
        {"privateextendedproperties", "crm=OPP-1;stage=won", "", "crm=OPP-1\nstage=won"},
        {"gadgettitle", "Weather", "", "Weather"},
        {"source", "https://example.com/trip", "", "https://example.com/trip"},
        {"transparency", "TRANSPARENT", "", "transparent"},
        {"visibility", "whatever", "", "default"},
        {"guestscanmodify", "true", "", "1"},
        {"sequence", "3 times", "", "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(setField(c.name, c.value, c.type), "0") << errorText();
        EXPECT_EQ(fieldValue(c.name, c.type), c.read);
    }
    // The event is saved and reopened so that the values are read from what Google stored, not
    // from the unsaved record.
    const std::string id = call("ZORV_SaveRecord", {"dontsend"});
    ASSERT_NE(id, "!!ERROR!!") << errorText();
    ASSERT_EQ(callWith("ZORV_OpenRecord", {id, "event"}), "0");
    // A start written as a bare day stays all-day after the round trip. The resource attendee
    // reads back under the lowercase type "resource".
    EXPECT_EQ(fieldValue("start"), "03-30-2025");
    EXPECT_EQ(fieldValue("attendees", "resource"), "room@example.com");
    EXPECT_EQ(fieldValue("privateextendedproperties"), "crm=OPP-1\nstage=won");
}

// Each refusal answers "!!ERROR!!" and sets the text Message, Code and Extended joined by CRLF,
// with the field name as the extended part.
TEST_F(CalendarFunctionsTest, RefusedFieldsAnswerTheirMessageAndCode) {
    ASSERT_EQ(callWith("ZORV_OpenRecord", {review_, "event"}), "0");
    // The flag chooses between writing "31.12.2024" and reading. Read-only fields give -16013,
    // unsupported ones -16016, unknown names -16014, and a day-month-year date -4.
    const std::tuple<const char*, bool, const char*> cases[] = {
        {"id", true, "Message: This field is read-only.\r\nCode: -16013\r\nExtended: id"},
        {"Reminders", false,
         "Message: This field is not supported.\r\nCode: -16016\r\nExtended: Reminders"},
        {"recurrence", true,
         "Message: This field is not supported.\r\nCode: -16016\r\nExtended: recurrence"},
        {"createdRaw", false,
         "Message: Field not available on Mac.\r\nCode: -16016\r\nExtended: createdRaw"},
        {"colour", false,
         "Message: Invalid field name specified.\r\nCode: -16014\r\nExtended: colour"},
        {"start", true,
         "Message: Invalid date time format specified.\r\nCode: -4\r\nExtended: start"},
    };
    for (const auto& [name, writing, error] : cases) {
        SCOPED_TRACE(name);
        // "Reminders" and "createdRaw" are refused on read and "recurrence" on write. The date
        // value matters only for the start field, where its format is what gets refused.
        const std::string answer = writing ? setField(name, "31.12.2024") : fieldValue(name);
        EXPECT_EQ(answer, "!!ERROR!!");
        EXPECT_EQ(errorText(), error);
    }
}

}  // namespace
}  // namespace brisvane::testing
