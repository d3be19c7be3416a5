/*
 * Reads and writes RFC 3339 text using only calendar arithmetic, with no time-zone data. Parsing
 * goes through dayNumber, then clockMillis, then offsetMinutes; each checks its own characters,
 * and parseDateTime combines them into a wall reading with an optional offset that the other
 * readers build on. Writing goes through secondsText, which turns seconds since 1970 into a civil
 * date and time, and utcText and formatRfc3339Offset add the fraction or the offset.
 */
#include "testing/fake_google/time_text.h"

#include <cstdio>
#include <cstdlib>

#include "testing/fake_google/mail_date.h"

namespace brisvane::fake {
namespace {

constexpr int64_t kMillisPerDay = 86400000;

std::optional<int> digits(std::string_view text, size_t at, size_t count) {
    // Fails on text that is too short or on any non-digit; at most four digits are read here, so
    // the int never overflows.
    if (at + count > text.size()) return std::nullopt;
    int value = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// Rounds towards minus infinity, so times before 1970 keep a positive clock.
int64_t floorDiv(int64_t value, int64_t divisor) {
    // Plain division truncates towards zero. For example, floorDiv(-1, 1000) gives 0 - 1 = -1, so
    // that millisecond falls in second -1 with 999 left over.
    return value / divisor - (value % divisor < 0 ? 1 : 0);
}

bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Callers check that the month is in 1..12 before this indexes the table.
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// Days since 1970 of "yyyy-mm-dd" at the start of the text.
std::optional<int64_t> dayNumber(std::string_view text) {
    const auto year = digits(text, 0, 4);
    const auto month = digits(text, 5, 2);
    const auto day = digits(text, 8, 2);
    // Reading the day's digits at offset 8 already proves the text has at least 10 characters, so
    // indexing positions 4 and 7 stays in bounds.
    if (!year || !month || !day || text[4] != '-' || text[7] != '-') return std::nullopt;
    if (*month < 1 || *month > 12 || *day < 1 || *day > daysInMonth(*year, *month))
        return std::nullopt;
    return daysFromCivil(*year, static_cast<unsigned>(*month), static_cast<unsigned>(*day));
}

// Milliseconds of "hh:mm:ss[.fraction]" at `at`; `at` moves past it. Digits of
// the fraction beyond milliseconds are dropped.
std::optional<int64_t> clockMillis(std::string_view text, size_t& at) {
    const auto hour = digits(text, at, 2);
    const auto minute = digits(text, at + 3, 2);
    const auto second = digits(text, at + 6, 2);
    // A successful read of the seconds proves the text reaches at + 8, so positions 2 and 5 after
    // `at` are safe. A second of 60 is let through, and the sum below carries it into the next
    // minute.
    if (!hour || !minute || !second || text[at + 2] != ':' || text[at + 5] != ':' || *hour > 23 ||
        *minute > 59 || *second > 60) {
        return std::nullopt;
    }
    at += 8;
    int64_t millis = ((*hour * 60 + *minute) * 60 + *second) * 1000;
    if (at < text.size() && text[at] == '.') {
        const size_t first = ++at;
        // The first fraction digit counts 100 ms, then 10, then 1, after which scale is 0 and
        // extra digits add nothing: ".25" gives 250 and ".1239" gives 123. A dot with no digits
        // after it is rejected.
        int scale = 100;
        for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
            millis += (text[at] - '0') * scale;
            scale /= 10;
        }
        if (at == first) return std::nullopt;
    }
    return millis;
}

// The offset from UTC in minutes of "Z", "+hh:mm" or "-hh:mm", the whole of `zone`.
std::optional<int32_t> offsetMinutes(std::string_view zone) {
    if (zone == "Z" || zone == "z") return 0;
    // The zone must be the whole remaining text, so any trailing characters fail.
    if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || zone[3] != ':')
        return std::nullopt;
    const auto hours = digits(zone, 1, 2);
    const auto minutes = digits(zone, 4, 2);
    if (!hours || !minutes || *hours > 23 || *minutes > 59) return std::nullopt;
    const int32_t offset = *hours * 60 + *minutes;
    return zone[0] == '-' ? -offset : offset;
}

// "2025-01-06T09:00:00" of a count of seconds since 1970.
std::string secondsText(int64_t seconds) {
    const int64_t days = floorDiv(seconds, 86400);
    // Floor division keeps `rest` in 0..86399 even for seconds before 1970.
    const int64_t rest = seconds - days * 86400;
    // The civil date of a day number (the inverse of daysFromCivil).
    const int64_t z = days + 719468;
    const int64_t era = floorDiv(z, 146097);
    const int64_t dayOfEra = z - era * 146097;
    const int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    const int64_t day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    const int64_t month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    // Shifted months 10 and 11 are January and February, which belong to the next civil year, so
    // one is added for them.
    const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    char text[96];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld",
                  static_cast<long long>(year), static_cast<long long>(month),
                  static_cast<long long>(day), static_cast<long long>(rest / 3600),
                  static_cast<long long>(rest / 60 % 60), static_cast<long long>(rest % 60));
    return text;
}

