// The two filter operations over the filter state: the text each folder type
// builds, what each answer and each refusal leaves behind, and the token the
// adapters receive.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/filters.h"
#include "tests/filters/zone_expectations.h"

namespace brisvane {
namespace {

// One call to applyFieldFilter. With append false the call starts the text over; with append true
// it continues the text.
struct FieldCall {
    std::optional<std::string> folderType;
    std::string field;
    std::string value;
    bool append;
};

// A named run of calls on a fresh state, and the text expected once all of them are done.
struct FieldScenario {
    std::string name;
    std::vector<FieldCall> calls;
    std::string filterText;
};

// Folder types are compared exactly, so "Mail" is refused, as a later test shows.
const std::optional<std::string> kMail = "mail";
const std::optional<std::string> kCalendar = "calendar";
const std::optional<std::string> kTask = "task";
const std::optional<std::string> kContact = "contact";

// Mail parts are joined by a space. Calendar, task and contact lines are joined by a line feed,
// chosen by the type of the call that appends, even onto another type's text. A separator is added
// whenever the text so far is not empty, even before an empty task line. The dates of after and
// before become seconds, while older_than keeps its readable date as typed. Under has, a value
// that passes the case-sensitive star check is lower-cased, converted, and written after "l:". An
// unrecognised one keeps its text.
TEST(FieldFilter, BuildsEachFolderTypesSyntax) {
    const FieldScenario scenarios[] = {
        {"mail operator and value", {{kMail, "From", "anna", false}}, "from:anna"},
        {"mail date appended as seconds of local midnight",
         {{kMail, "From", "anna", false}, {kMail, "after", "01-31-2024", true}},
         "from:anna after:" + inThisZone("1706659200", "1706612400")},
        {"mail date operators convert, others do not",
         {{kMail, "before", "12/31/2024", false},
          {kMail, "older", "next week", true},
          {kMail, "older_than", "12/31/2024", true}},
         "before:" + inThisZone("1735603200", "1735556400") +
             " older:next week older_than:12/31/2024"},
        {"a star name under another operator stays",
         {{kMail, "subject", "yellow-star", false}},
         "subject:yellow-star"},
        {"has with a star name becomes a label token",
         {{kMail, "has", "yellow-star", false}},
         "l:^ss_sy"},
        {"the star test is case-sensitive",
         {{kMail, "has", "Yellow-Star", false}},
         "has:Yellow-Star"},
        {"a star found is lower-cased before converting",
         {{kMail, "HAS", "Red-bang", false}},
         "l:^ss_cr"},
        {"an unknown star keeps its name as the label",
         {{kMail, "has", "pink-star", false}},
         "l:pink-star"},
        {"has without a star name", {{kMail, "has", "attachment", false}}, "has:attachment"},
        {"an unknown mail field is a plain search word",
         {{kMail, "anything", "invoice", false}, {kMail, "to", "bob", true}},
         "invoice to:bob"},
        {"calendar lines joined by a line feed",
         {{kCalendar, "timeMin", "03-05-2024", false}, {kCalendar, "location", "Paris", true}},
         "timeMin=03-05-2024\nq=Paris"},
        {"an unknown task field appends only a line feed",
         {{kTask, "dueMin", "x", false}, {kTask, "colour", "red", true}},
         "dueMin=x\n"},
        {"after an empty task line the next line follows its line feed",
         {{kTask, "dueMin", "x", false},
          {kTask, "colour", "red", true},
          {kTask, "showDeleted", "true", true}},
         "dueMin=x\n\nshowDeleted=true"},
        {"an unknown first task field leaves the text empty, so the next has no separator",
         {{kTask, "colour", "red", false}, {kTask, "dueMax", "y", true}},
         "dueMax=y"},
        {"contact field names lower-cased, values as passed",
         {{kContact, "GivenName", "Ann", false}, {kContact, "OrganizationName", "ACME", true}},
         "givenname=Ann\norganizationname=ACME"},
        {"first condition with append and no earlier filter has no separator",
         {{kContact, "familyname", "Lee", true}},
         "familyname=Lee"},
        {"append no starts over",
         {{kMail, "from", "anna", false}, {kMail, "to", "bob", false}},
         "to:bob"},
        {"appending continues a text of another folder type",
         {{kMail, "from", "anna", false}, {kCalendar, "timeMin", "x", true}},
         "from:anna\ntimeMin=x"},
    };
    for (const auto& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        FilterState state;
        for (const auto& call : scenario.calls) {
            // Every call succeeds here, which the function signals by returning no error.
            EXPECT_EQ(applyFieldFilter(state, call.folderType, call.field, call.value, call.append),
                      std::nullopt);
        }
        // After any successful field call, field mode is on and last-modified mode is off.
        EXPECT_EQ(state.m_strFilterString, scenario.filterText);
        EXPECT_TRUE(state.m_bFilterByFilterString);
        EXPECT_FALSE(state.m_bFilterByLastMod);
    }
}

// Field mode replaces last-modified mode and empties its stamp. Appending onto an empty text adds
// no separator.
TEST(FieldFilter, SwitchesLastModifiedModeOffAndEmptiesItsStamp) {
    FilterState state;
    state.m_bFilterByLastMod = true;
    state.m_strFilterLastMod = "12/31/2024";

    EXPECT_EQ(applyFieldFilter(state, kTask, "dueMin", "x", true), std::nullopt);

    EXPECT_TRUE(state.m_bFilterByFilterString);
    EXPECT_EQ(state.m_strFilterString, "dueMin=x");
    EXPECT_FALSE(state.m_bFilterByLastMod);
    EXPECT_EQ(state.m_strFilterLastMod, "");
}

// Any type other than the four exact lowercase names is refused, including "Mail", empty and
// absent. With append true the old text survives. With append false the text is emptied before the
// refusal. Neither mode flag nor the stored stamp changes in either case.
TEST(FieldFilter, OtherFolderTypeIsRefusedAfterAppendNoHasEmptiedTheText) {
    for (const auto& folderType :
         {std::optional<std::string>("drive"), std::optional<std::string>("Mail"),
          std::optional<std::string>(""), std::optional<std::string>()}) {
        SCOPED_TRACE(folderType.value_or("<none>"));
        // Field mode is set to the opposite of lastModOn, so each single-mode starting state is
        // covered.
        for (const bool lastModOn : {false, true}) {
            FilterState state;
            state.m_bFilterByFilterString = !lastModOn;
            state.m_strFilterString = "from:anna";
            state.m_bFilterByLastMod = lastModOn;
            state.m_strFilterLastMod = "12/31/2024";

            EXPECT_EQ(applyFieldFilter(state, folderType, "to", "bob", true),
                      kCannotFilterFolderType);
            EXPECT_EQ(state.m_strFilterString, "from:anna");

            EXPECT_EQ(applyFieldFilter(state, folderType, "to", "bob", false),
                      kCannotFilterFolderType);
            EXPECT_EQ(state.m_strFilterString, "");
            // The modes stay as they were.
            EXPECT_EQ(state.m_bFilterByFilterString, !lastModOn);
            EXPECT_EQ(state.m_bFilterByLastMod, lastModOn);
            EXPECT_EQ(state.m_strFilterLastMod, "12/31/2024");
        }
    }
    // The refusal carries code 0 and this exact message.
    EXPECT_EQ(kCannotFilterFolderType.code, 0);
    EXPECT_EQ(kCannotFilterFolderType.message, "Cannot apply filter for this folder type.");
}

struct StampCase {
    std::optional<std::string> folderType;
    std::string stamp;
    std::string stored;
};

// On success last-modified mode is on with the new stamp, and field mode is off with its text
// cleared. Other types store the stamp rewritten by the pattern that read it: "1/5/2024" becomes
// "01/05/2024", "1:30 pm" becomes "01:30 PM", and 24-hour time stays 24-hour. Month 13 fails the
// month-first pattern, so the day-first one takes it. For tasks, "01:05:09 PM" in Auckland is
// 13:05:09 local, which is 00:05:09Z.
TEST(LastModifiedFilter, StoresTheStampInTheFormTheServiceReads) {
    const StampCase cases[] = {
        // Written back with the pattern that read it.
        {kMail, "12/31/2024", "12/31/2024"},
        {kCalendar, "1/5/2024", "01/05/2024"},
        {kContact, "12-31-2024 1:30 pm", "12-31-2024 01:30 PM"},
        {kMail, "02/29/2024 13:05", "02/29/2024 13:05"},
        // Month 13 fits only the day-first pattern, which writes it back.
        {kCalendar, "13/01/2024", "13/01/2024"},
        // Tasks take RFC 3339 in UTC.
        {kTask, "12/31/2024", inThisZone("2024-12-31T00:00:00Z", "2024-12-30T11:00:00Z")},
        {kTask, "02-29-2024 01:05:09 PM",
         inThisZone("2024-02-29T13:05:09Z", "2024-02-29T00:05:09Z")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(*c.folderType + " " + c.stamp);
        FilterState state;
        state.m_bFilterByFilterString = true;
        state.m_strFilterString = "from:anna";

        EXPECT_EQ(applyLastModifiedFilter(state, c.folderType, c.stamp), std::nullopt);

        EXPECT_TRUE(state.m_bFilterByLastMod);
        EXPECT_EQ(state.m_strFilterLastMod, c.stored);
        EXPECT_FALSE(state.m_bFilterByFilterString);
        EXPECT_EQ(state.m_strFilterString, "");
    }
}

// "13/13/2024" has both fields at 13, so neither pattern reads it. Each refused call is compared
// field by field against the state copied before it, so any partial write shows up.
TEST(LastModifiedFilter, StampThatDoesNotReadIsRefusedAndChangesNothing) {
    FilterState fieldMode;
    fieldMode.m_bFilterByFilterString = true;
    fieldMode.m_strFilterString = "from:anna";
    FilterState lastModMode;
    lastModMode.m_bFilterByLastMod = true;
    lastModMode.m_strFilterLastMod = "12/31/2024";

    const std::optional<std::string> stamps[] = {"yesterday", "31.12.2024", "13/13/2024", "",
                                                 std::nullopt};
    // Both starting modes are covered, so a refusal can be seen to clear neither mode.
    for (const FilterState& before : {fieldMode, lastModMode}) {
        for (const auto& stamp : stamps) {
            // Also on a type that takes no filter: the stamp is judged first.
            for (const auto& folderType : {kMail, kTask, std::optional<std::string>("drive")}) {
                SCOPED_TRACE(stamp.value_or("<none>") + " on " + *folderType);
                FilterState state = before;
                EXPECT_EQ(applyLastModifiedFilter(state, folderType, stamp), kInvalidTimestamp);
                EXPECT_EQ(state.m_bFilterByFilterString, before.m_bFilterByFilterString);
                EXPECT_EQ(state.m_strFilterString, before.m_strFilterString);
                EXPECT_EQ(state.m_bFilterByLastMod, before.m_bFilterByLastMod);
                EXPECT_EQ(state.m_strFilterLastMod, before.m_strFilterLastMod);
            }
        }
    }
    // The refusal for a bad stamp carries code -4 and this exact message.
    EXPECT_EQ(kInvalidTimestamp.code, -4);
    EXPECT_EQ(kInvalidTimestamp.message,
              "Invalid timestamp provided. Please verify the format of the timestamp.");
}

// A task list takes the stamp as RFC 3339, which has only the years
// 0001-9999 in UTC: a stamp whose instant lies outside is refused as one that
// does not read, and the filter stays as it was; a mail folder keeps it as
// typed. In Auckland 11:39:04 AM of 1 January 0001 is midnight UTC (its offset
// then had seconds).
TEST(LastModifiedFilter, ATaskStampOutsideTheYearsRfc3339TakesIsRefused) {
    // Marks a case whose call is expected to return kInvalidTimestamp and keep the old stamp.
    const std::string refused;  // as an expectation: refused
    const struct {
        std::optional<std::string> folderType;
        const char* stamp;
        std::string stored;
    } cases[] = {
        {kTask, "01-01-0001 11:39:04 AM",
         inThisZone("0001-01-01T11:39:04Z", "0001-01-01T00:00:00Z")},
        {kTask, "01-01-0001 11:39:03 AM", inThisZone("0001-01-01T11:39:03Z", refused)},
        {kTask, "12-31-9999 11:59:59 PM",
         inThisZone("9999-12-31T23:59:59Z", "9999-12-31T10:59:59Z")},
        {kMail, "01-01-0001 11:39:03 AM", "01-01-0001 11:39:03 AM"},
    };
    // Every case starts in last-modified mode with an older stamp. Success overwrites it, refusal
    // keeps "12/31/2024", and the mode stays on either way. In UTC all four cases succeed. In
    // Auckland the second case falls one second before year 1 in UTC.
    for (const auto& c : cases) {
        SCOPED_TRACE(*c.folderType + " " + c.stamp);
        FilterState state;
        state.m_bFilterByLastMod = true;
        state.m_strFilterLastMod = "12/31/2024";
        EXPECT_EQ(applyLastModifiedFilter(state, c.folderType, c.stamp),
                  c.stored == refused ? std::optional(kInvalidTimestamp) : std::nullopt);
        EXPECT_TRUE(state.m_bFilterByLastMod);
        EXPECT_EQ(state.m_strFilterLastMod, c.stored == refused ? "12/31/2024" : c.stored);
    }
}

// The readable stamp passes the stamp check, so the type is what fails. Unlike applyFieldFilter,
// this refusal turns last-modified mode off. It still keeps the stored stamp and leaves field
// mode, whether on or off, and its text as they were.
TEST(LastModifiedFilter, OtherFolderTypeSwitchesLastModifiedModeOff) {
    FilterState fieldMode;
    fieldMode.m_bFilterByFilterString = true;
    fieldMode.m_strFilterString = "from:anna";
    fieldMode.m_strFilterLastMod = "01/01/2024";
    FilterState lastModMode;
    lastModMode.m_bFilterByLastMod = true;
    lastModMode.m_strFilterLastMod = "01/01/2024";
    lastModMode.m_strFilterString = "from:anna";

    for (const FilterState& before : {fieldMode, lastModMode}) {
        for (const auto& folderType :
             {std::optional<std::string>("drive"), std::optional<std::string>()}) {
            SCOPED_TRACE(folderType.value_or("<none>"));
            FilterState state = before;

            EXPECT_EQ(applyLastModifiedFilter(state, folderType, "12/31/2024"),
                      kCannotFilterFolderType);

            EXPECT_FALSE(state.m_bFilterByLastMod);
            // Everything else as it was: the stamp and the field filter kept.
            EXPECT_EQ(state.m_strFilterLastMod, "01/01/2024");
            EXPECT_EQ(state.m_bFilterByFilterString, before.m_bFilterByFilterString);
            EXPECT_EQ(state.m_strFilterString, "from:anna");
        }
    }
}

// The token is "lastmod|" plus the stamp when that mode is on. Otherwise it is "filterstring|"
// plus the text when field mode is on, and otherwise it is empty. The text a mode does not use
// plays no part.
TEST(FilterToken, NamesTheModeThatIsOn) {
    struct Case {
        bool fieldMode;
        bool lastModMode;
        std::string token;
    };
    const Case cases[] = {
        {false, false, ""},
        {true, false, "filterstring|from:anna after:1706659200"},
        {false, true, "lastmod|12/31/2024 01:30 PM"},
        // Should both ever be on, the stamp wins.
        {true, true, "lastmod|12/31/2024 01:30 PM"},
    };
    for (const auto& c : cases) {
        FilterState state;
        state.m_bFilterByFilterString = c.fieldMode;
        state.m_strFilterString = "from:anna after:1706659200";
        state.m_bFilterByLastMod = c.lastModMode;
        state.m_strFilterLastMod = "12/31/2024 01:30 PM";
        EXPECT_EQ(filterToken(state), c.token);
    }
    // Field mode with no text still gives its prefix, followed by nothing.
    FilterState emptyField;
    emptyField.m_bFilterByFilterString = true;
    EXPECT_EQ(filterToken(emptyField), "filterstring|");
}

}  // namespace
}  // namespace brisvane
