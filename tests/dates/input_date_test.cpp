#include "platform/dates/input_date.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/dates/date_format.h"
#include "platform/dates/rfc3339.h"
#include "tests/dates/date_test_support.h"

using namespace brisvane::dates;
using brisvane::dates::testing::utc;

namespace {

// Reads in US English and UTC, whatever the process's own setting is.
std::optional<InputDate> readUs(std::string_view text) {
    return parseInputDate(text, "en_US", "UTC");
}

struct Expected {
    const char* text;
    std::string_view pattern;
    Instant instant;
};

void expectRead(const Expected& c, const std::optional<InputDate>& read) {
    ASSERT_TRUE(read.has_value()) << c.text;
    EXPECT_EQ(read->pattern, c.pattern) << c.text;
    EXPECT_EQ(read->instant, c.instant) << c.text;
}

}  // namespace

TEST(InputDate, EachShapeIsReadByItsFirstPatternMonthFirst) {
    const Expected cases[] = {
        {"12-31-2024 09:30:15 PM", "MM-dd-yyyy hh:mm:ss a", utc(2024, 12, 31, 21, 30, 15)},
        {"12/31/2024 09:30:15 AM", "MM/dd/yyyy hh:mm:ss a", utc(2024, 12, 31, 9, 30, 15)},
        {"12-31-2024 09:30 PM", "MM-dd-yyyy hh:mm a", utc(2024, 12, 31, 21, 30)},
        {"12/31/2024 09:30 PM", "MM/dd/yyyy hh:mm a", utc(2024, 12, 31, 21, 30)},
        {"12-31-2024 21:30:15", "MM-dd-yyyy HH:mm:ss", utc(2024, 12, 31, 21, 30, 15)},
        {"12/31/2024 21:30:15", "MM/dd/yyyy HH:mm:ss", utc(2024, 12, 31, 21, 30, 15)},
        {"12-31-2024 21:30", "MM-dd-yyyy HH:mm", utc(2024, 12, 31, 21, 30)},
        {"12/31/2024 21:30", "MM/dd/yyyy HH:mm", utc(2024, 12, 31, 21, 30)},
        {"12-31-2024", "MM-dd-yyyy", utc(2024, 12, 31)},
        {"12/31/2024", "MM/dd/yyyy", utc(2024, 12, 31)},
        // Both ways readable: month first.
        {"05-03-2024", "MM-dd-yyyy", utc(2024, 5, 3)},
        {"05/03/2024 10:00", "MM/dd/yyyy HH:mm", utc(2024, 5, 3, 10)},
        // Single digits and lower-case markers are lenient forms of the same shapes.
        {"1-2-2024 9:05 pm", "MM-dd-yyyy hh:mm a", utc(2024, 1, 2, 21, 5)},
    };
    for (const auto& c : cases) expectRead(c, readUs(c.text));
}

TEST(InputDate, SeparatorsMustBeThePatternsOwn) {
    const char* refused[] = {
        "12.31.2024",  // no pattern has dots
        "12-31/2024",  // mixed separators
        "12/31-2024",         "12-31-2024 09.30 PM", "12-31-2024 09-30-15", "12-31-2024T09:30:15",
        "12312024",
        "12-31-2024 09:30PM",  // the pattern has a blank before the marker
    };
    for (const char* text : refused) EXPECT_EQ(readUs(text), std::nullopt) << text;
    const Expected wideBlank{"12-31-2024   21:30", "MM-dd-yyyy HH:mm", utc(2024, 12, 31, 21, 30)};
    expectRead(wideBlank, readUs(wideBlank.text));
}

TEST(InputDate, TheWholeTextMustBeRead) {
    const char* refused[] = {
        "",
        "12-31-2024x",
        "12-31-2024 09:30 PM later",
        "x 12-31-2024",
        "12-31-2024 09:30 XM",      // no marker of the locale
        "12-31-2024 09:30:15.250",  // fractions belong to no pattern
        "-12-31-2024",
    };
    for (const char* text : refused) EXPECT_EQ(readUs(text), std::nullopt) << '"' << text << '"';
}

