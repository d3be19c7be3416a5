// Times as Google Calendar writes them: RFC 3339 date-times, "yyyy-mm-dd"
// dates of all-day events, and IANA time zones (read through ICU).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brisvane::fake {

// A date-time as written: its wall-clock reading and the offset, when it has one.
struct WallTime {
    int64_t localMillis = 0;  // the reading as if it were UTC
    std::optional<int32_t> offsetMinutes;
};

// "2025-03-30T09:00:00", with optional fraction and "Z" or "+02:00".
std::optional<WallTime> parseDateTime(std::string_view text);
// An instant: a date-time that carries its offset.
std::optional<int64_t> parseInstantMillis(std::string_view text);
// Days since 1970-01-01 of "yyyy-mm-dd".
std::optional<int64_t> parseDateDays(std::string_view text);

bool isKnownTimeZone(const std::string& zone);
// The instant a wall-clock reading names in the zone (UTC for an unknown zone).
int64_t zonedToUtcMillis(int64_t localMillis, const std::string& zone);

// "2025-01-06T09:00:00.000Z", as Google writes created and updated.
std::string formatUtcMillis(int64_t millis);
// "2025-03-30T10:00:00+01:00" (or "...Z" where the zone is at UTC), as Google
// writes an event's dateTime in the calendar's zone.
std::string formatZonedMillis(int64_t millis, const std::string& zone);

}  // namespace brisvane::fake
