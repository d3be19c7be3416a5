// Event fields by name: each field written and read back, the all-day dates
// in any zone, the attendees and their roles, and the refused names. This
// suite runs in UTC and again in zones east and west of it (CMakeLists.txt).
#include <cstdlib>

#include "tests/calendar/calendar_fixture.h"

namespace brisvane::testing {
namespace {

// Where a shown or sent time depends on the local zone, the test names it for
// each zone the suite runs in.
struct ZoneExpectation {
    // Also the expected text for any TZ other than the two named below, an unset TZ included.
    const char* utc;
    const char* tokyo;
    const char* losAngeles;
};

// Chooses by an exact match on TZ. "Asia/Tokyo" gives the tokyo text and "America/Los_Angeles"
// gives the losAngeles text. Every other value, the empty string included, falls back to utc.
std::string inThisZone(const ZoneExpectation& expected) {
    // Building a std::string from a null pointer is undefined, so an unset TZ is turned into the
    // empty string before any comparison.
    const std::string zone = std::getenv("TZ") ? std::getenv("TZ") : "";
    if (zone == "Asia/Tokyo") return expected.tokyo;
    if (zone == "America/Los_Angeles") return expected.losAngeles;
    return expected.utc;
}

// Every test works on one event that starts out default-constructed. set and get hand that same
// event to the adapter, so event_.json() afterwards shows what a write put into the event body.
class CalendarFieldsTest : public CalendarTest {
protected:
    // Returns the adapter's success flag, and the reason for a false result is in error(). The
    // optional type qualifies some fields; for attendees it selects the role.
    bool set(const std::string& name, const std::string& value,
             const std::optional<std::string>& type = std::nullopt) {
        return cal_->setFieldData(event_, name, value, type);
    }
    // A refused read does not come back as std::nullopt. It comes back as the text "!!ERROR!!", as
    // the refusal test expects.
    std::optional<std::string> get(const std::string& name,
                                   const std::optional<std::string>& type = std::nullopt) {
        return cal_->getFieldData(event_, name, type);
    }