// "2025-01-06T09:00:00.250Z" of a count of `perSecond` parts of a second since
// 1970, the fraction `width` digits long.
std::string utcText(int64_t parts, int64_t perSecond, int width) {
    const int64_t seconds = floorDiv(parts, perSecond);
    char fraction[32];
    // The remainder is never negative, and it is zero-padded to `width` digits; -1 ms gives second
    // -1 and ".999", which reads 1969-12-31T23:59:59.999Z.
    std::snprintf(fraction, sizeof fraction, ".%0*lld", width,
                  static_cast<long long>(parts - seconds * perSecond));
    return secondsText(seconds) + fraction + "Z";
}

}  // namespace

std::optional<WallTime> parseDateTime(std::string_view text) {
    const std::optional<int64_t> day = dayNumber(text);
    // A successful dayNumber ensures at least 10 characters, and the size check comes before
    // text[10] is read.
    if (!day || text.size() < 11 || (text[10] != 'T' && text[10] != 't')) return std::nullopt;
    size_t at = 11;
    const std::optional<int64_t> clock = clockMillis(text, at);
    if (!clock) return std::nullopt;
    WallTime time;
    time.localMillis = *day * kMillisPerDay + *clock;
    // With no zone after the clock, only the wall reading is returned.
    if (at == text.size()) return time;
    time.offsetMinutes = offsetMinutes(text.substr(at));
    if (!time.offsetMinutes) return std::nullopt;
    return time;
}

std::optional<int64_t> parseRfc3339Millis(std::string_view text) {
    const std::optional<WallTime> time = parseDateTime(text);
    if (!time || !time->offsetMinutes) return std::nullopt;
    // Subtracts the offset: "10:00:00+01:00" is 09:00 UTC, and an offset of -300 adds five hours.
    return time->localMillis - *time->offsetMinutes * 60000LL;
}

std::optional<int64_t> dayStartMillis(std::string_view day) {
    // Demands exactly ten characters, so trailing text is rejected even though dayNumber alone
    // would accept it.
    if (day.size() != 10) return std::nullopt;
    const std::optional<int64_t> number = dayNumber(day);
    if (!number) return std::nullopt;
    return *number * kMillisPerDay;
}

std::optional<std::string> rfc3339Day(std::string_view text) {
    if (!parseRfc3339Millis(text)) return std::nullopt;
    // Takes the first ten characters as written, which is the local date, not the UTC date.
    return std::string(text.substr(0, 10));
}

std::string formatRfc3339Millis(int64_t millis) {
    return utcText(millis, 1000, 3);
}

std::string formatRfc3339Micros(int64_t micros) {
    return utcText(micros, 1000000, 6);
}

std::string formatRfc3339Offset(int64_t millis, int32_t offsetMinutes) {
    // Shifts the instant into the offset's wall clock, then floors to whole seconds, dropping
    // milliseconds. Millis 0 at offset 60 gives "1970-01-01T01:00:00+01:00".
    const std::string clock = secondsText(floorDiv(millis + offsetMinutes * 60000LL, 1000));
    if (offsetMinutes == 0) return clock + "Z";
    char offset[16];
    std::snprintf(offset, sizeof offset, "%c%02d:%02d", offsetMinutes < 0 ? '-' : '+',
                  std::abs(offsetMinutes) / 60, std::abs(offsetMinutes) % 60);
    return clock + offset;
}

}  // namespace brisvane::fake
