// IANA time zones as Google Calendar reads them (through ICU); the RFC 3339
// texts themselves are read and written by time_text.h.
#pragma once

#include <cstdint>
#include <string>

namespace brisvane::fake {

bool isKnownTimeZone(const std::string& zone);
// The instant a wall-clock reading names in the zone (UTC for an unknown zone).
int64_t zonedToUtcMillis(int64_t localMillis, const std::string& zone);

// "2025-03-30T10:00:00+01:00" (or "...Z" where the zone is at UTC), as Google
// writes an event's dateTime in the calendar's zone.
std::string formatZonedMillis(int64_t millis, const std::string& zone);

}  // namespace brisvane::fake
