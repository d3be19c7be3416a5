// Event dates as a FileMaker user types and reads them. A date-time is read
// in the local zone and sent in UTC; an all-day date stays the calendar date
// it names, so it never moves by a day, whatever the zone.
#pragma once

#include <optional>
#include <string>

#include "platform/rest/calendar.h"

namespace brisvane::calendar {

// The typed value as an RFC 3339 date-time in UTC; none when no input
// pattern reads it or its instant lies outside the years 0001-9999 in UTC.
std::optional<std::string> dateTimeValue(const std::string& value);

// A start or end: {"date": "yyyy-MM-dd"} for a value that names a day alone,
// {"dateTime": <UTC>} for one with a time of day; none when no input pattern
// reads it, or for a time whose instant RFC 3339 cannot write (a day alone has
// no instant).
std::optional<rest::calendar::EventDateTime> eventDateTimeValue(const std::string& value);

// The all-day date "yyyy-MM-dd" as the RFC 3339 date-time in UTC of its
// local midnight; none when malformed or when that midnight lies outside the
// years 0001-9999 in UTC.
std::optional<std::string> localMidnightOf(const std::string& date);

// "MM-dd-yyyy hh:mm:ss a" in the local zone; "" when absent or not RFC 3339.
std::string shownDateTime(const std::optional<std::string>& rfc3339);

// "MM-dd-yyyy" of an all-day date; "" when absent or malformed.
std::string shownDate(const std::optional<std::string>& date);

}  // namespace brisvane::calendar
