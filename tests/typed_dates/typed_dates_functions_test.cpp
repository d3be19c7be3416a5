// Dates typed the way people type them, through every place the plug-in reads
// a typed date: a contact's birthday, an event's bounds, a task's due and
// completion dates, the one-call creates, the last-modified stamp, a mail
// date condition, the calendar post-filter and the task due filter. A text
// that fits only a day-first pattern is read day first; a number outside its
// field's range makes a text unreadable rather than another date; blanks
// around a date are no part of it; a task's date keeps its value against a
// text that is no date; a year has four digits, and an early one reads back
// as typed. Run in UTC and in a zone west of it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "tests/functions/signed_in_fixture.h"

namespace brisvane::testing {
namespace {

using ::testing::ElementsAre;
using Json = nlohmann::ordered_json;

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new FunctionEnvironment);

constexpr const char* kInvalidDate = "Message: Invalid date time format specified.\r\nCode: -4";
constexpr const char* kTaskList = "tasks.tasks.list";

// Hours from a UTC midnight to the local one in winter: the zone of the run.
int winterHoursWest() {
    const std::string zone = std::getenv("TZ");
    if (zone == "America/Los_Angeles") return 8;
    EXPECT_EQ(zone, "UTC") << "no expectations for this zone";
    return 0;
}

// 31 December 2024 at the given local time, as RFC 3339 UTC.
std::string dec31Local(int hour, int minute, int second = 0) {
    const int utcHour = hour + winterHoursWest();
    const bool nextDay = utcHour >= 24;
    char text[32];
    std::snprintf(text, sizeof text, "%s-%02dT%02d:%02d:%02dZ", nextDay ? "2025-01" : "2024-12",
                  nextDay ? 1 : 31, utcHour % 24, minute, second);
    return text;
}

class TypedDateTest : public SignedInFunctionTest {
protected:
    Json lastBody(const char* methodId) {
        const auto sent = google_.requests(methodId);
        if (sent.empty()) return Json();
        return Json::parse(sent.back().body);
    }
    std::string set(const std::string& name, const std::string& value) {
        return callWith("ZORV_SetFieldValue", {name, value});
    }
};

struct DateCase {
    const char* typed;
    std::optional<Json> stored;  // none: refused as no date
};

TEST_F(TypedDateTest, AContactsBirthday) {
    const DateCase cases[] = {
        {"31/12/1980", Json{{"year", 1980}, {"month", 12}, {"day", 31}}},
        {"29-02-2024", Json{{"year", 2024}, {"month", 2}, {"day", 29}}},
        {"1/2/1980", Json{{"year", 1980}, {"month", 1}, {"day", 2}}},  // month first
        {"2024-02-29", std::nullopt},
        {"02-29-2023", std::nullopt},
        {"31/04/1980", std::nullopt},
    };
    ASSERT_EQ(call("ZORV_OpenFolder", {"contactGroups/myContacts", "contact"}), "0") << errorText();
    for (const DateCase& c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_EQ(call("ZORV_NewRecord", {"contact"}), "0") << errorText();
        ASSERT_EQ(set("givenname", "Ann"), "0");
        if (!c.stored) {
            EXPECT_EQ(set("birthday", c.typed), "!!ERROR!!");
            EXPECT_EQ(errorText(), std::string(kInvalidDate) + "\r\nExtended: birthday");
            continue;
        }
        ASSERT_EQ(set("birthday", c.typed), "0") << errorText();
        const std::string id = call("ZORV_SaveRecord");
        ASSERT_THAT(id, ::testing::StartsWith("people/")) << errorText();
        EXPECT_EQ((*google_.people().person(id))["birthdays"][0]["date"], *c.stored);
    }
}

TEST_F(TypedDateTest, AnEventsBounds) {
    struct Case {
        const char* start;
        const char* end;
        std::optional<Json> sentStart, sentEnd;  // none: the start is refused
    };
    const Case cases[] = {
        {"31/12/2024 09:30 PM", "31-12-2024 22:45", Json{{"dateTime", dec31Local(21, 30)}},
         Json{{"dateTime", dec31Local(22, 45)}}},
        {"31/12/2024", "1/1/2025", Json{{"date", "2024-12-31"}}, Json{{"date", "2025-01-01"}}},
        {"12-31-2024 24:00", "", std::nullopt, std::nullopt},
        {"12/31/2024 00:30 AM", "", std::nullopt, std::nullopt},
    };
    ASSERT_EQ(callWith("ZORV_OpenFolder", {google_.calendar().primaryId(), "calendar"}), "0")
        << errorText();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        ASSERT_EQ(call("ZORV_NewRecord", {"calendar"}), "0") << errorText();
        ASSERT_EQ(set("summary", "Party"), "0");
        if (!c.sentStart) {
            EXPECT_EQ(set("start", c.start), "!!ERROR!!");
            EXPECT_EQ(errorText(), std::string(kInvalidDate) + "\r\nExtended: start");
            continue;
        }
        ASSERT_EQ(set("start", c.start), "0") << errorText();
        ASSERT_EQ(set("end", c.end), "0") << errorText();
        ASSERT_NE(call("ZORV_SaveRecord", {"dontsend"}), "!!ERROR!!") << errorText();
        const Json sent = lastBody("calendar.events.insert");
        EXPECT_EQ(sent["start"], *c.sentStart);
        EXPECT_EQ(sent["end"], *c.sentEnd);
    }
}

