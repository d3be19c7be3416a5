// RFC 3339 times as Google's JSON APIs read and write them: one reader for
// every route, and the few written forms the services use.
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

// "yyyy-mm-ddThh:mm:ss[.fraction][Z|+hh:mm|-hh:mm]"; "T" and "Z" may be
// lower-case, a second of 60 (a leap second) runs into the next minute. The
// offset may be missing: an event's dateTime may leave it to its timeZone.
// None for anything else or a day that does not exist.
std::optional<WallTime> parseDateTime(std::string_view text);
// Milliseconds since 1970 of a date-time that carries its offset: an instant.
std::optional<int64_t> parseRfc3339Millis(std::string_view text);
// Milliseconds at 00:00 UTC of a day "yyyy-mm-dd".
std::optional<int64_t> dayStartMillis(std::string_view day);
// The calendar day an instant is written with ("2025-03-04T23:00:00-05:00"
// gives "2025-03-04"); none when the text is no instant.
std::optional<std::string> rfc3339Day(std::string_view text);

// "2025-01-06T09:00:00.000Z": UTC with milliseconds, as Calendar and Tasks
// write created, updated and completed.
std::string formatRfc3339Millis(int64_t millis);
// "2025-01-06T09:00:00.123456Z": UTC with microseconds, as People writes updateTime.
std::string formatRfc3339Micros(int64_t micros);
// "2025-03-30T10:00:00+01:00", or "...Z" at no offset: whole seconds in the
// offset's wall-clock, as Calendar writes an event's dateTime.
std::string formatRfc3339Offset(int64_t millis, int32_t offsetMinutes);

}  // namespace brisvane::fake
