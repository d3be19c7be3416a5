// The event rules Google holds the plug-in to, through the host: a start and
// an end both all-day or both timed, a new event only in a calendar, a new
// calendar's zone only when it has an IANA name, and list fields one line per
// element. Registered again in a zone west of UTC and in one without an IANA
// name (tests/functions/CMakeLists.txt).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "tests/functions/signed_in_fixture.h"

namespace brisvane::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using Json = nlohmann::ordered_json;

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new FunctionEnvironment);

std::string localZone() {
    return std::getenv("TZ") ? std::getenv("TZ") : "";
}

// The UTC time of a winter hour on a day of 2025 in the zone the test runs in.
std::string utcOf(int month, int day, int hour) {
    const int offset = localZone() == "America/Los_Angeles" ? 8 : 0;
    char text[32];
    std::snprintf(text, sizeof text, "2025-%02d-%02dT%02d:00:00Z", month, day, hour + offset);
    return text;
}

class CalendarRulesTest : public SignedInFunctionTest {
protected:
    void SetUp() override {
        SignedInFunctionTest::SetUp();
        auto& calendars = google_.calendar();
        work_ = calendars.addCalendar("Work", "UTC");
        errands_ = google_.tasks().addList("Errands");
        google_.clearRequests();
    }

    std::string setField(const std::string& name, const std::string& value) {
        return callWith("ZORV_SetFieldValue", {name, value});
    }

    // The body of the last event insert or update sent.
    Json lastEventSent() {
        auto sent = google_.requests("calendar.events.insert");
        for (const auto& update : google_.requests("calendar.events.update"))
            sent.push_back(update);
        if (sent.empty()) return Json();
        return Json::parse(sent.back().body);
    }

    // A timed event of 6 January and an all-day one of 8 and 9 February.
    std::string addTimed() {
        return google_.calendar().addEvent(work_,
                                           {{"summary", "Review"},
                                            {"start", {{"dateTime", "2025-01-06T10:00:00Z"}}},
                                            {"end", {{"dateTime", "2025-01-06T11:00:00Z"}}}});
    }
    std::string addAllDay() {
        return google_.calendar().addEvent(work_, {{"summary", "Offsite"},
                                                   {"start", {{"date", "2025-02-08"}}},
                                                   {"end", {{"date", "2025-02-10"}}}});
    }

    std::string work_, errands_;
};

// How a bound is expected on the wire: its one member ("date" or "dateTime")
// and that member's value; an empty value takes any date-time as read.
struct Bound {
    const char* member;
    std::string value;
};

void expectBound(const Json& sent, const char* which, const Bound& bound) {
    SCOPED_TRACE(which);
    ASSERT_TRUE(sent.contains(which)) << sent.dump();
    const Json& json = sent[which];
    const char* other = std::string_view(bound.member) == "date" ? "dateTime" : "date";
    EXPECT_FALSE(json.contains(other)) << json.dump();
    ASSERT_TRUE(json.contains(bound.member)) << json.dump();
    if (!bound.value.empty()) {
        EXPECT_EQ(json[bound.member], bound.value);
    }
}

// A day alone is all-day only beside another day alone; beside a time it is
// its local midnight, and a time turns an all-day other bound into its
// midnight. Google accepts every event so written.
TEST_F(CalendarRulesTest, BoundsAreBothAllDayOrBothTimed) {
    enum class Start { New, OpenTimed, OpenAllDay };
    struct Case {
        const char* name;
        Start from;
        std::vector<std::pair<const char*, const char*>> writes;
        Bound start;
        Bound end;
    };
    const Case cases[] = {
        {"new: a day, then a time",
         Start::New,
         {{"start", "02-03-2025"}, {"end", "02-03-2025 11:00 AM"}},
         {"dateTime", utcOf(2, 3, 0)},
         {"dateTime", utcOf(2, 3, 11)}},
        {"new: a time, then a day",
         Start::New,
         {{"start", "02-03-2025 10:00 AM"}, {"end", "02/04/2025"}},
         {"dateTime", utcOf(2, 3, 10)},
         {"dateTime", utcOf(2, 4, 0)}},
        {"new: two days",
         Start::New,
         {{"start", "02-03-2025"}, {"end", "02-05-2025"}},
         {"date", "2025-02-03"},
         {"date", "2025-02-05"}},
        {"timed: the start set to a day",
         Start::OpenTimed,
         {{"start", "01-06-2025"}},
         {"dateTime", utcOf(1, 6, 0)},
         {"dateTime", ""}},
        {"all-day: the end set to a time",
         Start::OpenAllDay,
         {{"end", "02-09-2025 01:00 PM"}},
         {"dateTime", utcOf(2, 8, 0)},
         {"dateTime", utcOf(2, 9, 13)}},
        {"all-day: the start set to another day",
         Start::OpenAllDay,
         {{"start", "02-07-2025"}},
         {"date", "2025-02-07"},
         {"date", "2025-02-10"}},
    };
    ASSERT_EQ(callWith("ZORV_OpenFolder", {work_, "calendar"}), "0") << errorText();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.from == Start::New) {
            ASSERT_EQ(call("ZORV_NewRecord", {"calendar"}), "0") << errorText();
            ASSERT_EQ(setField("summary", c.name), "0");
        } else {
            const std::string id = c.from == Start::OpenTimed ? addTimed() : addAllDay();
            ASSERT_EQ(callWith("ZORV_OpenRecord", {id, "event"}), "0") << errorText();
        }
        for (const auto& [name, value] : c.writes) ASSERT_EQ(setField(name, value), "0");
        google_.clearRequests();

        const std::string saved = call("ZORV_SaveRecord", {"dontsend"});
        EXPECT_NE(saved, "!!ERROR!!") << errorText();
        const Json sent = lastEventSent();
        expectBound(sent, "start", c.start);
        expectBound(sent, "end", c.end);
    }
}