TEST_F(TypedDateTest, ATasksDueAndCompletionDates) {
    ASSERT_EQ(call("ZORV_OpenFolder", {"@default", "task"}), "0") << errorText();
    ASSERT_EQ(call("ZORV_NewRecord", {"task"}), "0");
    ASSERT_EQ(set("title", "Fireworks"), "0");
    ASSERT_EQ(set("due", "31/12/2024"), "0") << errorText();
    ASSERT_EQ(set("completed", "31/12/2024 11:59:30 PM"), "0") << errorText();
    const std::string id = call("ZORV_SaveRecord");
    ASSERT_NE(id, "!!ERROR!!") << errorText();
    const Json sent = lastBody("tasks.tasks.insert");
    EXPECT_EQ(sent["due"], "2024-12-31T00:00:00.000Z");
    EXPECT_EQ(google_.tasks().task("@default", id)->due, "2024-12-31");
    // The completion is an instant: the local time typed.
    EXPECT_EQ(sent["completed"], dec31Local(23, 59, 30));

    // A due date out of range is no date: refused, the field left without one.
    ASSERT_EQ(call("ZORV_NewRecord", {"task"}), "0");
    EXPECT_EQ(set("due", "2023-02-29"), "!!ERROR!!");
    EXPECT_EQ(errorText(), std::string(kInvalidDate) + "\r\nExtended: due");
    EXPECT_EQ(call("ZORV_GetFieldValue", {"due"}), "");
}

TEST_F(TypedDateTest, TheOneCallCreates) {
    const std::string event =
        callWith("ZORV_CreateAppointment",
                 {"31/12/2024 09:30 PM", "31/12/2024 10:45 PM", "Party", "", "", "no"});
    ASSERT_NE(event, "!!ERROR!!") << errorText();
    EXPECT_EQ(lastBody("calendar.events.insert")["start"],
              Json({{"dateTime", dec31Local(21, 30)}}));
    EXPECT_EQ(lastBody("calendar.events.insert")["end"], Json({{"dateTime", dec31Local(22, 45)}}));

    const std::string task = callWith("ZORV_CreateTask", {"31/12/2024", "Fireworks", ""});
    ASSERT_NE(task, "!!ERROR!!") << errorText();
    EXPECT_EQ(google_.tasks().task("@default", task)->due, "2024-12-31");

    // Out of range: refused, as any text no pattern reads, and nothing sent.
    google_.clearRequests();
    EXPECT_EQ(callWith("ZORV_CreateTask", {"02-29-2023", "Leap", ""}), "!!ERROR!!");
    EXPECT_EQ(errorText(), std::string(kInvalidDate) + "\r\nExtended: Due Date");
    EXPECT_EQ(google_.requestCount("tasks.tasks.insert"), 0u);
}