TEST(InputDate, WhiteSpaceAroundTheTextIsNoPartOfIt) {
    const Expected cases[] = {
        {" 12/31/2024", "MM/dd/yyyy", utc(2024, 12, 31)},
        {"12-31-2024 ", "MM-dd-yyyy", utc(2024, 12, 31)},
        {"\t31/12/2024\t", "dd/MM/yyyy", utc(2024, 12, 31)},
        {"  12-31-2024 09:30:15 PM  ", "MM-dd-yyyy hh:mm:ss a", utc(2024, 12, 31, 21, 30, 15)},
        // A line end after the text, as a field's value may carry.
        {"12/31/2024 21:30\r\n", "MM/dd/yyyy HH:mm", utc(2024, 12, 31, 21, 30)},
        // No-break spaces (U+00A0, U+202F), as a text pasted from a page has.
        {"\xC2\xA0"
         "12/31/2024"
         "\xE2\x80\xAF",
         "MM/dd/yyyy", utc(2024, 12, 31)},
    };
    for (const auto& c : cases) expectRead(c, readUs(c.text));

    // Trimming leaves nothing to read, or what is left still has to fit.
    const char* refused[] = {" ", "\t\r\n", " 12/31/2024 x", " 2024-12-31 ", " 12-31-2024 24:00 "};
    for (const char* text : refused) EXPECT_EQ(readUs(text), std::nullopt) << '"' << text << '"';
}

TEST(InputDate, ATextThatFitsOnlyDayFirstIsReadDayFirst) {
    const Expected cases[] = {
        {"31-12-2024 09:30:15 PM", "dd-MM-yyyy hh:mm:ss a", utc(2024, 12, 31, 21, 30, 15)},
        {"31/12/2024 09:30:15 AM", "dd/MM/yyyy hh:mm:ss a", utc(2024, 12, 31, 9, 30, 15)},
        {"31-12-2024 10:00 PM", "dd-MM-yyyy hh:mm a", utc(2024, 12, 31, 22)},
        {"31/12/2024 10:00 PM", "dd/MM/yyyy hh:mm a", utc(2024, 12, 31, 22)},
        {"31-12-2024 21:30:15", "dd-MM-yyyy HH:mm:ss", utc(2024, 12, 31, 21, 30, 15)},
        {"31/12/2024 21:30:15", "dd/MM/yyyy HH:mm:ss", utc(2024, 12, 31, 21, 30, 15)},
        {"31-12-2024 21:30", "dd-MM-yyyy HH:mm", utc(2024, 12, 31, 21, 30)},
        {"31/12/2024 21:30", "dd/MM/yyyy HH:mm", utc(2024, 12, 31, 21, 30)},
        {"31-12-2024", "dd-MM-yyyy", utc(2024, 12, 31)},
        {"31/12/1980", "dd/MM/yyyy", utc(1980, 12, 31)},
        {"13/1/2024", "dd/MM/yyyy", utc(2024, 1, 13)},
        {"29/02/2024", "dd/MM/yyyy", utc(2024, 2, 29)},
        // Both ways readable: still month first.
        {"12/11/2024", "MM/dd/yyyy", utc(2024, 12, 11)},
    };
    for (const auto& c : cases) expectRead(c, readUs(c.text));
}

TEST(InputDate, ANumberOutOfItsRangeFailsEveryPatternItFits) {
    const char* refused[] = {
        "13-13-2024",           // a month either way
        "00-10-2024",           // month 0 and day 0
        "32/12/2024",           // day 32 and month 32
        "02-30-2024",           // past the end of February, read either way
        "02-29-2023",           // no leap day in 2023
        "29-02-2023",           //
        "04-31-2024",           // April has 30 days
        "31-04-2024",           //
        "2024-12-31",           // an ISO date: month or day 2024
        "2024-02-29",           //
        "12-31-2024 24:00",     // "HH" is 0-23
        "12-31-2024 23:60",     // minutes 0-59
        "12-31-2024 23:59:60",  // seconds 0-59
        "12-31-2024 13:30 PM",  // "hh" is 1-12
        "12-31-2024 00:30 AM",
        "12-31-2024 99999999999999999999:00",  // too many digits for any field
    };
    for (const char* text : refused) EXPECT_EQ(readUs(text), std::nullopt) << text;
}

