/*
 * Text helpers for the contacts adapter: joining lines, matching entry types without regard to
 * case, dropping empty type arguments, and turning text into a rest::people::Date and back.
 * Parsing goes through the platform's date input patterns and takes the instant's calendar day in
 * the local zone. Writing uses the platform's locale formatter, except for years before the
 * Gregorian cutoff, which are built by hand from zero-padded parts.
 */
#include "services/contacts/contact_texts.h"

#include <chrono>

#include "platform/dates/date_format.h"
#include "platform/dates/input_date.h"
#include "platform/text/objc.h"

namespace brisvane::contacts {

namespace {

// Years below this skip dates::formatDate and are written part by part in dateText.
constexpr int64_t kFirstGregorianYear = 1583;

// Left-pads the decimal form with zeros to at least `width` characters and never cuts a longer
// one: padded(7, 2) is "07", padded(12345, 4) stays "12345".
std::string padded(int64_t number, size_t width) {
    std::string digits = std::to_string(number);
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    return digits;
}

}  // namespace

std::string joinedLines(const std::vector<std::string>& lines) {
    std::string joined;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) joined += '\n';
        joined += lines[i];
    }
    return joined;
}

bool sameType(const std::optional<std::string>& entryType,
              const std::optional<std::string>& requested) {
    // When either side is absent they match only if both are: absent against "home" is false,
    // absent against absent is true.
    if (!entryType || !requested) return !entryType && !requested;
    return text::caseInsensitiveEquals(*entryType, *requested);
}

std::optional<std::string> typeArgument(const std::optional<std::string>& type) {
    if (!type || type->empty()) return std::nullopt;
    return type;
}

std::optional<rest::people::Date> parsedDate(std::string_view text) {
    const auto parsed = dates::parseInputDate(text);
    if (!parsed) return std::nullopt;
    // The instant becomes its day in the local zone, so the same text can give a different day in
    // another zone.
    const std::chrono::year_month_day date = dates::localDate(parsed->instant);
    return rest::people::Date(static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                              static_cast<unsigned>(date.day()));
}

std::string dateText(const rest::people::Date& date) {
    // Absent parts count as 1, so a date of month 3 and day 14 with no year becomes year 1 and
    // takes the hand-written branch: "03-14-0001".
    const int64_t year = date.year().value_or(1);
    const int64_t month = date.month().value_or(1);
    const int64_t day = date.day().value_or(1);
    // The platform's calendar is Julian before the Gregorian reform, and
    // writes such a date as its parts are: a birthday without a year shows
    // its month and day in year 1, not a day or two beside them.
    if (year < kFirstGregorianYear)
        return padded(month, 2) + "-" + padded(day, 2) + "-" + padded(year, 4);
    return dates::formatDate(std::chrono::year_month_day{
        std::chrono::year(static_cast<int>(year)), std::chrono::month(static_cast<unsigned>(month)),
        std::chrono::day(static_cast<unsigned>(day))});
}

std::string numericDateText(const rest::people::Date& date) {
    // Unlike dateText, absent parts print as 0 and are not padded: month 3, day 14 with no year
    // gives "3/14/0".
    return std::to_string(date.month().value_or(0)) + "/" + std::to_string(date.day().value_or(0)) +
           "/" + std::to_string(date.year().value_or(0));
}

}  // namespace brisvane::contacts