TEST_F(TypedDateTest, TheLastModifiedStamp) {
    ASSERT_EQ(call("ZORV_OpenFolder", {"@default", "task"}), "0") << errorText();
    ASSERT_EQ(call("ZORV_FilterByLastModified", {"31/12/2024"}), "0") << errorText();
    call("ZORV_GetFirstRecord");
    EXPECT_EQ(google_.requests(kTaskList).back().queryValue("updatedMin"), dec31Local(0, 0));

    for (const char* refused : {"2024-02-29", "02-29-2023", "12-31-2024 23:60"}) {
        SCOPED_TRACE(refused);
        EXPECT_EQ(call("ZORV_FilterByLastModified", {refused}), "!!ERROR!!");
        EXPECT_EQ(errorText(),
                  "Message: Invalid timestamp provided. Please verify the format of the "
                  "timestamp.\r\nCode: -4\r\nExtended: FilterByLastModified");
    }
}

TEST_F(TypedDateTest, AMailDateCondition) {
    ASSERT_EQ(call("ZORV_OpenFolder", {"INBOX", "mail"}), "0") << errorText();
    const long midnight = 1735603200L + winterHoursWest() * 3600L;  // 2024-12-31 local
    const std::pair<const char*, std::string> cases[] = {
        {"31/12/2024", "after:" + std::to_string(midnight)},
        // No pattern reads it: the search gets the text as typed.
        {"2024-02-29", "after:2024-02-29"},
    };
    for (const auto& [typed, search] : cases) {
        SCOPED_TRACE(typed);
        ASSERT_EQ(call("ZORV_FilterByField", {"after", typed}), "0") << errorText();
        call("ZORV_GetFirstRecord");
        EXPECT_EQ(lastSearch(), search);
    }
}

TEST_F(TypedDateTest, TheCalendarPostFilter) {
    auto& calendars = google_.calendar();
    const std::string work = calendars.addCalendar("Work", "UTC");
    const std::string review =
        calendars.addEvent(work, {{"summary", "Review"},
                                  {"start", {{"dateTime", "2025-01-06T10:00:00Z"}}},
                                  {"end", {{"dateTime", "2025-01-06T11:00:00Z"}}}});
    ASSERT_EQ(callWith("ZORV_OpenFolder", {work, "calendar"}), "0");
    // Read month first and carried over, the bound was a day in 2027.
    ASSERT_EQ(call("ZORV_FilterByField", {"timeMin", "31/12/2024"}), "0") << errorText();
    EXPECT_EQ(call("ZORV_GetFirstRecord"), review);
    ASSERT_EQ(call("ZORV_FilterByField", {"timeMax", "31/12/2024"}), "0") << errorText();
    EXPECT_EQ(call("ZORV_GetFirstRecord"), "END");
}

// A task is found by its own due date, whatever the zone: the bounds are
// calendar dates, as `due` is.
TEST_F(TypedDateTest, TheTaskDueFilter) {
    auto& store = google_.tasks();
    auto due = [&](const char* title, const char* date) {
        fake::TasksStore::NewTask t;
        t.title = title;
        t.due = date;
        return store.addTask("@default", t);
    };
    due("Before", "2024-12-30");
    const std::string eve = due("Eve", "2024-12-31");
    due("After", "2025-01-01");

    ASSERT_EQ(call("ZORV_OpenFolder", {"@default", "task"}), "0") << errorText();
    ASSERT_EQ(call("ZORV_FilterByField", {"dueMin", "31/12/2024"}), "0") << errorText();
    ASSERT_EQ(call("ZORV_FilterByField", {"dueMax", "1/1/2025", "1"}), "0") << errorText();
    EXPECT_EQ(call("ZORV_GetFirstRecord"), eve);
    EXPECT_EQ(call("ZORV_GetNextRecord"), "END");
    const auto sent = google_.requests(kTaskList).back();
    EXPECT_EQ(sent.queryValue("dueMin"), "2024-12-31T00:00:00.000Z");
    EXPECT_EQ(sent.queryValue("dueMax"), "2025-01-01T00:00:00.000Z");
}

// --- in both editions ---

class TypedDateEditionTest : public TypedDateTest,
                             public ::testing::WithParamInterface<const EditionCase*> {
protected:
    const EditionCase& edition() const override { return *GetParam(); }
};

