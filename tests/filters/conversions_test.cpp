// The conversions of a field name and value into each service's filter syntax,
// and of a typed date into Gmail's seconds.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/filters.h"
#include "tests/filters/zone_expectations.h"

namespace brisvane {
namespace {

struct NameCase {
    std::string in;
    std::string out;
};

// Each of these 23 names gains a trailing colon, except "-" and "+", which come back bare. Every
// failure is labelled with its input, so one bad entry among many can be found.
TEST(MailOperator, EveryFieldNameGivesGmailsOperator) {
    const NameCase cases[] = {
        {"from", "from:"},
        {"to", "to:"},
        {"subject", "subject:"},
        {"-", "-"},
        {"around", "around:"},
        {"label", "label:"},
        {"has", "has:"},
        {"in", "in:"},
        {"is", "is:"},
        {"cc", "cc:"},
        {"bcc", "bcc:"},
        {"after", "after:"},
        {"before", "before:"},
        {"older", "older:"},
        {"newer", "newer:"},
        {"older_than", "older_than:"},
        {"deliveredto", "deliveredto:"},
        {"category", "category:"},
        {"size", "size:"},
        {"larger", "larger:"},
        {"smaller", "smaller:"},
        {"+", "+"},
        {"rfc822msgid", "rfc822msgid:"},
    };
    for (const auto& c : cases) EXPECT_EQ(ToMailQFilterName(c.in), c.out) << c.in;
}

// Names are lower-cased before the lookup, so any mix of case matches. Anything else gives the
// empty string rather than the name back: a name that already has its colon, a leading space, an
// unknown word, or empty input.
TEST(MailOperator, MatchesLowerCasedAndGivesNothingForOtherNames) {
    const NameCase cases[] = {
        {"From", "from:"},
        {"OLDER_THAN", "older_than:"},
        {"DeliveredTo", "deliveredto:"},
        {"RFC822MsgId", "rfc822msgid:"},
        {"sender", ""},
        {"from:", ""},
        {" from", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ToMailQFilterName(c.in), c.out) << c.in;
}

// Twelve names, six stars and six other marks, each map to a distinct token that begins "^ss_".
TEST(SuperStar, EveryStarAndBangGivesItsLabelToken) {
    const NameCase cases[] = {
        {"yellow-star", "^ss_sy"},      {"blue-star", "^ss_sb"},   {"red-star", "^ss_sr"},
        {"orange-star", "^ss_so"},      {"green-star", "^ss_sg"},  {"purple-star", "^ss_sp"},
        {"red-bang", "^ss_cr"},         {"yellow-bang", "^ss_cy"}, {"blue-info", "^ss_cb"},
        {"orange-guillemet", "^ss_co"}, {"green-check", "^ss_cg"}, {"purple-question", "^ss_cp"},
    };
    for (const auto& c : cases) EXPECT_EQ(ConvertSuperStarToFilterValue(c.in), c.out) << c.in;
}

// Only an exact, case-sensitive match converts. Different case, a trailing space, an unknown
// colour, or a token that is already converted all pass through unchanged, and empty text stays
// empty.
TEST(SuperStar, OtherTextsComeBackUnchanged) {
    for (const std::string text : {"Yellow-Star", "yellow-star ", "pink-star", "^ss_sy", ""}) {
        EXPECT_EQ(ConvertSuperStarToFilterValue(text), text);
    }
}

// The field and value passed in, and the whole line expected back.
struct LineCase {
    std::string field;
    std::string value;
    std::string line;
};

// The four keys maxResults, timeMax, timeMin and updatedMin match in any case and are written back
// in their camel case. Any other name, including the empty one, becomes the search key q. The
// value is neither checked nor escaped.
TEST(CalendarLine, FieldNameChoosesTheKeyAndAnyOtherNameSearches) {
    const LineCase cases[] = {
        {"maxResults", "10", "maxResults=10"},
        {"TIMEMAX", "03-05-2024", "timeMax=03-05-2024"},
        {"timemin", "03/05/2024 10:00", "timeMin=03/05/2024 10:00"},
        {"UpdatedMin", "x", "updatedMin=x"},
        {"location", "Paris", "q=Paris"},
        {"", "lunch", "q=lunch"},
        // The value goes in as passed, "=" and all.
        {"summary", "a=b", "q=a=b"},
        {"timeMin", "", "timeMin="},
    };
    for (const auto& c : cases) EXPECT_EQ(ToCalFilterName(c.field, c.value), c.line) << c.field;
}

// Nine keys are matched in any case. Unlike a calendar, an unknown name gives an empty line rather
// than a search. That includes timeMin, which the calendar accepts.
TEST(TaskLine, FieldNameChoosesTheKeyAndAnyOtherNameGivesNothing) {
    const LineCase cases[] = {
        {"maxresults", "5", "maxResults=5"},
        {"CompletedMax", "a", "completedMax=a"},
        {"completedmin", "b", "completedMin=b"},
        {"DUEMAX", "c", "dueMax=c"},
        {"duemin", "d", "dueMin=d"},
        {"showCompleted", "true", "showCompleted=true"},
        {"showdeleted", "false", "showDeleted=false"},
        {"ShowHidden", "1", "showHidden=1"},
        {"updatedMin", "e", "updatedMin=e"},
        {"title", "milk", ""},
        {"timeMin", "x", ""},
        {"", "x", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ToTaskFilterName(c.field, c.value), c.line) << c.field;
}

// The zone is read from TZ. Month-day-year reads with "-" or "/", with an optional time in 12-hour
// form (AM/PM in either case) or 24-hour form. Each 2024 pair differs by 46800 seconds, the 13
// hours Auckland is ahead in its summer. The 1969 and 1965 pairs differ by 43200.
TEST(UnixSeconds, ReadsTheDateInTheLocalZone) {
    struct Case {
        std::string stamp;
        std::string seconds;
    };
    const Case cases[] = {
        {"01-31-2024", inThisZone("1706659200", "1706612400")},
        {"12/31/2024", inThisZone("1735603200", "1735556400")},
        {"02/29/2024 01:05:09 PM", inThisZone("1709211909", "1709165109")},
        {"02-29-2024 13:05:09", inThisZone("1709211909", "1709165109")},
        // Before 1970 the count is negative.
        {"12-31-1969 11:59:59 pm", inThisZone("-1", "-43201")},
        {"06/15/1965", inThisZone("-143510400", "-143553600")},
    };
    for (const auto& c : cases) EXPECT_EQ(FilterTSToUnixTS(c.stamp), c.seconds) << c.stamp;
}

// Text no pattern reads, such as a dotted date, ISO 8601, or digits that are already seconds,
// comes back as typed and not emptied. An absent stamp comes back absent.
TEST(UnixSeconds, TextNoPatternReadsComesBackAsTyped) {
    for (const std::string stamp :
         {"yesterday", "12.31.2024", "2024-01-31T00:00:00Z", "", "1706659200"}) {
        EXPECT_EQ(FilterTSToUnixTS(stamp), stamp);
    }
    EXPECT_EQ(FilterTSToUnixTS(std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace brisvane
