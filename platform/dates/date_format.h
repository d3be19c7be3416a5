// Writing and reading dates with ICU date patterns (Unicode Technical
// Standard 35), always in the Gregorian calendar, before 1582 too (proleptic,
// as RFC 3339 dates are), so any date reads back as it was written.
//
// A locale is an ICU locale id ("en_US", "de_DE", "en_US_POSIX"); the empty id
// is the current locale, which ICU takes from LC_ALL, LC_MESSAGES or LANG. A
// zone is an IANA id ("UTC", "Europe/Berlin"); the empty id is the local zone
// as TZ sets it, a POSIX rule such as "<+03>-3" included. Both are read once
// per process.
//
// Formatters are cached for the process, keyed by pattern, locale, zone and
// leniency, because building one is far dearer than using it; each is used
// by one thread at a time, so every function here may be called from any
// thread.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dates/instant.h"

namespace brisvane::dates {

inline constexpr std::string_view kCurrentLocale = "";
inline constexpr std::string_view kPosixLocale = "en_US_POSIX";
inline constexpr std::string_view kLocalZone = "";
inline constexpr std::string_view kUtcZone = "UTC";

// How the plug-in shows a date and time, and a date alone.
inline constexpr std::string_view kDateTimeOutputPattern = "MM-dd-yyyy hh:mm:ss a";
inline constexpr std::string_view kDateOutputPattern = "MM-dd-yyyy";

// The date of a Gmail "Date" header.
inline constexpr std::string_view kMailDatePattern = "E, d MMMM yyyy HH:mm:ss Z";

// Throws std::invalid_argument for a malformed pattern or an unknown zone id.
std::string format(Instant instant, std::string_view pattern, std::string_view locale,
                   std::string_view zone);

// Reads `text` with `pattern`; the whole text must be read, or std::nullopt.
// Lenient reading carries numbers that are out of range over (month 13 is
// January of the next year) and is loose about literals: ICU then takes "/"
// where the pattern has "-". A zone in the text ("Z", "+0100") wins over
// `zone`. Throws as format() does.
std::optional<Instant> parse(std::string_view text, std::string_view pattern,
                             std::string_view locale, std::string_view zone, bool lenient);

// kDateTimeOutputPattern and kDateOutputPattern in the current locale and the
// local zone.
std::string formatDateTime(Instant instant);
std::string formatDate(Instant instant);

// kDateOutputPattern of a calendar date (an all-day date), the same date in
// every zone.
std::string formatDate(std::chrono::year_month_day date);

// The calendar date of the instant in the local zone.
std::chrono::year_month_day localDate(Instant instant);

// The IANA id of the local zone ("Europe/Berlin"); none when the zone has no
// such id (a POSIX rule such as "JST-9" or "<+03>-3", or a system setting ICU
// could not name).
std::optional<std::string> localTimeZoneName();

}  // namespace brisvane::dates
