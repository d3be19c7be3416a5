#include "testing/fake_google/calendar_time.h"

#include <unicode/timezone.h>
#include <unicode/ucal.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "testing/fake_google/mail_date.h"

namespace brisvane::fake {
namespace {

constexpr int64_t kMillisPerDay = 86400000;

std::optional<int> digitsAt(std::string_view text, size_t at, size_t count) {
    if (at + count > text.size()) return std::nullopt;
    int value = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// Days since 1970 of "yyyy-mm-dd" at the start of `text`, checked for a real date.
std::optional<int64_t> leadingDate(std::string_view text) {
    const auto year = digitsAt(text, 0, 4);
    const auto month = digitsAt(text, 5, 2);
    const auto day = digitsAt(text, 8, 2);
    if (!year || !month || !day || text[4] != '-' || text[7] != '-') return std::nullopt;
    if (*month < 1 || *month > 12 || *day < 1 || *day > 31) return std::nullopt;
    const auto m = static_cast<unsigned>(*month);
    const int64_t first = daysFromCivil(*year, m, 1);
    const int64_t nextFirst =
        m == 12 ? daysFromCivil(*year + 1, 1, 1) : daysFromCivil(*year, m + 1, 1);
    const int64_t days = first + *day - 1;
    if (days >= nextFirst) return std::nullopt;  // 31 April
    return days;
}

// The offset after the seconds: "Z", "+02:00" or nothing; false when malformed.
bool readOffset(std::string_view rest, std::optional<int32_t>& offset) {
    if (rest.empty()) return true;
    if (rest == "Z" || rest == "z") {
        offset = 0;
        return true;
    }
    const auto hours = digitsAt(rest, 1, 2);
    const auto minutes = digitsAt(rest, 4, 2);
    if (rest.size() != 6 || (rest[0] != '+' && rest[0] != '-') || rest[3] != ':' || !hours ||
        !minutes || *hours > 23 || *minutes > 59) {
        return false;
    }
    offset = (rest[0] == '-' ? -1 : 1) * (*hours * 60 + *minutes);
    return true;
}

// The fraction's milliseconds; `at` moves past its digits.
int fractionMillis(std::string_view text, size_t& at) {
    if (at >= text.size() || text[at] != '.') return 0;
    int millis = 0;
    int scale = 100;
    for (++at; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        millis += (text[at] - '0') * scale;
        scale /= 10;
    }
    return millis;
}

// "2025-01-06T09:00:00" (with ".000" when asked) of a reading in milliseconds.
std::string wallClockText(int64_t millis, bool withMillis) {
    int64_t days = millis / kMillisPerDay;
    int64_t rest = millis % kMillisPerDay;
    if (rest < 0) {
        rest += kMillisPerDay;
        --days;
    }
    // Civil date of a day count (Howard Hinnant's algorithm).
    const int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    char text[96];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld",
                  static_cast<long long>(year), static_cast<long long>(month),
                  static_cast<long long>(day), static_cast<long long>(rest / 3600000),
                  static_cast<long long>(rest / 60000 % 60),
                  static_cast<long long>(rest / 1000 % 60));
    std::string result = text;
    if (withMillis) {
        std::snprintf(text, sizeof text, ".%03lld", static_cast<long long>(rest % 1000));
        result += text;
    }
    return result;
}

}  // namespace

std::optional<WallTime> parseDateTime(std::string_view text) {
    const std::optional<int64_t> days = leadingDate(text);
    const auto hour = digitsAt(text, 11, 2);
    const auto minute = digitsAt(text, 14, 2);
    const auto second = digitsAt(text, 17, 2);
    if (!days || text.size() < 19 || (text[10] != 'T' && text[10] != 't') || text[13] != ':' ||
        text[16] != ':' || !hour || !minute || !second || *hour > 23 || *minute > 59 ||
        *second > 60) {
        return std::nullopt;
    }
    size_t at = 19;
    const int millis = fractionMillis(text, at);
    WallTime time;
    if (!readOffset(text.substr(at), time.offsetMinutes)) return std::nullopt;
    time.localMillis =
        *days * kMillisPerDay + (*hour * 3600 + *minute * 60 + *second) * 1000LL + millis;
    return time;
}

std::optional<int64_t> parseInstantMillis(std::string_view text) {
    const std::optional<WallTime> time = parseDateTime(text);
    if (!time || !time->offsetMinutes) return std::nullopt;
    return time->localMillis - *time->offsetMinutes * 60000LL;
}

std::optional<int64_t> parseDateDays(std::string_view text) {
    if (text.size() != 10) return std::nullopt;
    return leadingDate(text);
}

bool isKnownTimeZone(const std::string& zone) {
    std::unique_ptr<icu::TimeZone> found(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone)));
    icu::UnicodeString id;
    found->getID(id);
    return id != icu::UnicodeString(UCAL_UNKNOWN_ZONE_ID);
}

int64_t zonedToUtcMillis(int64_t localMillis, const std::string& zone) {
    std::unique_ptr<icu::TimeZone> found(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone)));
    UErrorCode status = U_ZERO_ERROR;
    int32_t raw = 0;
    int32_t dst = 0;
    found->getOffset(static_cast<UDate>(localMillis), true, raw, dst, status);
    return U_SUCCESS(status) ? localMillis - raw - dst : localMillis;
}

std::string formatUtcMillis(int64_t millis) {
    return wallClockText(millis, true) + "Z";
}

std::string formatZonedMillis(int64_t millis, const std::string& zone) {
    std::unique_ptr<icu::TimeZone> found(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone)));
    UErrorCode status = U_ZERO_ERROR;
    int32_t raw = 0;
    int32_t dst = 0;
    found->getOffset(static_cast<UDate>(millis), false, raw, dst, status);
    const int32_t offsetMinutes = U_SUCCESS(status) ? (raw + dst) / 60000 : 0;
    if (offsetMinutes == 0) return wallClockText(millis, false) + "Z";
    char offset[16];
    std::snprintf(offset, sizeof offset, "%c%02d:%02d", offsetMinutes < 0 ? '-' : '+',
                  std::abs(offsetMinutes) / 60, std::abs(offsetMinutes) % 60);
    return wallClockText(millis + offsetMinutes * 60000LL, false) + offset;
}

}  // namespace brisvane::fake
