// RFC 3339 times as Google's JSON APIs write and read them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brisvane::fake {

// "2025-01-06T09:00:00.000Z": UTC, always with milliseconds.
std::string formatRfc3339Millis(int64_t millis);
// Milliseconds since 1970 of "yyyy-mm-ddThh:mm:ss[.fraction](Z|+hh:mm|-hh:mm)";
// "T" and "Z" may be lower-case. None for anything else or a day that does not exist.
std::optional<int64_t> parseRfc3339Millis(std::string_view text);
// The calendar day an RFC 3339 time is written with ("2025-03-04T23:00:00-05:00"
// gives "2025-03-04"); none when the text is no RFC 3339 time.
std::optional<std::string> rfc3339Day(std::string_view text);
// Milliseconds at 00:00 UTC of a day "yyyy-mm-dd".
std::optional<int64_t> dayStartMillis(std::string_view day);

}  // namespace brisvane::fake
