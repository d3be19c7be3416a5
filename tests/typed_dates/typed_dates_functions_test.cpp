// Dates typed the way people type them, through every place the plug-in reads
// a typed date: a contact's birthday, an event's bounds, a task's due and
// completion dates, the one-call creates, the last-modified stamp, a mail
// date condition, the calendar post-filter and the task due filter. A text
// that fits only a day-first pattern is read day first; a number outside its
// field's range makes a text unreadable rather than another date; blanks
// around a date are no part of it; a task's date keeps its value against a
// text that is no date; a year has four digits, and an early one reads back
// as typed; a time outside the years 0001-9999 in UTC is refused. Run in UTC
// and in a zone west of it, the edges of those years in Tokyo too.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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

// --- the instants Google takes: the years 0001-9999 in UTC, in three zones ---

// A typed time at an edge of those years in the zone of the run, and the
// instant it is sent as; none when it lies outside. Before standard zones a
// place kept its local mean time, with seconds: in the year 1 Tokyo was
// 9:18:59 ahead of UTC and Los Angeles 7:52:58 behind.
struct EdgeTime {
    const char* typed;
    std::optional<std::string> sent;
};

std::string zoneOfTheRun() {
    const char* zone = std::getenv("TZ");
    return zone ? zone : "";
}

std::vector<EdgeTime> edgeTimesOfThisZone() {
    const std::string zone = zoneOfTheRun();
    if (zone == "America/Los_Angeles") {
        return {{"12-31-9999 03:59:59 PM", "9999-12-31T23:59:59Z"},
                {"12-31-9999 04:00:00 PM", std::nullopt},
                {"12-31-9999 11:00:00 PM", std::nullopt},
                {"01-01-0001 12:30:00 AM", "0001-01-01T08:22:58Z"}};
    }
    if (zone == "Asia/Tokyo") {
        return {{"01-01-0001 09:18:59 AM", "0001-01-01T00:00:00Z"},
                {"01-01-0001 09:18:58 AM", std::nullopt},
                {"01-01-0001 12:30:00 AM", std::nullopt},
                {"12-31-9999 11:00:00 PM", "9999-12-31T14:00:00Z"}};
    }
    // In UTC itself every typed year's times lie inside.
    EXPECT_EQ(zone, "UTC") << "no expectations for this zone";
    return {{"12-31-9999 11:59:59 PM", "9999-12-31T23:59:59Z"},
            {"12-31-9999 11:00:00 PM", "9999-12-31T23:00:00Z"},
            {"01-01-0001 12:00:00 AM", "0001-01-01T00:00:00Z"},
            {"01-01-0001 12:30:00 AM", "0001-01-01T00:30:00Z"}};
}

// The local midnight of "01-01-0001" as sent; none in Tokyo, where it was
// still 31 December of the year before in UTC.
std::optional<std::string> firstLocalMidnight() {
    const std::string zone = zoneOfTheRun();
    if (zone == "America/Los_Angeles") return "0001-01-01T07:52:58Z";
    if (zone == "Asia/Tokyo") return std::nullopt;
    return "0001-01-01T00:00:00Z";
}

// "2024-12-31T23:05:09Z" as a task shows it: "12-31-2024 11:05:09 PM", in UTC.
std::string shownInUtc(const std::string& rfc3339) {
    const int hour = std::stoi(rfc3339.substr(11, 2));
    char text[32];
    std::snprintf(text, sizeof text, "%s-%s-%s %02d:%s %s", rfc3339.substr(5, 2).c_str(),
                  rfc3339.substr(8, 2).c_str(), rfc3339.substr(0, 4).c_str(),
                  hour % 12 == 0 ? 12 : hour % 12, rfc3339.substr(14, 5).c_str(),
                  hour < 12 ? "AM" : "PM");
    return text;
}

// "9999-12-31" of "12-31-9999 11:00:00 PM".
std::string isoDayOf(const std::string& typed) {
    return typed.substr(6, 4) + "-" + typed.substr(0, 2) + "-" + typed.substr(3, 2);
}

class InstantBoundTest : public TypedDateEditionTest {
protected:
    std::string get(const char* name) { return call("ZORV_GetFieldValue", {name}); }

    // Writes `typed` to the field of the current record: taken when `taken`,
    // else refused with the field's name and the field as it was. Either way
    // nothing goes to Google.
    void expectWrite(const std::string& name, const std::string& typed, bool taken) {
        SCOPED_TRACE(name + " = " + typed);
        const std::string before = callWith("ZORV_GetFieldValue", {name});
        google_.clearRequests();
        if (taken) {
            EXPECT_EQ(set(name, typed), "0") << errorText();
        } else {
            EXPECT_EQ(set(name, typed), "!!ERROR!!");
            EXPECT_EQ(errorText(), std::string(kInvalidDate) + "\r\nExtended: " + name);
            EXPECT_EQ(callWith("ZORV_GetFieldValue", {name}), before);
        }
        EXPECT_EQ(google_.requests().size(), 0u);
    }
};

