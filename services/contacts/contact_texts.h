// The texts the contacts adapter reads and writes besides plain values: the
// joined lists, the matching of entry types, and the dates of a person.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rest/people.h"

namespace brisvane::contacts {

// The texts one to a line, with no line feed at the end; "" for none.
std::string joinedLines(const std::vector<std::string>& lines);

// Whether an entry's type is the type asked for, without regard to case. An
// absent type on either side matches only an absent type.
bool sameType(const std::optional<std::string>& entryType,
              const std::optional<std::string>& requested);

// A type argument: none for an absent or empty one.
std::optional<std::string> typeArgument(const std::optional<std::string>& type);

// The calendar date of a text that one of the date input patterns reads, in
// the local zone; none when no pattern reads it.
std::optional<rest::people::Date> parsedDate(std::string_view text);

// "MM-dd-yyyy" of the date in the current locale; an absent part counts as 1
// (a birthday without a year is shown in year 1).
std::string dateText(const rest::people::Date& date);

// "month/day/year" in plain decimals; an absent part is 0.
std::string numericDateText(const rest::people::Date& date);

}  // namespace brisvane::contacts
