// Internal: the local zone behind the date helpers, read once per process.
//
// ICU reads TZ well when it names a zone of ICU's database ("Europe/Moscow",
// "EST5EDT") and when TZ is unset (it then follows the system's setting). A
// POSIX rule such as "<+03>-3", "UTC-3" or "CET-1CEST,M3.5.0,M10.5.0/3" it
// takes for another zone, often UTC; the local zone is then the one the C
// library reads from the rule, offsets and summer time included, and it has
// no IANA id.
#pragma once

#include <unicode/timezone.h>

#include <optional>
#include <string>

namespace brisvane::dates::detail {

const icu::TimeZone& localZone();

// The IANA id of the local zone ("Europe/Moscow"); none for a rule.
const std::optional<std::string>& localZoneIanaId();

}  // namespace brisvane::dates::detail