TEST(InputDate, EndsOfEachRangeAndOneDigitFieldsAreRead) {
    const Expected cases[] = {
        {"1-1-2024", "MM-dd-yyyy", utc(2024, 1, 1)},
        {"2/29/2024", "MM/dd/yyyy", utc(2024, 2, 29)},
        {"02-29-2000", "MM-dd-yyyy", utc(2000, 2, 29)},
        {"004-030-2024", "MM-dd-yyyy", utc(2024, 4, 30)},  // leading zeros
        {"1/2/2024 0:0", "MM/dd/yyyy HH:mm", utc(2024, 1, 2)},
        {"1/2/2024 23:59:59", "MM/dd/yyyy HH:mm:ss", utc(2024, 1, 2, 23, 59, 59)},
        {"1/2/2024 1:5:9 AM", "MM/dd/yyyy hh:mm:ss a", utc(2024, 1, 2, 1, 5, 9)},
        {"1/2/2024 12:00 AM", "MM/dd/yyyy hh:mm a", utc(2024, 1, 2)},
        {"1/2/2024 12:00 PM", "MM/dd/yyyy hh:mm a", utc(2024, 1, 2, 12)},
        {"1/2/2024 9:5 PM", "MM/dd/yyyy hh:mm a", utc(2024, 1, 2, 21, 5)},
        {"31/1/2024 9:5", "dd/MM/yyyy HH:mm", utc(2024, 1, 31, 9, 5)},
    };
    for (const auto& c : cases) expectRead(c, readUs(c.text));
}

TEST(InputDate, AYearHasFourDigits) {
    // Read as given, each would be a year of the first centuries.
    const char* refused[] = {
        "07-21-25",  "7/21/25 10:00", "21/07/25",
        "12-31-024", "12-31-02024",   "07-21-0000"};  // no year 0 in the era years written back
    for (const char* text : refused) EXPECT_EQ(readUs(text), std::nullopt) << text;
    expectRead({"07-21-0025", "MM-dd-yyyy", utc(25, 7, 21)}, readUs("07-21-0025"));
}

