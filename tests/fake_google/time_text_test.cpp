// The emulator's one RFC 3339 reader, and the forms Calendar, Tasks and People
// write times in.
#include "testing/fake_google/time_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/fake_google/calendar_time.h"

namespace brisvane::fake {
namespace {

using ::testing::AllOf;
using ::testing::Eq;
using ::testing::Field;
using ::testing::Optional;

constexpr int64_t kJan6At9 = 1736154000000;  // 2025-01-06T09:00:00Z

// Every offset form must land on one instant: 10:30 at +01:30 takes off 90 minutes to give 09:00Z,
// 04:00 at -05:00 adds five hours, and -00:00 counts as UTC. A lower-case t or z is accepted, and
// fraction digits past the third are cut off, not rounded, so .123999 gives 123 ms.
TEST(Rfc3339Reader, ReadsInstantsInEveryOffsetAndCase) {
    // Cases before 1970 check that a fraction still counts forward from its whole second:
    // 23:59:59.500 on the last day of 1969 is -1000 + 500 = -500 ms.
    const struct {
        const char* text;
        int64_t millis;
    } cases[] = {
        {"2025-01-06T09:00:00Z", kJan6At9},
        {"2025-01-06T10:30:00+01:30", kJan6At9},
        {"2025-01-06t04:00:00-05:00", kJan6At9},
        {"2025-01-06T09:00:00-00:00", kJan6At9},
        {"2025-01-06T09:00:00.25z", kJan6At9 + 250},
        {"2025-01-06T09:00:00.123999Z", kJan6At9 + 123},  // beyond milliseconds is dropped
        {"2016-12-31T23:59:60Z", 1483228800000},          // a leap second: 2017 begins
        {"2024-02-29T00:00:00Z", 1709164800000},
        {"2000-02-29T00:00:00Z", 951782400000},
        {"1969-07-20T20:17:40Z", -14182940000},
        {"1969-12-31T23:59:59.500Z", -500},
    };
    for (const auto& c : cases)
        EXPECT_THAT(parseRfc3339Millis(c.text), Optional(c.millis)) << c.text;
}

// Each text must yield nullopt. Refused are impossible dates, fields out of range, an offset of 24
// hours or one without its colon, a missing offset, a time without seconds, a space for the T, a
// single-digit field and any trailing text. Second 61 is refused here, while 60 is read above.
TEST(Rfc3339Reader, RefusesWhatIsNoInstant) {
    for (const char* text : {
             "2025-02-29T00:00:00Z",  // not a leap year
             "1900-02-29T00:00:00Z",  // nor is a century not divisible by 400
             "2025-04-31T00:00:00Z",  // April has 30 days
             "2025-13-01T00:00:00Z",
             "2025-01-06T24:00:00Z",
             "2025-01-06T09:60:00Z",
             "2025-01-06T09:00:61Z",
             "2025-01-06T09:00:00.Z",  // a fraction needs a digit
             "2025-01-06T09:00:00+24:00",
             "2025-01-06T09:00:00+0100",
             "2025-01-06T09:00:00",  // an instant needs its offset
             "2025-01-06T09:00Z",
             "2025-01-06 09:00:00Z",
             "2025-1-06T09:00:00Z",
             "2025-01-06T09:00:00ZZ",
             "2025-01-06T09:00:00+01:00junk",
             "2025-01-06",
             "",
         }) {
        EXPECT_EQ(parseRfc3339Millis(text), std::nullopt) << text;
    }
}

// Unlike parseRfc3339Millis, parseDateTime accepts a missing offset and leaves offsetMinutes
// empty. With -05:30, localMillis stays at the written 09:00 as if it were UTC, and the offset is
// kept as -330 minutes rather than applied.
TEST(Rfc3339Reader, ADateTimeMayLeaveItsOffsetOut) {
    EXPECT_THAT(parseDateTime("2025-01-06T09:00:00.5"),
                Optional(AllOf(Field(&WallTime::localMillis, kJan6At9 + 500),
                               Field(&WallTime::offsetMinutes, Eq(std::nullopt)))));
    EXPECT_THAT(parseDateTime("2025-01-06T09:00:00-05:30"),
                Optional(AllOf(Field(&WallTime::localMillis, kJan6At9),
                               Field(&WallTime::offsetMinutes, Optional(-330)))));
    // Dates and fractions are still checked when no offset is given: 29 February 2025 and a dot
    // with no digit are both refused.
    EXPECT_EQ(parseDateTime("2025-02-29T09:00:00"), std::nullopt);
    EXPECT_EQ(parseDateTime("2025-01-06T09:00:00.+01:00"), std::nullopt);
}

// dayStartMillis takes only a bare YYYY-MM-DD and gives midnight UTC of that day, so the day
// before the epoch is -86400000. Full date-times, unpadded days and compact forms yield nullopt.
TEST(Rfc3339Reader, ReadsADayAlone) {
    EXPECT_THAT(dayStartMillis("2024-02-29"), Optional(1709164800000));
    EXPECT_THAT(dayStartMillis("1969-12-31"), Optional(-86400000));
    for (const char* text : {"2025-02-29", "2025-01-6", "2025-01-06T00:00:00Z", "20250106"})
        EXPECT_EQ(dayStartMillis(text), std::nullopt) << text;
}

// The writer always prints three fraction digits and Z. A negative instant counts back from the
// epoch, so -14182940001 is one millisecond before 20:17:40 and prints as 20:17:39.999.
TEST(Rfc3339Writer, WritesUtcWithMillisecondsAndReadsItBack) {
    const struct {
        int64_t millis;
        const char* text;
    } cases[] = {
        {0, "1970-01-01T00:00:00.000Z"},
        {kJan6At9 + 250, "2025-01-06T09:00:00.250Z"},
        {951782400000, "2000-02-29T00:00:00.000Z"},
        {-500, "1969-12-31T23:59:59.500Z"},
        {-14182940001, "1969-07-20T20:17:39.999Z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatRfc3339Millis(c.millis), c.text);
        EXPECT_THAT(parseRfc3339Millis(c.text), Optional(c.millis)) << c.text;
    }
}

// Six fraction digits are printed; -1 microsecond is the last microsecond of 1969, not a negative
// fraction.
TEST(Rfc3339Writer, WritesUtcWithMicroseconds) {
    EXPECT_EQ(formatRfc3339Micros(kJan6At9 * 1000 + 123456), "2025-01-06T09:00:00.123456Z");
    EXPECT_EQ(formatRfc3339Micros(-1), "1969-12-31T23:59:59.999999Z");
}

// formatRfc3339Offset shifts the instant by the offset, prints whole seconds only (750 ms is
// dropped, not rounded) and writes Z for a zero offset. The date is that of the shifted time, so
// 02:00Z on 1 January less five hours falls on 31 December.
TEST(Rfc3339Writer, WritesWholeSecondsInAnOffsetOrAZone) {
    constexpr int64_t kMarch30At9 = 1743325200000;  // 2025-03-30T09:00:00Z
    const struct {
        int64_t millis;
        int32_t offsetMinutes;
        const char* text;
    } cases[] = {
        {kMarch30At9, 60, "2025-03-30T10:00:00+01:00"},
        {kMarch30At9, -330, "2025-03-30T03:30:00-05:30"},
        {kMarch30At9, 0, "2025-03-30T09:00:00Z"},
        {kMarch30At9 + 750, 120, "2025-03-30T11:00:00+02:00"},
        {1735696800000, -300, "2024-12-31T21:00:00-05:00"},  // the offset's day, not UTC's
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatRfc3339Offset(c.millis, c.offsetMinutes), c.text) << c.offsetMinutes;

    // Summer time begins in Berlin at 01:00 UTC that day.
    EXPECT_EQ(formatZonedMillis(kMarch30At9, "Europe/Berlin"), "2025-03-30T11:00:00+02:00");
    // Nine hours earlier is 00:00Z, before the change, so Berlin is still one hour ahead.
    // formatZonedMillis takes the offset in force at the instant itself, and for UTC it prints Z.
    EXPECT_EQ(formatZonedMillis(kMarch30At9 - 9 * 3600000, "Europe/Berlin"),
              "2025-03-30T01:00:00+01:00");
    EXPECT_EQ(formatZonedMillis(kMarch30At9, "UTC"), "2025-03-30T09:00:00Z");
}

}  // namespace
}  // namespace brisvane::fake
