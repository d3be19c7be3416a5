// Dates of mail: the RFC 5322 Date header, and calendar days for search terms.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace brisvane::fake {

// Milliseconds since 1970-01-01 00:00:00 UTC of a Date header value such as
// "Tue, 1 Jul 2003 10:52:37 +0200" (obsolete zone names and two-digit years too).
std::optional<int64_t> parseMailDateMillis(std::string_view value);

// Days since 1970-01-01 of a date of the Gregorian calendar.
int64_t daysFromCivil(int64_t year, unsigned month, unsigned day);

}  // namespace brisvane::fake