// One Gregorian calendar for every year, as RFC 3339 has it: a date before the
// reform of 1582 is read, written and written as RFC 3339 as typed.
TEST(InputDate, EarlyDatesReadAndWriteBackAsTyped) {
    using namespace std::chrono;
    const struct {
        const char* typed;
        year_month_day date;
        const char* rfc3339;
    } cases[] = {
        {"07-21-0025", year(25) / 7 / 21, "0025-07-21T00:00:00Z"},
        {"10-10-1582", year(1582) / 10 / 10, "1582-10-10T00:00:00Z"},  // a day the reform skipped
        {"10-04-1582", year(1582) / 10 / 4, "1582-10-04T00:00:00Z"},
        {"01-01-1000", year(1000) / 1 / 1, "1000-01-01T00:00:00Z"},
        {"02-29-1600", year(1600) / 2 / 29, "1600-02-29T00:00:00Z"},
        {"01-01-0001", year(1) / 1 / 1, "0001-01-01T00:00:00Z"},
        {"12-31-9999", year(9999) / 12 / 31, "9999-12-31T00:00:00Z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const auto read = readUs(c.typed);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->instant, Instant(sys_days(c.date)));
        EXPECT_EQ(format(read->instant, read->pattern, "en_US", "UTC"), c.typed);
        EXPECT_EQ(formatRfc3339(read->instant), c.rfc3339);
        EXPECT_EQ(parseRfc3339(c.rfc3339), read->instant);
        EXPECT_EQ(formatDate(c.date), c.typed);
        // Noon UTC is that day in the local zone, whichever the test runs in.
        EXPECT_EQ(formatDate(read->instant + hours(12)), c.typed);
        EXPECT_EQ(localDate(read->instant + hours(12)), c.date);
    }
    // Leap years are the Gregorian ones before 1582 too.
    for (const char* text : {"02-29-1500", "02-29-1000", "02-29-1900"})
        EXPECT_EQ(readUs(text), std::nullopt) << text;
}

TEST(InputDate, TwelveOClockFollowsTheMarker) {
    const Expected cases[] = {
        {"12-31-2024 12:30 AM", "MM-dd-yyyy hh:mm a", utc(2024, 12, 31, 0, 30)},
        {"12-31-2024 12:30 PM", "MM-dd-yyyy hh:mm a", utc(2024, 12, 31, 12, 30)},
    };
    for (const auto& c : cases) expectRead(c, readUs(c.text));
}

TEST(InputDate, MarkersAreThoseOfTheLocale) {
    struct Case {
        const char* locale;
        const char* pm;
        const char* foreign;  // a marker of another locale
    };
    const Case cases[] = {
        {"en_US", "PM", "\xEC\x98\xA4\xED\x9B\x84"},
        {"ko_KR", "\xEC\x98\xA4\xED\x9B\x84", "\xE4\xB8\x8B\xE5\x8D\x88"},  // 오후 / 下午
        {"zh_CN", "\xE4\xB8\x8B\xE5\x8D\x88", "\xEC\x98\xA4\xED\x9B\x84"},
        {"es_ES", "p.\xC2\xA0m.", "PM"},  // "p. m." with a no-break space
    };
    for (const auto& c : cases) {
        const auto read = parseInputDate(std::string("12-31-2024 09:30 ") + c.pm, c.locale, "UTC");
        ASSERT_TRUE(read.has_value()) << c.locale;
        EXPECT_EQ(read->instant, utc(2024, 12, 31, 21, 30)) << c.locale;
        EXPECT_EQ(parseInputDate(std::string("12-31-2024 09:30 ") + c.foreign, c.locale, "UTC"),
                  std::nullopt)
            << c.locale;
    }
}

TEST(InputDate, TimesAreReadInTheGivenZone) {
    struct Case {
        const char* text;
        const char* zone;
        Instant instant;
    };
    const Case cases[] = {
        {"12-31-2024 09:30 PM", "America/New_York", utc(2025, 1, 1, 2, 30)},
        {"07-01-2024 09:30 PM", "America/New_York", utc(2024, 7, 2, 1, 30)},
        {"01-15-2024 12:00", "Europe/Berlin", utc(2024, 1, 15, 11)},
        {"07-15-2024 12:00", "Europe/Berlin", utc(2024, 7, 15, 10)},
        {"07-15-2024", "Asia/Tokyo", utc(2024, 7, 14, 15)},
        // 02:30 does not exist on the morning clocks spring forward; the
        // lenient calendar moves it on by the hour skipped.
        {"03-10-2024 02:30 AM", "America/New_York", utc(2024, 3, 10, 7, 30)},
    };
    for (const auto& c : cases) {
        const auto read = parseInputDate(c.text, "en_US", c.zone);
        ASSERT_TRUE(read.has_value()) << c.text << " in " << c.zone;
        EXPECT_EQ(read->instant, c.instant) << c.text << " in " << c.zone;
    }
}

TEST(InputDate, WritingBackWithThePatternThatReadNormalisesTheText) {
    const std::pair<const char*, const char*> cases[] = {
        {"1/2/2024 9:05 pm", "01/02/2024 09:05 PM"},
        {"12/31/2024", "12/31/2024"},
        {"13-1-2024 7:5:3", "13-01-2024 07:05:03"},
    };
    for (const auto& [text, normal] : cases) {
        const auto read = parseInputDate(text, "en_US", "America/New_York");
        ASSERT_TRUE(read.has_value()) << text;
        EXPECT_EQ(format(read->instant, read->pattern, "en_US", "America/New_York"), normal);
    }
}

TEST(InputDate, ReadsConsistentlyFromSeveralThreadsAtOnce) {
    std::vector<std::string> texts;
    for (int day = 1; day <= 28; ++day) {
        texts.push_back("02-" + std::to_string(day) + "-2024 0" + std::to_string(day % 10) +
                        ":15:30");
        texts.push_back(std::to_string(day) + "/03/2024 1" + std::to_string(day % 10) + ":45");
    }
    std::vector<Instant> expected;
    for (const auto& text : texts) {
        const auto read = parseInputDate(text);
        ASSERT_TRUE(read.has_value()) << text;
        expected.push_back(read->instant);
    }

    std::vector<int> mismatches(8, 0);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < mismatches.size(); ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                for (size_t i = 0; i < texts.size(); ++i) {
                    const auto read = parseInputDate(texts[(i + t) % texts.size()]);
                    if (!read || read->instant != expected[(i + t) % texts.size()]) ++mismatches[t];
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(mismatches.size(), 0));
}
