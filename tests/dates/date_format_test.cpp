/*
 * Checks the writer and reader of dates in a given locale and zone. format turns an Instant into
 * text by a pattern, and parse reads such text back, answering nullopt when it does not fit and
 * throwing std::invalid_argument for an unknown zone. formatDate writes a calendar date on its
 * own. Each test runs a table of cases through one call and puts the failing case's locale, zone
 * or text in the message. The last test runs format and parse on eight threads at once and
 * compares them with answers computed on one thread beforehand.
 */
#include "platform/dates/date_format.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/dates/date_test_support.h"

using namespace brisvane::dates;
using brisvane::dates::testing::utc;

TEST(DateFormat, WritesInTheGivenLocaleAndZone) {
    struct Case {
        std::string_view pattern;
        const char* locale;
        const char* zone;
        const char* text;
    };
    // This is 12:05:09 UTC. New York in summer is four hours behind, giving 08:05:09 AM, and Tokyo
    // is nine ahead, giving 09:05:09 PM. Kiritimati is fourteen hours ahead, so the date rolls
    // over to 07-02.
    const Instant instant = utc(2024, 7, 1, 12, 5, 9);
    const Case cases[] = {
        {kDateTimeOutputPattern, "en_US", "UTC", "07-01-2024 12:05:09 PM"},
        {kDateTimeOutputPattern, "en_US", "America/New_York", "07-01-2024 08:05:09 AM"},
        {kDateTimeOutputPattern, "en_US", "Asia/Tokyo", "07-01-2024 09:05:09 PM"},
        {kDateTimeOutputPattern, "ko_KR", "Asia/Tokyo",
         "07-01-2024 09:05:09 \xEC\x98\xA4\xED\x9B\x84"},
        {kDateOutputPattern, "en_US", "Pacific/Kiritimati", "07-02-2024"},
        {kMailDatePattern, "en_US_POSIX", "UTC", "Mon, 1 July 2024 12:05:09 +0000"},
        // Locales whose own calendar is another still count Gregorian years.
        {"yyyy", "th_TH", "UTC", "2024"},
        {"yyyy", "ja_JP@calendar=japanese", "UTC", "2024"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format(instant, c.pattern, c.locale, c.zone), c.text)
            << c.locale << " " << c.zone;
    }
}

TEST(DateFormat, ReadsMailDatesInTheirOwnOffset) {
    struct Case {
        const char* text;
        const char* locale;
        std::optional<Instant> instant;
    };
    const Case cases[] = {
        {"Tue, 5 Mar 2024 14:30:00 -0800", "en_US_POSIX", utc(2024, 3, 5, 22, 30)},
        {"Tue, 5 March 2024 14:30:00 GMT", "en_US_POSIX", utc(2024, 3, 5, 14, 30)},
        {"Di., 5 M\xC3\xA4rz 2024 14:30:00 +0100", "de_DE", utc(2024, 3, 5, 13, 30)},
        // English names are not German ones: this is why a reader falls back
        // to en_US_POSIX.
        {"Tue, 5 Mar 2024 14:30:00 -0800", "de_DE", std::nullopt},
        // A trailing comment is text left over.
        {"Tue, 5 Mar 2024 14:30:00 +0000 (UTC)", "en_US_POSIX", std::nullopt},
        {"", "en_US_POSIX", std::nullopt},
    };
    for (const auto& c : cases) {
        // Europe/Berlin is the zone given, yet each text's own offset decides the instant. 14:30
        // at -0800 is 22:30 UTC, and 14:30 at +0100 is 13:30 UTC.
        EXPECT_EQ(parse(c.text, kMailDatePattern, c.locale, "Europe/Berlin", false), c.instant)
            << c.text << " in " << c.locale;
    }
}

TEST(DateFormat, OnlyLenientReadingCarriesNumbersOver) {
    // Lenient reading turns month 13 of 2024 into January 2025. Strict reading refuses it, while a
    // date in range reads the same either way.
    EXPECT_EQ(parse("13-01-2024", "MM-dd-yyyy", "en_US", "UTC", true), utc(2025, 1, 1));
    EXPECT_EQ(parse("13-01-2024", "MM-dd-yyyy", "en_US", "UTC", false), std::nullopt);
    EXPECT_EQ(parse("12-31-2024", "MM-dd-yyyy", "en_US", "UTC", false), utc(2024, 12, 31));
}

TEST(DateFormat, ThrowsForAnUnknownZone) {
    EXPECT_THROW(format(utc(2024, 1, 1), kDateOutputPattern, "en_US", "Mars/Olympus"),
                 std::invalid_argument);
    EXPECT_THROW(parse("01-01-2024", kDateOutputPattern, "en_US", "Mars/Olympus", true),
                 std::invalid_argument);
}

TEST(DateFormat, AnAllDayDateShowsTheSameDateInEveryZone) {
    // The process's own zone may be ahead of or behind UTC; the date stays.
    EXPECT_EQ(formatDate(std::chrono::year_month_day(std::chrono::year(2024) / 12 / 31)),
              "12-31-2024");
    EXPECT_EQ(formatDate(std::chrono::year_month_day(std::chrono::year(2025) / 1 / 1)),
              "01-01-2025");
}

// Formatters are shared by the whole process: threads that write and read at
// once, and threads that live for one call, each get answers of their own.
TEST(DateFormat, WritesAndReadsConsistentlyFromManyThreadsAtOnce) {
    std::vector<Instant> instants;
    std::vector<std::string> expected;
    for (int day = 1; day <= 28; ++day) {
        // Hour, minute and second all follow the day, so each of the 28 instants and its text
        // differs from the others.
        instants.push_back(utc(2024, 2, static_cast<unsigned>(day), day % 24, day, day % 60));
        expected.push_back(format(instants.back(), kDateTimeOutputPattern, "en_US", "UTC"));
    }
    // Counts texts that differ from the single-thread answer or fail to read back. `offset`
    // rotates where each caller starts, so threads ask for different instants at the same moment.
    auto mismatchesOf = [&](size_t offset, int rounds) {
        int mismatches = 0;
        for (int round = 0; round < rounds; ++round) {
            for (size_t i = 0; i < instants.size(); ++i) {
                const size_t k = (i + offset) % instants.size();
                const std::string text =
                    format(instants[k], kDateTimeOutputPattern, "en_US", "UTC");
                if (text != expected[k] ||
                    parse(text, kDateTimeOutputPattern, "en_US", "UTC", false) != instants[k])
                    ++mismatches;
            }
        }
        return mismatches;
    };

    std::vector<int> mismatches(8, 0);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < mismatches.size(); ++t) {
        // Each thread adds only to its own slot, so the counters need no lock. After 20 rounds it
        // starts 20 threads that make one pass each, and each is joined before its count is read.
        threads.emplace_back([&, t] {
            mismatches[t] += mismatchesOf(t, 20);
            for (int call = 0; call < 20; ++call) {
                int shortLived = 0;
                std::thread([&] { shortLived = mismatchesOf(t + call, 1); }).join();
                mismatches[t] += shortLived;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(mismatches.size(), 0));
}
