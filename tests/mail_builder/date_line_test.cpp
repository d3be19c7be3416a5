// The Date header: now, as an RFC 5322 date in English in the local zone,
// whatever the locale. The program runs once in en_US and UTC and once in
// fr_FR and St. John's, whose offset is negative and not a whole number of
// hours.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "built_mail.h"
#include "services/mail/qrv_mail_msg.h"

namespace {

struct DateNames {
    std::array<std::string_view, 7> weekdays;  // from Sunday, as struct tm counts
    std::array<std::string_view, 12> months;
};

constexpr DateNames kEnglish = {
    {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"},
    {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"}};

// The Date value for `when`, built from the C library's view of the local
// zone rather than ICU's.
std::string expectedDate(std::time_t when, const DateNames& names) {
    std::tm local{};
    localtime_r(&when, &local);
    const long offset = local.tm_gmtoff;
    const long minutes = (offset < 0 ? -offset : offset) / 60;
    char text[128];
    std::snprintf(text, sizeof text, "%s, %d %s %d %02d:%02d:%02d %c%02ld%02ld",
                  std::string(names.weekdays[local.tm_wday]).c_str(), local.tm_mday,
                  std::string(names.months[local.tm_mon]).c_str(), local.tm_year + 1900,
                  local.tm_hour, local.tm_min, local.tm_sec, offset < 0 ? '-' : '+', minutes / 60,
                  minutes % 60);
    return text;
}

}  // namespace

TEST(DateLine, IsNowInEnglishInTheLocalZoneWhateverTheLocale) {
    auto msg = brisvane::QRVMailMsg::init();
    const std::time_t before = std::time(nullptr);
    const BuiltMail mail = readBuiltMail(*msg);
    const std::time_t after = std::time(nullptr);

    std::vector<std::string> candidates;
    for (std::time_t t = before; t <= after; ++t) candidates.push_back(expectedDate(t, kEnglish));
    ASSERT_FALSE(mail.top.headers.empty());
    EXPECT_EQ(mail.top.headers.front().name, "Date");
    EXPECT_THAT(mail.top.header("Date").value_or(""), testing::AnyOfArray(candidates));
}
