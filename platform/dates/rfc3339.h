// RFC 3339 times, as Google's APIs write them.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dates/instant.h"

namespace brisvane::dates {

// The pattern of the times this system writes: whole seconds in UTC. Read
// with it through parse(text, kRfc3339Pattern, kPosixLocale, kUtcZone, false)
// when exactly that form is wanted.
inline constexpr std::string_view kRfc3339Pattern = "yyyy'-'MM'-'dd'T'HH':'mm':'ss'Z'";

// "2024-03-05T14:30:00Z": kRfc3339Pattern in en_US_POSIX and UTC; the
// milliseconds are dropped.
std::string formatRfc3339(Instant instant);

// A date-time "yyyy-MM-ddTHH:mm:ss", optional fraction of a second (cut to
// milliseconds), then "Z" or an offset "+hh:mm" / "-hh:mm". "T" and "Z" may be
// lower-case. A leap second (":60") reads as the first second of the next
// minute. Anything else, a date that does not exist included, gives
// std::nullopt.
std::optional<Instant> parseRfc3339(std::string_view text);

// A date alone, "yyyy-MM-dd" (an all-day date); std::nullopt when malformed
// or not a real date.
std::optional<std::chrono::year_month_day> parseRfc3339Date(std::string_view text);

}  // namespace brisvane::dates