    // Tests compare it against an empty JSON object to show that no write reached the body.
    BVCal::Event event_;
};

// Names match without regard to case, so "Summary" writes the summary. Flag fields read back "1"
// only for a case-insensitive "true", so "yes" and even "1" read as "0". Unknown enumeration words
// fall back to the default, so "clear" reads as opaque and "secret" as default. sequence keeps the
// leading integer: "7b" gives 7 and " -3" gives -3.
TEST_F(CalendarFieldsTest, EachWritableFieldReadsBackAsWritten) {
    // value is the text written and read is the text expected back. The two differ only where the
    // adapter normalises the value.
    struct Case {
        const char* name;
        const char* value;
        const char* read;
    };
    // A later row with the same name overwrites the earlier one. For example, transparency is
    // first "Transparent" and reads back "transparent", then "clear" and reads back "opaque".
    const Case cases[] = {
        {"Summary", "Quarterly review", "Quarterly review"},
        {"body", "Bring the figures.", "Bring the figures."},
        {"description", "", ""},
        {"location", "Room 4B", "Room 4B"},
        {"colorid", "5", "5"},
        {"etag", "\"3\"", "\"3\""},
        {"status", "tentative", "tentative"},
        {"anyonecanaddself", "TRUE", "1"},
        {"guestscanmodify", "yes", "0"},
        {"guestscaninviteothers", "1", "0"},
        {"guestscanseeotherguests", "true", "1"},
        {"attendeesomitted", "", "0"},
        {"endtimeunspecified", "True", "1"},
        {"privatecopy", "false", "0"},
        {"transparency", "Transparent", "transparent"},
        {"transparency", "clear", "opaque"},
        {"visibility", "PRIVATE", "private"},
        {"visibility", "secret", "default"},
        {"sequence", "7b", "7"},
        {"sequence", " -3", "-3"},
        {"source", "https://example.com/a", "https://example.com/a"},
        {"gadgetlink", "https://example.com/g.png", "https://example.com/g.png"},
        {"gadgettitle", "Weather", "Weather"},
        {"gadgettype", "image/png", "image/png"},
        {"gadgetdisplay", "chip", "chip"},
        {"organizer", "boss@example.com", "boss@example.com"},
    };
    // expectClear after every row requires that a successful write and read leave the error record
    // clear.
    for (const Case& c : cases) {
        // The trace names the value as well as the field, because transparency, visibility and
        // sequence each appear twice.
        SCOPED_TRACE(std::string(c.name) + " = " + c.value);
        EXPECT_TRUE(set(c.name, c.value)) << error().toString();
        EXPECT_EQ(get(c.name), c.read);
        expectClear(error());
    }
    // A written organizer becomes an object with displayName and email both set to the address,
    // even though get reads back only the address.
    EXPECT_EQ(event_.json()["organizer"],
              Json::parse(R"({"displayName":"boss@example.com","email":"boss@example.com"})"));
    // gadgettitle is stored under a nested gadget object, not as a top-level key.
    EXPECT_EQ(event_.json()["gadget"]["title"], "Weather");
}

TEST_F(CalendarFieldsTest, AbsentValuesReadAsEmptyOrTheirDefault) {
    // Every known name gives a value on a never-written event, not none. Only the two enumerations
    // report a default instead of the empty string.
    const std::pair<const char*, const char*> cases[] = {
        {"summary", ""},
        {"start", ""},
        {"updated", ""},
        {"sequence", ""},
        {"locked", ""},
        {"creator", ""},
        {"organizer", ""},
        {"attendees", ""},
        {"attachments", ""},
        {"source", ""},
        {"gadgettitle", ""},
        {"status", ""},
        {"transparency", "opaque"},
        {"visibility", "default"},
        {"sharedextendedproperties", ""},
    };
    for (const auto& [name, read] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(get(name), read);
    }
    // Writing nothing changes nothing.
    for (const char* name : {"start", "sequence", "source", "gadgetlink", "attendees", "organizer",
                             "attachments", "privateextendedproperties"}) {
        // Each empty write must still report success, including attendees and attachments, which
        // otherwise append.
        EXPECT_TRUE(set(name, ""));
    }
    // The body is still an empty object, so not even an empty start, list or organizer key was
    // created.
    EXPECT_EQ(event_.json(), Json::object());
}

// A typed time is taken as local time in the suite's zone and stored as a UTC dateTime ending in
// Z. Reading converts it back to local time and always shows seconds and a 12-hour clock.
TEST_F(CalendarFieldsTest, TimedDatesAreSentInUtcAndShownInTheLocalZone) {
    ASSERT_TRUE(set("START", "12-31-2024 09:30 PM"));
    // 09:30 PM is 21:30 local. In Tokyo (UTC+9) that is 12:30Z the same day. In winter Los Angeles
    // (UTC-8) it is 05:30Z on the next day, 2025-01-01.
    EXPECT_EQ(event_.json()["start"].dump(),
              inThisZone({R"({"dateTime":"2024-12-31T21:30:00Z"})",
                          R"({"dateTime":"2024-12-31T12:30:00Z"})",
                          R"({"dateTime":"2025-01-01T05:30:00Z"})"}));
    // Seconds are added on reading even though none were typed.
    EXPECT_EQ(get("start"), "12-31-2024 09:30:00 PM");

    // Either side of the American change to summer time.
    ASSERT_TRUE(set("end", "03/09/2025 03:30:00 AM"));
    // At 03:30 on 03/09/2025, Los Angeles is already past its 2 AM change, so it is at UTC-7 and
    // the time is 10:30Z. Tokyo is 9 hours ahead, giving 18:30Z on the 8th. Slashes are accepted
    // like dashes.
    EXPECT_EQ(event_.json()["end"]["dateTime"],
              inThisZone({"2025-03-09T03:30:00Z", "2025-03-08T18:30:00Z", "2025-03-09T10:30:00Z"}));
    // Without AM/PM, "03:30" is read as a 24-hour time. The day before the change, Los Angeles is
    // still at UTC-8, giving 11:30Z.
    ASSERT_TRUE(set("originalstarttime", "03-08-2025 03:30"));
    EXPECT_EQ(event_.json()["originalStartTime"]["dateTime"],
              inThisZone({"2025-03-08T03:30:00Z", "2025-03-07T18:30:00Z", "2025-03-08T11:30:00Z"}));
    // On reading, the 24-hour input gains AM and seconds.
    EXPECT_EQ(get("originalstarttime"), "03-08-2025 03:30:00 AM");

    // The service's form of a timestamp, with milliseconds, is set directly in the body. 18:00Z
    // reads as 03:00 AM the next day in Tokyo, and as 11:00 AM in Los Angeles, which is at UTC-7
    // by 03-10.
    event_.json()["updated"] = "2025-03-10T18:00:00.000Z";
    EXPECT_EQ(get("updated"), inThisZone({"03-10-2025 06:00:00 PM", "03-11-2025 03:00:00 AM",
                                          "03-10-2025 11:00:00 AM"}));
    // A 24-hour midnight with seconds is accepted for created and reads back as 12:00:00 AM.
    ASSERT_TRUE(set("created", "01-02-2025 00:00:00"));
    EXPECT_EQ(get("created"), "01-02-2025 12:00:00 AM");
}

// An all-day date is the day it names in every zone: written as a date, never
// as an instant, and read back unchanged, also on the days the clocks change.
TEST_F(CalendarFieldsTest, AllDayDatesKeepTheirDayInEveryZone) {
    // The days are chosen at the year boundary and at summer-time changes, where turning a local
    // midnight into a UTC instant would move the day in at least one of the three zones.
    const std::pair<const char*, const char*> cases[] = {
        {"12-31-2024", "2024-12-31"}, {"03/09/2025", "2025-03-09"},  // American summer time begins
        {"03/30/2025", "2025-03-30"},                                // European summer time begins
        {"11-02-2025", "2025-11-02"},                                // American summer time ends
        {"01/01/2025", "2025-01-01"},
    };
    for (const auto& [typed, date] : cases) {
        SCOPED_TRACE(typed);
        ASSERT_TRUE(set("start", typed));
        EXPECT_EQ(event_.json()["start"], Json({{"date", date}}));
        // The expected text is rebuilt from the ISO date by offsets: characters 5 and 6 are the
        // month, 8 and 9 the day, and 0 to 3 the year. So "2024-12-31" becomes "12-31-2024",
        // always with dashes, even when the date was typed with slashes.
        const std::string shown =
            std::string(date + 5, 2) + "-" + std::string(date + 8, 2) + "-" + std::string(date, 4);
        EXPECT_EQ(get("start"), shown);
    }
    // An all-day event read from the service.
    const std::string id = addEvent(work_, allDayEvent("Offsite", "2025-03-08", "2025-03-10"));
    event_ = opened(work_, id);
    EXPECT_EQ(get("start"), "03-08-2025");
    // The end reads back as the stored date, the day after the last day of the event, with no
    // adjustment.
    EXPECT_EQ(get("end"), "03-10-2025");
    // originalstarttime was never set on this event and reads as empty.
    EXPECT_EQ(get("originalstarttime"), "");
}

// The home calendar's zone is Europe/London, and 03-30-2025 is the day European summer time begins
// there. The saved and reopened event must still carry the same dates.
TEST_F(CalendarFieldsTest, AnAllDayEventSavedAndReadBackKeepsItsDays) {
    ASSERT_TRUE(set("summary", "Holiday"));
    ASSERT_TRUE(set("start", "03-30-2025"));
    ASSERT_TRUE(set("end", "03-31-2025"));
    // saveRecord returns the new id or the text "!!ERROR!!". "dontsend" leaves out the
    // notification request, and true marks the event as new, so it is inserted.
    const auto id = cal_->saveRecord(event_, home_, "dontsend", true);
    ASSERT_NE(id, "!!ERROR!!") << error().toString();
    // The event is reopened from the service, so the checks see what was stored rather than the
    // local copy.
    event_ = opened(home_, *id);
    EXPECT_EQ(event_.json()["start"], Json({{"date", "2025-03-30"}}));
    EXPECT_EQ(get("start"), "03-30-2025");
    EXPECT_EQ(get("end"), "03-31-2025");
}

// The dotted day.month.year form matches no accepted pattern. The error's extended text is the
// name exactly as passed, with its case kept, as in "Start" and "originalStartTime".
TEST_F(CalendarFieldsTest, ADateNoPatternReadsIsRefusedWithTheNameAsPassed) {
    for (const char* name : {"Start", "end", "created", "updated", "originalStartTime"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(set(name, "31.12.2024"));
        expectError(error(), "Invalid date time format specified.", -4, name);
    }
}

// The type picks the role: "Optional" makes optional attendees, "resource" a resource, and
// "organizer" also sets the organizer. With no type the attendee is required. Semicolons separate
// several addresses in one write, and each write appends to the list.
TEST_F(CalendarFieldsTest, AttendeesTakeTheirRoleFromTheType) {
    ASSERT_TRUE(set("attendees", "ann@example.com;sam@example.net", "Optional"));
    ASSERT_TRUE(set("attendees", "room4b@example.com", "resource"));
    ASSERT_TRUE(set("attendees", "priya@example.com"));
    ASSERT_TRUE(set("attendees", "lead@example.com;chief@example.com", "organizer"));
    // Reading with a role type lists only that role's attendees, in the order written, matching
    // the type without regard to case. No type, or an unknown type such as "someone", lists all
    // six.
    const std::pair<std::optional<std::string>, const char*> cases[] = {
        {"optional", "ann@example.com;sam@example.net"},
        {"RESOURCE", "room4b@example.com"},
        {"organizer", "lead@example.com;chief@example.com"},
        {std::nullopt,
         "ann@example.com;sam@example.net;room4b@example.com;priya@example.com;"
         "lead@example.com;chief@example.com"},
        {"someone",
         "ann@example.com;sam@example.net;room4b@example.com;priya@example.com;"
         "lead@example.com;chief@example.com"},
    };
    for (const auto& [type, read] : cases) {
        SCOPED_TRACE(type.value_or("<none>"));
        EXPECT_EQ(get("attendees", type), read);
    }
    // Index 3 is priya, the fourth address appended. An attendee written without a type is stored
    // with optional false.
    EXPECT_EQ(event_.json()["attendees"][3], Json::parse(R"({"email":"priya@example.com",
                                                             "optional":false})"));
    // Both organizer addresses are added as attendees, but the organizer field keeps only the last
    // address in the write.
    EXPECT_EQ(get("organizer"), "chief@example.com") << "the last organizer named wins";
    EXPECT_EQ(event_.json()["organizer"]["displayName"], "chief@example.com");
}

// Each write merges semicolon-separated key=value pairs into the named map only. Here b changes
// from 2 to 3 and a stays 1. "broken" has no = and the empty piece after the last ; are dropped.
// "c=x=y" keeps only x, the text between the first and second =.
TEST_F(CalendarFieldsTest, ExtendedPropertiesFillTheNamedMapOnly) {
    ASSERT_TRUE(set("sharedextendedproperties", "b=2;a=1"));
    ASSERT_TRUE(set("SharedExtendedProperties", "b=3;broken;c=x=y;"));
    ASSERT_TRUE(set("privateextendedproperties", "crm=OPP-1"));
    // Pairs read back one per line in order of first insertion, so b stays ahead of a after being
    // overwritten.
    EXPECT_EQ(get("sharedextendedproperties"), "b=3\na=1\nc=x");
    EXPECT_EQ(get("privateextendedproperties"), "crm=OPP-1");
}

// Each write appends one link, and reading joins the links with newlines in the order written.
TEST_F(CalendarFieldsTest, AttachmentsAreAppendedInOrder) {
    ASSERT_TRUE(set("attachments", "https://example.com/one"));
    ASSERT_TRUE(set("attachments", "https://example.com/two"));
    EXPECT_EQ(get("attachments"), "https://example.com/one\nhttps://example.com/two");
}

TEST_F(CalendarFieldsTest, ReadOnlyFieldsAreReadFromTheService) {
    const std::string id =
        addEvent(work_, timedEvent("Standup", "2025-01-06T15:30:00Z", "2025-01-06T15:45:00Z"));
    event_ = opened(work_, id);
    // resourcename reads as the id, icaluid as the id followed by "@google.com", and creator as
    // the emulator's account address.
    const std::pair<const char*, std::string> cases[] = {
        {"id", id},
        {"resourcename", id},
        {"icaluid", id + "@google.com"},
        {"kind", "calendar#event"},
        {"creator", google_.calendar().accountEmail()},
        {"status", "confirmed"},
    };
    for (const auto& [name, read] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(get(name), read);
    }
    // rfind with position 0 is a prefix test: it returns 0 only when the link starts with that
    // text.
    EXPECT_EQ(get("htmllink")->rfind("https://www.google.com/calendar/event?eid=", 0), 0u);
}

// The code tells the reasons apart: -16013 is read-only, -16014 an unknown name, and -16016 not
// available or not supported. Read-only fields such as id can still be read, so they are tried
// only as writes.
TEST_F(CalendarFieldsTest, RefusedNamesSayWhyWithTheNameAsPassed) {
    struct Case {
        const char* name;
        bool writing;
        const char* message;
        int32_t code;
    };
    // The expected codes depend on case and direction: "UpdatedRaw" read is an unknown name, while
    // "createdraw" read and "CreatedRaw" or "updatedraw" written are refused as unavailable.
    // resourcename can be read but is an unknown name when written.
    const Case cases[] = {
        {"ID", true, "This field is read-only.", -16013},
        {"htmlLink", true, "This field is read-only.", -16013},
        {"hangoutlink", true, "This field is read-only.", -16013},
        {"icaluid", true, "This field is read-only.", -16013},
        {"kind", true, "This field is read-only.", -16013},
        {"locked", true, "This field is read-only.", -16013},
        {"creator", true, "This field is read-only.", -16013},
        {"CreatedRaw", true, "Field not available on Mac.", -16016},
        {"createdraw", false, "Field not available on Mac.", -16016},
        {"updatedraw", true, "Field not available on Mac.", -16016},
        {"UpdatedRaw", false, "Invalid field name specified.", -16014},
        {"Recurrence", true, "This field is not supported.", -16016},
        {"recurringeventid", false, "This field is not supported.", -16016},
        {"reminders", true, "This field is not supported.", -16016},
        {"reminders", false, "This field is not supported.", -16016},
        {"resourcename", true, "Invalid field name specified.", -16014},
        {"nosuchfield", true, "Invalid field name specified.", -16014},
        {"nosuchfield", false, "Invalid field name specified.", -16014},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.writing ? " written" : " read"));
        if (c.writing) {
            EXPECT_FALSE(set(c.name, "x"));
        } else {
            // A refused read answers the text "!!ERROR!!" rather than none.
            EXPECT_EQ(get(c.name), "!!ERROR!!");
        }
        // Every refusal, whether a read or a write, carries the name exactly as passed in the
        // error's extended text.
        expectError(error(), c.message, c.code, c.name);
    }
    // Every refused write used "x", so an empty body afterwards shows that none of them reached
    // the event.
    EXPECT_EQ(event_.json(), Json::object()) << "a refused write changes nothing";
}

}  // namespace
}  // namespace brisvane::testing