// --- a new event with no calendar current, in both editions ---

class NewEventOutsideACalendarTest : public CalendarRulesTest,
                                     public ::testing::WithParamInterface<const EditionCase*> {
protected:
    const EditionCase& edition() const override { return *GetParam(); }
};

TEST_P(NewEventOutsideACalendarTest, IsRefusedAndNothingIsSent) {
    struct Case {
        const char* current;
        std::vector<std::string> open;  // the function and its arguments
    };
    const Case cases[] = {
        {"a task list", {"ZORV_OpenFolder", errands_, "task"}},
        {"a label", {"ZORV_OpenFolder", "INBOX", "mail"}},
        {"a contact group", {"ZORV_OpenFolder", "contactGroups/myContacts", "contact"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        ASSERT_NE(callWith(c.open[0], {c.open.begin() + 1, c.open.end()}), "!!ERROR!!")
            << errorText();
        ASSERT_EQ(call("ZORV_NewRecord", {"calendar"}), "0") << errorText();
        ASSERT_EQ(setField("start", "02-03-2025 10:00 AM"), "0");
        ASSERT_EQ(setField("end", "02-03-2025 11:00 AM"), "0");
        google_.clearRequests();

        EXPECT_EQ(call("ZORV_SaveRecord"), "!!ERROR!!");
        EXPECT_EQ(errorCode(), "-16007");
        EXPECT_THAT(errorText(), HasSubstr("No folder currently opened."));
        EXPECT_THAT(google_.requests(), IsEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Editions, NewEventOutsideACalendarTest,
                         ::testing::Values(&kDesktop, &kServer),
                         [](const auto& info) { return std::string(info.param->name); });

// --- a new calendar's zone ---

// The local zone's IANA name; none for a zone without one, so that Google
// takes the account's zone.
TEST_F(CalendarRulesTest, ANewCalendarNamesTheLocalZoneOnlyByItsIanaName) {
    ASSERT_EQ(callWith("ZORV_OpenFolder", {work_, "calendar"}), "0");
    ASSERT_EQ(call("ZORV_NewFolder", {"Projects"}), "0") << errorText();
    const auto inserts = google_.requests("calendar.calendars.insert");
    ASSERT_EQ(inserts.size(), 1u);
    const Json body = Json::parse(inserts[0].body);
    EXPECT_EQ(body["summary"], "Projects");
    if (localZone() == "JST-9") {
        EXPECT_FALSE(body.contains("timeZone")) << body.dump();
    } else {
        EXPECT_EQ(body["timeZone"], localZone());
    }
}

// --- list fields ---

// One line per element: an attachment with no file URL is an empty line.
TEST_F(CalendarRulesTest, ListFieldsKeepAnEmptyFirstElement) {
    const std::string id = google_.calendar().addEvent(work_, Json::parse(R"({"summary": "Files",
            "start": {"dateTime": "2025-01-07T10:00:00Z"},
            "end": {"dateTime": "2025-01-07T11:00:00Z"},
            "attachments": [{"title": "Agenda"},
                            {"fileUrl": "https://drive.example/notes"},
                            {"title": "Minutes"}]})"));
    ASSERT_EQ(callWith("ZORV_OpenRecord", {id, "event"}), "0") << errorText();
    EXPECT_EQ(call("ZORV_GetFieldValue", {"attachments"}), "\nhttps://drive.example/notes\n");
}

}  // namespace
}  // namespace brisvane::testing