// Every writable time of an event: one outside is refused, one just inside is
// sent as that instant and reads back as typed.
TEST_P(InstantBoundTest, AnEventsTimes) {
    const std::string primary = google_.calendar().primaryId();
    const std::string id =
        google_.calendar().addEvent(primary, {{"summary", "Edge"},
                                              {"start", {{"dateTime", "2025-01-06T10:00:00Z"}}},
                                              {"end", {{"dateTime", "2025-01-06T11:00:00Z"}}}});
    ASSERT_EQ(callWith("ZORV_OpenFolder", {primary, "calendar"}), "0") << errorText();
    ASSERT_EQ(callWith("ZORV_OpenRecord", {id, "calendar"}), "0") << errorText();
    const char* const sentBack[] = {"start", "end", "originalStartTime"};
    const char* const inRecordOnly[] = {"created", "updated"};  // Google's own on a save
    for (const EdgeTime& edge : edgeTimesOfThisZone()) {
        SCOPED_TRACE(edge.typed);
        std::map<std::string, std::string> before;
        for (const char* name : sentBack) before[name] = get(name);
        for (const char* name : sentBack) expectWrite(name, edge.typed, edge.sent.has_value());
        for (const char* name : inRecordOnly) expectWrite(name, edge.typed, edge.sent.has_value());
        if (edge.sent) {
            for (const char* name : inRecordOnly) EXPECT_EQ(get(name), edge.typed) << name;
        }
        ASSERT_NE(call("ZORV_SaveRecord", {"dontsend"}), "!!ERROR!!") << errorText();
        const Json sent = lastBody("calendar.events.update");
        ASSERT_EQ(callWith("ZORV_OpenRecord", {id, "calendar"}), "0") << errorText();
        for (const char* name : sentBack) {
            SCOPED_TRACE(name);
            if (edge.sent) {
                EXPECT_EQ(sent[name]["dateTime"], *edge.sent);
            }
            EXPECT_EQ(get(name), edge.sent ? edge.typed : before[name]);
        }
    }
}

// A task's times likewise (shown in UTC); its due date is a date alone, the
// day typed whatever the zone, so no edge time moves it out of the years.
TEST_P(InstantBoundTest, ATasksTimes) {
    fake::TasksStore::NewTask seeded;
    seeded.title = "Edge";
    seeded.due = "2024-12-31";
    seeded.completed = true;
    const std::string id = google_.tasks().addTask("@default", seeded);
    ASSERT_EQ(call("ZORV_OpenFolder", {"@default", "task"}), "0") << errorText();
    ASSERT_EQ(callWith("ZORV_OpenRecord", {id, "task"}), "0") << errorText();
    for (const EdgeTime& edge : edgeTimesOfThisZone()) {
        SCOPED_TRACE(edge.typed);
        const std::string completedBefore = get("completed");
        for (const char* name : {"completed", "updated"}) {
            expectWrite(name, edge.typed, edge.sent.has_value());
            if (edge.sent) {
                EXPECT_EQ(get(name), shownInUtc(*edge.sent)) << name;
            }
        }
        expectWrite("due", edge.typed, true);
        EXPECT_EQ(get("due"), std::string(edge.typed, 10) + " 12:00:00 AM");
        ASSERT_NE(call("ZORV_SaveRecord"), "!!ERROR!!") << errorText();
        const Json sent = lastBody("tasks.tasks.update");
        if (edge.sent) {
            EXPECT_EQ(sent["completed"], *edge.sent);
        }
        EXPECT_EQ(sent["due"], isoDayOf(edge.typed) + "T00:00:00.000Z");
        ASSERT_EQ(callWith("ZORV_OpenRecord", {id, "task"}), "0") << errorText();
        EXPECT_EQ(get("completed"), edge.sent ? shownInUtc(*edge.sent) : completedBefore);
    }
}

