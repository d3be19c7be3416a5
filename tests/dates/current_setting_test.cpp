// The defaults: the process's own locale (LANG) and zone (TZ), which the test
// main sets from BRISVANE_TEST_LANG and BRISVANE_TEST_TZ. This program runs
// once per setting below.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/dates/date_format.h"
#include "platform/dates/input_date.h"
#include "platform/dates/rfc3339.h"
#include "tests/dates/date_test_support.h"

using namespace brisvane::dates;
using brisvane::dates::testing::utc;
using std::chrono::hours;

namespace {

// One row per LANG and TZ pair: the zone's offset from UTC in January and in July, the morning and
// evening marker text of the locale, the name localTimeZoneName must answer (none for the POSIX
// rule strings), and the January offset as pattern "Z" writes it.
struct Setting {
    std::string lang;
    std::string zone;  // TZ
    hours winterOffset;
    hours summerOffset;
    std::string am;
    std::string pm;
    std::optional<std::string> ianaName;
    std::string winterZ;  // the offset as the pattern "Z" writes it
};

// The POSIX rules are zones ICU alone would take for UTC (or another zone):
// their offsets are the system's.
const Setting kSettings[] = {
    {"en_US.UTF-8", "UTC", hours(0), hours(0), "AM", "PM", "UTC", "+0000"},
    {"es_ES.UTF-8", "Europe/Madrid", hours(1), hours(2), "a.\xC2\xA0m.", "p.\xC2\xA0m.",
     "Europe/Madrid", "+0100"},
    {"en_US.UTF-8", "Europe/Moscow", hours(3), hours(3), "AM", "PM", "Europe/Moscow", "+0300"},
    {"en_US.UTF-8", "<+03>-3", hours(3), hours(3), "AM", "PM", std::nullopt, "+0300"},
    {"en_US.UTF-8", "UTC-3", hours(3), hours(3), "AM", "PM", std::nullopt, "+0300"},
    {"en_US.UTF-8", "CET-1CEST,M3.5.0,M10.5.0/3", hours(1), hours(2), "AM", "PM", std::nullopt,
     "+0100"},
    {"en_US.UTF-8", "EST5EDT", hours(-5), hours(-4), "AM", "PM", "EST5EDT", "-0500"},
};

class CurrentSetting : public ::testing::Test {
protected:
    // An unset LANG or TZ counts as "". If no row matches, the assertion fails every test instead
    // of checking against some other setting's values; if several match, the last one wins.
    void SetUp() override {
        const std::string lang = std::getenv("LANG") ? std::getenv("LANG") : "";
        const std::string zone = std::getenv("TZ") ? std::getenv("TZ") : "";
        for (const auto& s : kSettings) {
            if (s.lang == lang && s.zone == zone) setting_ = &s;
        }
        ASSERT_NE(setting_, nullptr) << "no expectations for LANG=" << lang << " TZ=" << zone;
    }

    const Setting& setting() const { return *setting_; }

private:
    const Setting* setting_ = nullptr;
};

}  // namespace

TEST_F(CurrentSetting, InputDatesAreReadInTheLocalZone) {
    const auto& s = setting();
    // Each expected instant is the wall-clock time minus the zone's offset. For example, in Madrid
    // 01-15-2024 10:00 is 09:00 UTC (offset 1 hour), while the July cases subtract the summer
    // offset. An evening marker moves 10:00 to 22:00.
    const std::pair<std::string, Instant> cases[] = {
        {"01-15-2024 10:00", utc(2024, 1, 15, 10) - s.winterOffset},
        {"07-15-2024 10:00", utc(2024, 7, 15, 10) - s.summerOffset},
        {"01-15-2024 10:00 " + s.pm, utc(2024, 1, 15, 22) - s.winterOffset},
        {"07/15/2024 10:00:30 " + s.am, utc(2024, 7, 15, 10, 0, 30) - s.summerOffset},
        {"12/31/2024", utc(2024, 12, 31) - s.winterOffset},
    };
    for (const auto& [text, instant] : cases) {
        const auto read = parseInputDate(text);
        ASSERT_TRUE(read.has_value()) << text;
        EXPECT_EQ(read->instant, instant) << text;
    }
    // Trailing text that is neither of the locale's markers makes the whole input unreadable.
    EXPECT_EQ(parseInputDate("01-15-2024 10:00 \xEC\x98\xA4\xED\x9B\x84"), std::nullopt);
}

TEST_F(CurrentSetting, OutputIsInTheCurrentLocaleAndLocalZone) {
    const auto& s = setting();
    const Instant evening = utc(2024, 1, 15, 21, 5, 9) - s.winterOffset;
    // The evening time 21:05:09 is written on the 12-hour clock as 09:05:09 followed by the
    // evening marker.
    EXPECT_EQ(formatDateTime(evening), "01-15-2024 09:05:09 " + s.pm);
    EXPECT_EQ(formatDate(evening), "01-15-2024");
    EXPECT_EQ(formatDateTime(utc(2024, 7, 15, 12) - s.summerOffset), "07-15-2024 12:00:00 " + s.pm);
    EXPECT_EQ(format(evening, "Z", kCurrentLocale, kLocalZone), s.winterZ);

    const Instant lateInUtc = utc(2024, 12, 31, 23, 30);
    const bool nextDay = s.winterOffset.count() > 0;
    // At 23:30 UTC on December 31, only zones ahead of UTC in winter are already past local
    // midnight. Moscow (+3) reaches 02:30 on January 1, while New York's EST (-5) is at 18:30 and
    // UTC (offset 0) is still at 23:30, both on December 31.
    EXPECT_EQ(formatDate(lateInUtc), nextDay ? "01-01-2025" : "12-31-2024");
    using namespace std::chrono;
    EXPECT_EQ(localDate(lateInUtc), nextDay ? 2025y / January / 1 : 2024y / December / 31);
}

TEST_F(CurrentSetting, ReadThenWrittenBackGivesTheNormalForm) {
    const auto& s = setting();
    const auto read = parseInputDate("1-2-2024 9:05 " + s.pm);
    ASSERT_TRUE(read.has_value());
    // The pattern kept from reading writes the single-digit month, day and hour padded to two
    // digits, but without seconds; formatDateTime adds ":00".
    EXPECT_EQ(format(read->instant, read->pattern, kCurrentLocale, kLocalZone),
              "01-02-2024 09:05 " + s.pm);
    EXPECT_EQ(formatDateTime(read->instant), "01-02-2024 09:05:00 " + s.pm);
}

TEST_F(CurrentSetting, Rfc3339IgnoresLocaleAndZone) {
    const auto& s = setting();
    const auto midnight = parseInputDate("12/31/2024");
    ASSERT_TRUE(midnight.has_value());
    // A date without a time reads as local midnight, while RFC 3339 text is written and read in
    // UTC with "Z" whatever the setting.
    EXPECT_EQ(midnight->instant, utc(2024, 12, 31) - s.winterOffset);
    EXPECT_EQ(formatRfc3339(utc(2024, 12, 31, 8)), "2024-12-31T08:00:00Z");
    EXPECT_EQ(parseRfc3339("2024-12-31T08:00:00Z"), utc(2024, 12, 31, 8));
}

TEST_F(CurrentSetting, LocalZoneNameIsTheIanaIdOrNone) {
    EXPECT_EQ(localTimeZoneName(), setting().ianaName);
}
