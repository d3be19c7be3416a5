/*
 * Parses an RFC 5322 Date header value into UTC milliseconds and converts calendar dates to day
 * counts. parseMailDateMillis strips comments and splits the value into tokens, drops a leading
 * weekday, then reads the day, month name, year, clock time and optional zone through the helpers
 * below, and combines them with daysFromCivil. Each helper returns nullopt on text it cannot read,
 * and any such failure except the zone's makes the whole parse fail.
 */
#include "testing/fake_google/mail_date.h"

#include <array>
#include <charconv>
#include <string>
#include <vector>

#include "testing/fake_google/mime_codec.h"

namespace brisvane::fake {
namespace {

// The value without comments, split at blanks and commas.
std::vector<std::string> dateTokens(std::string_view value) {
    std::vector<std::string> tokens;
    std::string current;
    // Parentheses nest, so "(a (b) c)" is skipped as one comment; a '(' inside a comment only
    // makes it deeper.
    int commentDepth = 0;
    for (char c : value) {
        if (c == '(') ++commentDepth;
        if (commentDepth > 0) {
            if (c == ')') --commentDepth;
            continue;
        }
        if (c == ' ' || c == '\t' || c == ',' || c == '\r' || c == '\n') {
            if (!current.empty()) tokens.push_back(current);
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty()) tokens.push_back(current);
    return tokens;
}

std::optional<int> toInt(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number, so "12a" and "" give nullopt; a leading '-' is accepted by
    // from_chars.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<unsigned> monthNumber(std::string_view name) {
    static constexpr std::array<std::string_view, 12> kMonths = {
        "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
    // Only the first three letters count, so "July" and "jul" both give 7.
    const std::string lower = asciiLower(name.substr(0, 3));
    for (unsigned i = 0; i < kMonths.size(); ++i) {
        if (lower == kMonths[i]) return i + 1;
    }
    return std::nullopt;
}

// Offset east of UTC in minutes.
std::optional<int> zoneOffsetMinutes(std::string_view zone) {
    if ((zone.size() == 5) && (zone[0] == '+' || zone[0] == '-')) {
        const std::optional<int> digits = toInt(zone.substr(1));
        if (!digits) return std::nullopt;
        // Example: "-0530" gives digits 530, so 5 * 60 + 30 = 330 minutes, which is negated to
        // -330.
        const int minutes = (*digits / 100) * 60 + *digits % 100;
        return zone[0] == '-' ? -minutes : minutes;
    }
    struct Named {
        std::string_view name;
        int hours;
    };
    static constexpr std::array<Named, 11> kNamed = {{{"ut", 0},
                                                      {"gmt", 0},
                                                      {"z", 0},
                                                      {"est", -5},
                                                      {"edt", -4},
                                                      {"cst", -6},
                                                      {"cdt", -5},
                                                      {"mst", -7},
                                                      {"mdt", -6},
                                                      {"pst", -8},
                                                      {"pdt", -7}}};
    // Named zones match in any letter case; any other text, such as an unlisted abbreviation,
    // gives nullopt.
    const std::string lower = asciiLower(zone);
    for (const Named& named : kNamed) {
        if (lower == named.name) return named.hours * 60;
    }
    return std::nullopt;
}

struct ClockTime {
    int hour = 0, minute = 0, second = 0;
};

std::optional<ClockTime> parseClock(std::string_view text) {
    ClockTime time;
    std::array<int*, 3> fields = {&time.hour, &time.minute, &time.second};
    size_t index = 0;
    size_t start = 0;
    while (index < fields.size()) {
        const size_t colon = text.find(':', start);
        // When no colon remains, colon is npos and substr takes the rest of the text.
        const std::optional<int> value = toInt(text.substr(start, colon - start));
        if (!value) return std::nullopt;
        *fields[index++] = *value;
        if (colon == std::string_view::npos) break;
        start = colon + 1;
    }
    // Seconds may be absent ("10:52") and may reach 60 for a leap second; a bare hour is refused.
    if (index < 2 || time.hour > 23 || time.minute > 59 || time.second > 60) return std::nullopt;
    return time;
}

}  // namespace

int64_t daysFromCivil(int64_t year, unsigned month, unsigned day) {
    // Counts years from March so that the leap day falls at the end of a year. Worked for
    // 1970-01-01: year 1969, era 4, yearOfEra 369, dayOfYear 306, dayOfEra 135080, and 4 * 146097
    // + 135080 - 719468 = 0.
    year -= month <= 2 ? 1 : 0;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<int64_t>(dayOfEra) - 719468;
}

std::optional<int64_t> parseMailDateMillis(std::string_view value) {
    std::vector<std::string> tokens = dateTokens(value);
    // A first token that is not a number is taken as the weekday and dropped; its comma has
    // already split it off.
    if (!tokens.empty() && !toInt(tokens.front())) tokens.erase(tokens.begin());  // weekday
    if (tokens.size() < 4) return std::nullopt;
    const std::optional<int> day = toInt(tokens[0]);
    const std::optional<unsigned> month = monthNumber(tokens[1]);
    std::optional<int> year = toInt(tokens[2]);
    const std::optional<ClockTime> clock = parseClock(tokens[3]);
    if (!day || !month || !year || !clock || *day < 1 || *day > 31) return std::nullopt;
    // Two-digit years are decided by the token's length, so "03" is 2003 and "99" is 1999, while
    // "0003" stays year 3.
    if (tokens[2].size() <= 2) *year += *year < 50 ? 2000 : 1900;
    // With no zone token the time is read as UTC; an unreadable zone token also falls back to an
    // offset of zero below.
    const std::optional<int> offset = tokens.size() > 4 ? zoneOffsetMinutes(tokens[4]) : 0;
    const int64_t days = daysFromCivil(*year, *month, static_cast<unsigned>(*day));
    // Subtracting the offset turns local time into UTC: "1 Jul 2003 10:52:37 +0200" becomes
    // 08:52:37 UTC.
    const int64_t seconds = days * 86400 + clock->hour * 3600 + clock->minute * 60 + clock->second -
                            static_cast<int64_t>(offset.value_or(0)) * 60;
    return seconds * 1000;
}

}  // namespace brisvane::fake