// A day alone has no instant: an all-day event's dates and a birthday take the
// first and the last day of the years in every zone. Beside a time a day is
// its local midnight, an instant: in Tokyo that of 1 January 0001 lies outside,
// and the write that would need it is refused.
TEST_P(InstantBoundTest, ADayAloneHasNoInstantUntilItIsTimed) {
    const std::string primary = google_.calendar().primaryId();
    const std::optional<std::string> midnight = firstLocalMidnight();
    ASSERT_EQ(callWith("ZORV_OpenFolder", {primary, "calendar"}), "0") << errorText();
    ASSERT_EQ(call("ZORV_NewRecord", {"calendar"}), "0") << errorText();
    ASSERT_EQ(set("summary", "All of time"), "0");
    expectWrite("start", "01-01-0001", true);
    expectWrite("end", "12-31-9999", true);
    const std::string allDay = call("ZORV_SaveRecord", {"dontsend"});
    ASSERT_NE(allDay, "!!ERROR!!") << errorText();
    EXPECT_EQ(lastBody("calendar.events.insert")["start"], Json({{"date", "0001-01-01"}}));
    EXPECT_EQ(lastBody("calendar.events.insert")["end"], Json({{"date", "9999-12-31"}}));
    ASSERT_EQ(callWith("ZORV_OpenRecord", {allDay, "calendar"}), "0") << errorText();
    EXPECT_EQ(get("start"), "01-01-0001");
    EXPECT_EQ(get("end"), "12-31-9999");

    // A time for the end makes the start's day its local midnight.
    expectWrite("end", "12-31-9999 11:00:00 AM", midnight.has_value());
    EXPECT_EQ(get("start"), midnight ? "01-01-0001 12:00:00 AM" : "01-01-0001");
    // And a day typed beside a time is its local midnight.
    ASSERT_EQ(call("ZORV_NewRecord", {"calendar"}), "0") << errorText();
    ASSERT_EQ(set("summary", "All of time"), "0");
    expectWrite("end", "12-31-9999 11:00:00 AM", true);
    expectWrite("start", "01-01-0001", midnight.has_value());
    if (midnight) {
        ASSERT_NE(call("ZORV_SaveRecord", {"dontsend"}), "!!ERROR!!") << errorText();
        EXPECT_EQ(lastBody("calendar.events.insert")["start"], Json({{"dateTime", *midnight}}));
    }
    // So is a one-call event's day alone.
    google_.clearRequests();
    const std::string created = callWith(
        "ZORV_CreateAppointment", {"01-01-0001", "01-01-0001 10:00:00 PM", "Edge", "", "", "no"});
    if (midnight) {
        ASSERT_NE(created, "!!ERROR!!") << errorText();
        EXPECT_EQ(lastBody("calendar.events.insert")["start"], Json({{"dateTime", *midnight}}));
    } else {
        EXPECT_EQ(created, "!!ERROR!!");
        EXPECT_EQ(errorText(), std::string(kInvalidDate) + "\r\nExtended: Start Date");
        EXPECT_EQ(google_.requests().size(), 0u);
    }

    ASSERT_EQ(call("ZORV_OpenFolder", {"contactGroups/myContacts", "contact"}), "0") << errorText();
    const std::pair<const char*, Json> birthdays[] = {
        {"01-01-0001", Json{{"year", 1}, {"month", 1}, {"day", 1}}},
        {"12-31-9999", Json{{"year", 9999}, {"month", 12}, {"day", 31}}},
    };
    for (const auto& [typed, stored] : birthdays) {
        SCOPED_TRACE(typed);
        ASSERT_EQ(call("ZORV_NewRecord", {"contact"}), "0") << errorText();
        ASSERT_EQ(set("givenname", "Ann"), "0");
        expectWrite("birthday", typed, true);
        const std::string person = call("ZORV_SaveRecord");
        ASSERT_THAT(person, ::testing::StartsWith("people/")) << errorText();
        EXPECT_EQ((*google_.people().person(person))["birthdays"][0]["date"], stored);
        ASSERT_EQ(callWith("ZORV_OpenRecord", {person, "contact"}), "0") << errorText();
        EXPECT_EQ(get("birthday"), typed);
    }
}

// The one-call date arguments: a start or end outside is refused with the
// argument's name and nothing is sent; a due date is the day typed.
TEST_P(InstantBoundTest, TheOneCallCreates) {
    const std::string inside = "06-15-5000 12:00:00 PM";
    for (const EdgeTime& edge : edgeTimesOfThisZone()) {
        SCOPED_TRACE(edge.typed);
        google_.clearRequests();
        if (edge.sent) {
            ASSERT_NE(
                callWith("ZORV_CreateAppointment", {edge.typed, edge.typed, "Edge", "", "", "no"}),
                "!!ERROR!!")
                << errorText();
            const Json sent = lastBody("calendar.events.insert");
            EXPECT_EQ(sent["start"]["dateTime"], *edge.sent);
            EXPECT_EQ(sent["end"]["dateTime"], *edge.sent);
        } else {
            const std::pair<std::vector<std::string>, const char*> refused[] = {
                {{edge.typed, inside, "Edge", "", "", "no"}, "Start Date"},
                {{inside, edge.typed, "Edge", "", "", "no"}, "End Date"},
            };
            for (const auto& [args, argument] : refused) {
                EXPECT_EQ(callWith("ZORV_CreateAppointment", args), "!!ERROR!!");
                EXPECT_EQ(errorText(), std::string(kInvalidDate) + "\r\nExtended: " + argument);
            }
            EXPECT_EQ(google_.requests().size(), 0u);
        }
        const std::string task = callWith("ZORV_CreateTask", {edge.typed, "Edge", ""});
        ASSERT_NE(task, "!!ERROR!!") << errorText();
        EXPECT_EQ(google_.tasks().task("@default", task)->due, isoDayOf(edge.typed));
    }
}

INSTANTIATE_TEST_SUITE_P(Editions, InstantBoundTest, ::testing::Values(&kDesktop, &kServer),
                         [](const auto& info) { return std::string(info.param->name); });

}  // namespace
}  // namespace brisvane::testing