// Blanks, tabs and line ends around a typed date are no part of it.
TEST_P(TypedDateEditionTest, BlanksAroundADateAreNoPartOfIt) {
    ASSERT_EQ(callWith("ZORV_OpenFolder", {google_.calendar().primaryId(), "calendar"}), "0")
        << errorText();
    ASSERT_EQ(call("ZORV_NewRecord", {"calendar"}), "0") << errorText();
    ASSERT_EQ(set("summary", "Party"), "0");
    ASSERT_EQ(set("start", " 12/31/2024 09:30 PM "), "0") << errorText();
    ASSERT_EQ(set("end", "\t31-12-2024 22:45\r"), "0") << errorText();
    ASSERT_NE(call("ZORV_SaveRecord", {"dontsend"}), "!!ERROR!!") << errorText();
    const Json event = lastBody("calendar.events.insert");
    EXPECT_EQ(event["start"], Json({{"dateTime", dec31Local(21, 30)}}));
    EXPECT_EQ(event["end"], Json({{"dateTime", dec31Local(22, 45)}}));

    ASSERT_EQ(call("ZORV_OpenFolder", {"contactGroups/myContacts", "contact"}), "0") << errorText();
    ASSERT_EQ(call("ZORV_NewRecord", {"contact"}), "0") << errorText();
    ASSERT_EQ(set("givenname", "Ann"), "0");
    ASSERT_EQ(set("birthday", "  31/12/1980"), "0") << errorText();
    const std::string person = call("ZORV_SaveRecord");
    ASSERT_THAT(person, ::testing::StartsWith("people/")) << errorText();
    EXPECT_EQ((*google_.people().person(person))["birthdays"][0]["date"],
              Json({{"year", 1980}, {"month", 12}, {"day", 31}}));

    ASSERT_EQ(call("ZORV_OpenFolder", {"@default", "task"}), "0") << errorText();
    ASSERT_EQ(call("ZORV_NewRecord", {"task"}), "0");
    ASSERT_EQ(set("title", "Fireworks"), "0");
    ASSERT_EQ(set("due", "12/31/2024 "), "0") << errorText();
    const std::string task = call("ZORV_SaveRecord");
    ASSERT_NE(task, "!!ERROR!!") << errorText();
    EXPECT_EQ(google_.tasks().task("@default", task)->due, "2024-12-31");
}

// A task's date set to a text that is no date keeps the date it had and says
// why, as an event's and a contact's dates do; "" clears it.
TEST_P(TypedDateEditionTest, ATasksDateIsNotLostToATextThatIsNoDate) {
    fake::TasksStore::NewTask seeded;
    seeded.title = "Fireworks";
    seeded.due = "2024-12-31";
    seeded.completed = true;
    const std::string id = google_.tasks().addTask("@default", seeded);
    ASSERT_EQ(call("ZORV_OpenFolder", {"@default", "task"}), "0") << errorText();
    ASSERT_EQ(callWith("ZORV_OpenRecord", {id, "task"}), "0") << errorText();

    for (const char* name : {"due", "Completed", "updated"}) {
        SCOPED_TRACE(name);
        const std::string before = call("ZORV_GetFieldValue", {name});
        ASSERT_NE(before, "");
        for (const char* typed : {"tomorrow", "2024-12-31", "12/32/2024"}) {
            SCOPED_TRACE(typed);
            EXPECT_EQ(set(name, typed), "!!ERROR!!");
            EXPECT_EQ(errorText(), std::string(kInvalidDate) + "\r\nExtended: " + name);
            EXPECT_EQ(call("ZORV_GetFieldValue", {name}), before);
        }
    }
    ASSERT_NE(call("ZORV_SaveRecord"), "!!ERROR!!") << errorText();
    const Json saved = lastBody("tasks.tasks.update");
    EXPECT_EQ(saved["due"], "2024-12-31T00:00:00.000Z");
    EXPECT_TRUE(saved.contains("completed")) << saved.dump();

    ASSERT_EQ(set("due", ""), "0") << errorText();
    EXPECT_EQ(call("ZORV_GetFieldValue", {"due"}), "");
}

