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

// The instants this system writes as RFC 3339: those of the years 0001-9999
// in UTC. A later year has a fifth digit no reader takes, and an earlier one
// would be written as its era's year (0000-12-31 as 0001-12-31), a year off.
inline constexpr Instant kFirstRfc3339Instant{
    std::chrono::sys_days{std::chrono::year{1} / std::chrono::January / 1}};
inline constexpr Instant kEndOfRfc3339Instants{
    std::chrono::sys_days{std::chrono::year{10000} / std::chrono::January / 1}};

// "2024-03-05T14:30:00Z": kRfc3339Pattern in en_US_POSIX and UTC; the
// milliseconds are dropped. None for an instant outside the years above: a
// caller refuses it rather than send it moved or unreadable.
std::optional<std::string> formatRfc3339(Instant instant);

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
