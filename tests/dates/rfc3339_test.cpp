/*
 * Checks the RFC 3339 writer and reader. formatRfc3339 writes an Instant as whole seconds in UTC,
 * and writes nothing outside the years 0001-9999. parseRfc3339 reads fractions and numeric offsets
 * into an Instant and answers nullopt for any text that does not fit. The last tests compare it
 * with the generic parse under kRfc3339Pattern and read dates alone.
 */
#include "platform/dates/rfc3339.h"

#include <gtest/gtest.h>

#include "platform/dates/date_format.h"
#include "tests/dates/date_test_support.h"

using namespace brisvane::dates;
using brisvane::dates::testing::utc;

TEST(Rfc3339, WritesWholeSecondsInUtc) {
    // Milliseconds are dropped, not rounded: 789 ms still writes :00.
    EXPECT_EQ(formatRfc3339(utc(2024, 3, 5, 14, 30, 0, 789)), "2024-03-05T14:30:00Z");
    EXPECT_EQ(formatRfc3339(utc(1999, 12, 31, 23, 59, 59)), "1999-12-31T23:59:59Z");
    // Half a second before the epoch writes 23:59:59 of the day before. Whole seconds are
    // therefore taken toward the earlier second, not toward zero.
    EXPECT_EQ(formatRfc3339(utc(1969, 12, 31, 23, 59, 59, 500)), "1969-12-31T23:59:59Z");
}

// Only the years 0001-9999 in UTC are written: a fifth digit is no RFC 3339,
// and the formatter would write the year before 1 as 0001.
TEST(Rfc3339, WritesNoInstantOutsideTheYears0001To9999) {
    using std::chrono::milliseconds;
    // One millisecond on either side of each end of the range decides the answer. The first
    // instant of year 1 and the last of year 9999 are written; the instants just outside, and both
    // extremes of Instant, are not.
    const std::pair<Instant, std::optional<std::string>> cases[] = {
        {utc(1, 1, 1), "0001-01-01T00:00:00Z"},
        {utc(1, 1, 1) - milliseconds(1), std::nullopt},
        {utc(0, 12, 31, 15, 30), std::nullopt},
        {utc(9999, 12, 31, 23, 59, 59, 999), "9999-12-31T23:59:59Z"},
        {utc(10000, 1, 1), std::nullopt},
        {utc(10000, 1, 1, 7), std::nullopt},
        {Instant::min(), std::nullopt},
        {Instant::max(), std::nullopt},
    };
    for (const auto& [instant, text] : cases) {
        EXPECT_EQ(formatRfc3339(instant), text) << instant.time_since_epoch().count();
    }
}

TEST(Rfc3339, ReadsFractionsAndOffsets) {
    const Instant base = utc(2024, 3, 5, 14, 30);
    // Every offset text names 14:30 UTC: 15:30 at +01:00, 09:00 at -05:30, and 00:30 the next day
    // at +10:00. Fraction digits past milliseconds are cut off, and the leap second 23:59:60 reads
    // as the first second of the next day.
    const std::pair<const char*, Instant> cases[] = {
        {"2024-03-05T14:30:00Z", base},
        {"2024-03-05T14:30:00.5Z", base + std::chrono::milliseconds(500)},
        {"2024-03-05T14:30:00.123456789Z", base + std::chrono::milliseconds(123)},
        {"2024-03-05T14:30:00.000Z", base},
        {"2024-03-05T15:30:00+01:00", base},
        {"2024-03-05T09:00:00-05:30", base},
        {"2024-03-06T00:30:00+10:00", base},
        {"2024-03-05t14:30:00z", base},
        {"2016-12-31T23:59:60Z", utc(2017, 1, 1)},
        {"1969-12-31T23:59:59.5Z", utc(1969, 12, 31, 23, 59, 59, 500)},
    };
    for (const auto& [text, instant] : cases) EXPECT_EQ(parseRfc3339(text), instant) << text;
}

TEST(Rfc3339, RefusesMalformedTimes) {
    const char* refused[] = {
        "",
        "2024-03-05",
        "2024-03-05T14:30:00",  // no zone
        "2024-03-05T14:30Z",    // no seconds
        "2024-03-05 14:30:00Z",
        "2024-3-05T14:30:00Z",
        "2024-02-30T14:30:00Z",  // no such day
        "2023-02-29T14:30:00Z",
        "2024-13-05T14:30:00Z",
        "2024-03-05T24:00:00Z",
        "2024-03-05T14:60:00Z",
        "2024-03-05T14:30:00.Z",
        "2024-03-05T14:30:00+0100",
        "2024-03-05T14:30:00+1:00",
        "2024-03-05T14:30:00+24:00",
        "2024-03-05T14:30:00Z ",
        "2024-03-05T14:30:00Zjunk",
        "+2024-03-05T14:30:00Z",
    };
    for (const char* text : refused)
        EXPECT_EQ(parseRfc3339(text), std::nullopt) << '"' << text << '"';
}

TEST(Rfc3339, WhatIsWrittenReadsBackBothWays) {
    const Instant instant = utc(2024, 12, 31, 8, 0, 0, 250);
    const Instant seconds = utc(2024, 12, 31, 8);
    // The 250 ms are lost in writing, so both readers give back the whole second.
    const std::string text = formatRfc3339(instant).value();
    EXPECT_EQ(parseRfc3339(text), seconds);
    EXPECT_EQ(parse(text, kRfc3339Pattern, kPosixLocale, kUtcZone, false), seconds);
    // The exact-form reader takes no offset.
    EXPECT_EQ(parse("2024-12-31T09:00:00+01:00", kRfc3339Pattern, kPosixLocale, kUtcZone, false),
              std::nullopt);
}

TEST(Rfc3339, ReadsDatesAlone) {
    using namespace std::chrono;
    EXPECT_EQ(parseRfc3339Date("2024-12-31"), year(2024) / 12 / 31);
    EXPECT_EQ(parseRfc3339Date("2024-02-29"), year(2024) / 2 / 29);
    for (const char* text : {"2023-02-29", "2024-12-31T00:00:00Z", "24-12-31", "2024-12-31 ", ""}) {
        EXPECT_EQ(parseRfc3339Date(text), std::nullopt) << '"' << text << '"';
    }
}