// Early years, typed with four digits, are sent and read back as typed: the
// plug-in and Google count days in one calendar, before 1582 too.
TEST_P(TypedDateEditionTest, EarlyYearsReadBackAsTyped) {
    ASSERT_EQ(callWith("ZORV_OpenFolder", {google_.calendar().primaryId(), "calendar"}), "0")
        << errorText();
    const struct {
        const char* start;
        const char* end;
        Json sentStart;  // the date, or the UTC day of the time (a zone's offset then had seconds)
    } events[] = {
        {"07-21-0025 10:00:00 AM", "07-21-0025 11:00:00 AM", "0025-07-21"},
        {"10-10-1582", "10-11-1582", Json{{"date", "1582-10-10"}}},  // a day the reform skipped
        {"01-01-1000", "01-02-1000", Json{{"date", "1000-01-01"}}},
    };
    for (const auto& e : events) {
        SCOPED_TRACE(e.start);
        ASSERT_EQ(call("ZORV_NewRecord", {"calendar"}), "0") << errorText();
        ASSERT_EQ(set("summary", "Long ago"), "0");
        ASSERT_EQ(set("start", e.start), "0") << errorText();
        ASSERT_EQ(set("end", e.end), "0") << errorText();
        const std::string id = call("ZORV_SaveRecord", {"dontsend"});
        ASSERT_NE(id, "!!ERROR!!") << errorText();
        const Json sent = lastBody("calendar.events.insert")["start"];
        if (e.sentStart.is_string()) {
            EXPECT_EQ(sent["dateTime"].get<std::string>().substr(0, 10), e.sentStart);
        } else {
            EXPECT_EQ(sent, e.sentStart);
        }
        ASSERT_EQ(callWith("ZORV_OpenRecord", {id, "calendar"}), "0") << errorText();
        EXPECT_EQ(call("ZORV_GetFieldValue", {"start"}), e.start);
        EXPECT_EQ(call("ZORV_GetFieldValue", {"end"}), e.end);
    }

    ASSERT_EQ(call("ZORV_OpenFolder", {"@default", "task"}), "0") << errorText();
    ASSERT_EQ(call("ZORV_NewRecord", {"task"}), "0");
    ASSERT_EQ(set("title", "Founding"), "0");
    ASSERT_EQ(set("due", "07-21-0025"), "0") << errorText();
    const std::string task = call("ZORV_SaveRecord");
    ASSERT_NE(task, "!!ERROR!!") << errorText();
    EXPECT_EQ(google_.tasks().task("@default", task)->due, "0025-07-21");
    ASSERT_EQ(callWith("ZORV_OpenRecord", {task, "task"}), "0") << errorText();
    EXPECT_EQ(call("ZORV_GetFieldValue", {"due"}), "07-21-0025 12:00:00 AM");

    ASSERT_EQ(call("ZORV_OpenFolder", {"contactGroups/myContacts", "contact"}), "0") << errorText();
    ASSERT_EQ(call("ZORV_NewRecord", {"contact"}), "0") << errorText();
    ASSERT_EQ(set("givenname", "Ann"), "0");
    ASSERT_EQ(set("birthday", "10-10-1582"), "0") << errorText();
    const std::string person = call("ZORV_SaveRecord");
    ASSERT_THAT(person, ::testing::StartsWith("people/")) << errorText();
    EXPECT_EQ((*google_.people().person(person))["birthdays"][0]["date"],
              Json({{"year", 1582}, {"month", 10}, {"day", 10}}));
    ASSERT_EQ(callWith("ZORV_OpenRecord", {person, "contact"}), "0") << errorText();
    EXPECT_EQ(call("ZORV_GetFieldValue", {"birthday"}), "10-10-1582");

    // A year of two digits is no year: refused, as any text no pattern reads.
    EXPECT_EQ(set("birthday", "07-21-25"), "!!ERROR!!");
    EXPECT_EQ(errorText(), std::string(kInvalidDate) + "\r\nExtended: birthday");
}

INSTANTIATE_TEST_SUITE_P(Editions, TypedDateEditionTest, ::testing::Values(&kDesktop, &kServer),
                         [](const auto& info) { return std::string(info.param->name); });

}  // namespace
}  // namespace brisvane::testing
