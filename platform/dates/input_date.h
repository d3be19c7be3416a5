// Reading a date that a FileMaker user typed: 20 patterns tried in a fixed
// order, leniently, in the current locale and the local zone; the first
// pattern that reads the whole text wins. Month-first patterns come before
// day-first ones, so a text that reads both ways is read month first.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "platform/dates/instant.h"

namespace brisvane::dates {

inline constexpr std::array<std::string_view, 20> kInputDatePatterns = {
    "MM-dd-yyyy hh:mm:ss a",
    "MM/dd/yyyy hh:mm:ss a",
    "dd-MM-yyyy hh:mm:ss a",
    "dd/MM/yyyy hh:mm:ss a",
    "MM-dd-yyyy hh:mm a",
    "MM/dd/yyyy hh:mm a",
    "dd-MM-yyyy hh:mm a",
    "dd/MM/yyyy hh:mm a",
    "MM-dd-yyyy HH:mm:ss",
    "MM/dd/yyyy HH:mm:ss",
    "dd-MM-yyyy HH:mm:ss",
    "dd/MM/yyyy HH:mm:ss",
    "MM-dd-yyyy HH:mm",
    "MM/dd/yyyy HH:mm",
    "dd-MM-yyyy HH:mm",
    "dd/MM/yyyy HH:mm",
    "MM-dd-yyyy",
    "MM/dd/yyyy",
    "dd-MM-yyyy",
    "dd/MM/yyyy",
};

struct InputDate {
    Instant instant;
    // The pattern that read the text, one of kInputDatePatterns: writing the
    // instant back with it gives the text in its normal form.
    std::string_view pattern;
};

// Beyond ICU's lenient reading (one or two digits for a number, the AM/PM
// markers of the locale in any case), the text must have the shape of the
// pattern: digits where the pattern has a number, each "-", "/" and ":"
// exactly where the pattern has it, one or more blanks for its blank, and
// nothing else before or after. So "12/31/2024" is read by "MM/dd/yyyy", never by
// "MM-dd-yyyy", and "12.31.2024" is not read at all. The year has exactly four
// digits ("12/31/24" is not read; "07-21-0025" is the year 25). Each number
// must also lie in its field's range (year 0001-9999, month 1-12, day within
// its month of the proleptic Gregorian calendar, "hh" 1-12, "HH" 0-23,
// minutes and seconds 0-59), or the next pattern is tried: so "31/12/2024" is
// read day first, and "02-29-2023" not at all. White space
// around the text (blanks, tabs, line ends, no-break spaces) is no part of
// it: " 12/31/2024\t" reads as "12/31/2024".
std::optional<InputDate> parseInputDate(std::string_view text);

// The same in a given locale and zone (ids as for format() in date_format.h).
std::optional<InputDate> parseInputDate(std::string_view text, std::string_view locale,
                                        std::string_view zone);

}  // namespace brisvane::dates
