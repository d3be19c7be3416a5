// The second pass over calendar events and people, on small fixed lists.
#include "engine/post_filters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/filters/zone_expectations.h"

namespace brisvane {
namespace {

using rest::Json;
using rest::calendar::Event;
using rest::people::Person;

FilterState fieldMode(std::string filterText) {
    FilterState state;
    state.m_bFilterByFilterString = true;
    state.m_strFilterString = std::move(filterText);
    return state;
}

FilterState lastModifiedMode(std::string stamp) {
    FilterState state;
    state.m_bFilterByLastMod = true;
    state.m_strFilterLastMod = std::move(stamp);
    return state;
}

// The identifiers of the kept records, in order, joined by ",".
template <class Record>
std::string kept(const std::vector<Record>& records, std::string (*idOf)(const Record&)) {
    std::string ids;
    for (const auto& record : records) ids += (ids.empty() ? "" : ",") + idOf(record);
    return ids;
}

std::string eventId(const Event& event) {
    return event.identifier().value_or("?");
}
std::string personId(const Person& person) {
    return person.resourceName().value_or("?");
}

std::string keptEvents(const FilterState& state, const std::vector<Event>& events) {
    return kept(applyCalendarFilter(state, events), eventId);
}

std::string keptPeople(const FilterState& state, const std::vector<Person>& people) {
    return kept(applyContactFilter(state, people), personId);
}

// A local wall-clock time as RFC 3339, in whichever of the two zones runs
// (Auckland keeps summer time through March).
std::string localRfc3339(const std::string& wallTime) {
    return wallTime + inThisZone("Z", "+13:00");
}

// Around 5 March 2024. In Auckland local midnight of 5 March is 11:00 UTC on
// 4 March, so "t-04-20" starts on the 5th there and on the 4th in UTC.
std::vector<Event> marchEvents() {
    return {
        Event(Json::parse(R"({"id": "a-04", "start": {"date": "2024-03-04"},
                              "end": {"date": "2024-03-05"}})")),
        Event(Json::parse(R"({"id": "t-04-09", "start": {"dateTime": "2024-03-04T09:00:00Z"},
                              "end": {"dateTime": "2024-03-04T10:00:00Z"}})")),
        Event(Json::parse(R"({"id": "t-04-20", "start": {"dateTime": "2024-03-04T20:00:00Z"},
                              "end": {"dateTime": "2024-03-04T21:00:00.000Z"}})")),
        Event(Json::parse(R"({"id": "a-05", "start": {"date": "2024-03-05"},
                              "end": {"date": "2024-03-06"}})")),
        Event(Json::parse(R"({"id": "t-05-12", "start": {"dateTime": "2024-03-05T14:00:00+02:00"},
                              "end": {"dateTime": "2024-03-05T13:00:00Z"}})")),
        Event(Json::parse(R"({"id": "untimed", "summary": "no start or end"})")),
    };
}

TEST(CalendarFilter, FieldLinesKeepAnEventThatMeetsAnyOne) {
    struct Case {
        std::string filterText;
        std::string kept;
    };
    const Case cases[] = {
        // Starts on or after local midnight, all-day and timed alike.
        {"timeMin=03-05-2024", inThisZone("a-05,t-05-12", "t-04-20,a-05,t-05-12")},
        // Ends on or before it; an all-day end is local midnight too.
        {"timeMax=03-05-2024", inThisZone("a-04,t-04-09,t-04-20", "a-04,t-04-09")},
        // Either line is enough.
        {"timeMin=03-05-2024\ntimeMax=03-05-2024", "a-04,t-04-09,t-04-20,a-05,t-05-12"},
        {"timeMin=03-05-2024\nq=lunch", "a-04,t-04-09,t-04-20,a-05,t-05-12,untimed"},
        {"queryString=x", "a-04,t-04-09,t-04-20,a-05,t-05-12,untimed"},
        {"maxResults=10", ""},
        // Keys are compared exactly.
        {"TimeMin=03-05-2024", ""},
        {"timemin=03-05-2024", ""},
        // A date that does not read, or none, matches nothing.
        {"timeMin=someday", ""},
        {"timeMin=03.05.2024", ""},
        {"timeMin", ""},
        {"timeMin=", ""},
        // What a mail filter left behind matches no calendar key.
        {"from:anna", ""},
        {"", ""},
    };
    const auto events = marchEvents();
    for (const auto& c : cases) {
        EXPECT_EQ(keptEvents(fieldMode(c.filterText), events), c.kept) << c.filterText;
    }
}

TEST(CalendarFilter, TimeBoundsKeepAnEventExactlyOnThem) {
    const std::vector<Event> events = {
        Event(Json{{"id", "on"},
                   {"start", {{"dateTime", localRfc3339("2024-03-05T10:00:00")}}},
                   {"end", {{"dateTime", localRfc3339("2024-03-05T10:00:00")}}},
                   {"updated", localRfc3339("2024-03-05T10:00:00.000")}}),
        Event(Json{{"id", "second-before"},
                   {"start", {{"dateTime", localRfc3339("2024-03-05T09:59:59")}}},
                   {"end", {{"dateTime", localRfc3339("2024-03-05T09:59:59")}}},
                   {"updated", localRfc3339("2024-03-05T09:59:59.999")}}),
        Event(Json{{"id", "second-after"},
                   {"start", {{"dateTime", localRfc3339("2024-03-05T10:00:01")}}},
                   {"end", {{"dateTime", localRfc3339("2024-03-05T10:00:01")}}},
                   {"updated", localRfc3339("2024-03-05T10:00:01")}}),
    };
    EXPECT_EQ(keptEvents(fieldMode("timeMin=03/05/2024 10:00"), events), "on,second-after");
    EXPECT_EQ(keptEvents(fieldMode("timeMax=03/05/2024 10:00:00 AM"), events), "on,second-before");
    EXPECT_EQ(keptEvents(fieldMode("updatedMin=03-05-2024 10:00"), events), "on,second-after");
}

TEST(CalendarFilter, LastModifiedKeepsEventsUpdatedAtOrAfterTheStamp) {
    const std::vector<Event> events = {
        Event(Json{{"id", "later"}, {"updated", localRfc3339("2024-03-02T09:00:00.000")}}),
        Event(Json{{"id", "never-updated"}}),
        Event(Json{{"id", "at-stamp"}, {"updated", localRfc3339("2024-03-02T08:30:00.000")}}),
        Event(Json{{"id", "second-older"}, {"updated", localRfc3339("2024-03-02T08:29:59")}}),
        Event(Json{{"id", "unreadable"}, {"updated", "last Tuesday"}}),
    };
    EXPECT_EQ(keptEvents(lastModifiedMode("03/02/2024 08:30:00"), events), "later,at-stamp");

    // The stamp wins over a field text left beside it.
    FilterState both = lastModifiedMode("03/02/2024 08:30:00");
    both.m_strFilterString = "q=x";
    EXPECT_EQ(keptEvents(both, events), "later,at-stamp");

    // A stamp in a form the input patterns do not read (a task list's) keeps none.
    EXPECT_EQ(keptEvents(lastModifiedMode("2024-03-02T08:30:00Z"), events), "");
}

TEST(CalendarFilter, WithoutAFilterTheListComesBackWhole) {
    FilterState off;
    off.m_strFilterString = "maxResults=1";
    off.m_strFilterLastMod = "01/01/2030";
    EXPECT_EQ(keptEvents(off, marchEvents()), "a-04,t-04-09,t-04-20,a-05,t-05-12,untimed");
    EXPECT_EQ(keptEvents(fieldMode("q=x"), {}), "");
}

std::vector<Person> people() {
    return {
        Person(Json::parse(R"({"resourceName": "people/annabel",
            "names": [{"givenName": "Annabel", "familyName": "Smith",
                       "displayName": "Annabel Smith"}],
            "organizations": [{"name": "Acme Corp"}],
            "userDefined": [{"key": "Shoe size", "value": "42"}]})")),
        Person(Json::parse(R"({"resourceName": "people/bob",
            "names": [{"givenName": "Bob", "familyName": "ANNAN"}]})")),
        Person(Json::parse(R"({"resourceName": "people/nameless",
            "organizations": [{"name": "Annex Ltd"}, {"title": "no name"}],
            "userDefined": [{"key": "Hat", "value": "shoe"}]})")),
        Person(Json::parse(R"({"resourceName": "people/lee",
            "names": [{"displayName": "Dr. Lee"},
                      {"givenName": "Zoë", "displayName": "Zoë Lee"}]})")),
    };
}

TEST(ContactFilter, FieldLinesKeepAPersonThatMeetsAnyOne) {
    struct Case {
        std::string filterText;
        std::string kept;
    };
    const Case cases[] = {
        {"givenname=ann", "people/annabel"},
        {"familyname=Annan", "people/bob"},
        {"displayname=LEE", "people/lee"},
        {"givenname=ZOË", "people/lee"},
        {"organizationname=ann", "people/nameless"},
        // The user-defined field's name is tested, not its value.
        {"userdefined=shoe", "people/annabel"},
        {"userdefined=42", ""},
        {"givenname=bob\norganizationname=acme", "people/annabel,people/bob"},
        // Of a value holding "=" only the part before it counts.
        {"givenname=ann=zzz", "people/annabel"},
        // An empty or missing value matches nothing.
        {"givenname=", ""},
        {"givenname", ""},
        // Keys are compared exactly.
        {"GivenName=ann", ""},
        {"nickname=ann", ""},
        {"from:anna", ""},
    };
    const auto list = people();
    for (const auto& c : cases) {
        EXPECT_EQ(keptPeople(fieldMode(c.filterText), list), c.kept) << c.filterText;
    }
}

TEST(ContactFilter, LeavesTheListWholeWithoutAFieldFilter) {
    const std::string everyone = "people/annabel,people/bob,people/nameless,people/lee";
    FilterState off;
    off.m_strFilterString = "givenname=ann";
    FilterState lastModified = lastModifiedMode("01/01/2024");
    lastModified.m_bFilterByFilterString = true;
    lastModified.m_strFilterString = "givenname=ann";

    EXPECT_EQ(keptPeople(fieldMode(""), people()), everyone);
    EXPECT_EQ(keptPeople(off, people()), everyone);
    EXPECT_EQ(keptPeople(lastModified, people()), everyone);
}

TEST(ElementExists, TestsTheMemberTheKeyNames) {
    const std::vector<rest::JsonObject> entries = {
        rest::JsonObject(Json{{"givenName", 42}, {"familyName", "Müller"}}),
        rest::JsonObject(Json{{"key", "Shoe size"}, {"name", "Straße AG"}}),
    };
    struct Case {
        std::string key;
        std::string value;
        bool exists;
    };
    const Case cases[] = {
        {"familyname", "MÜLL", true},
        {"organizationname", "STRASSE", false},  // containment, not case folding
        {"organizationname", "straße", true},
        {"userdefined", "size", true},
        {"givenname", "42", false},  // only text fields count
        {"displayname", "m", false},
        {"middlename", "m", false},
        {"familyname", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ElementExistsInArray(entries, c.key, c.value), c.exists)
            << c.key << "=" << c.value;
    }
    EXPECT_FALSE(ElementExistsInArray({}, "givenname", "a"));
}

}  // namespace
}  // namespace brisvane
