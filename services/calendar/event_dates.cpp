/*
 * Converts between the dates a user types or reads and the RFC 3339 forms the Calendar service
 * uses. Typed values go through the input-date parser, which also reports which pattern matched.
 * That pattern decides whether a start or end becomes a timed instant or an all-day date. Values
 * from the service go back through the RFC 3339 parsers into the shown formats.
 */
#include "services/calendar/event_dates.h"

#include "platform/dates/date_format.h"
#include "platform/dates/input_date.h"
#include "platform/dates/rfc3339.h"

namespace brisvane::calendar {

namespace {

// A pattern without ':' has no time-of-day part, so the value names a day alone.
bool namesDayAlone(std::string_view pattern) {
    return pattern.find(':') == std::string_view::npos;
}

}  // namespace

std::optional<std::string> dateTimeValue(const std::string& value) {
    const auto typed = dates::parseInputDate(value);
    if (!typed) return std::nullopt;
    return dates::formatRfc3339(typed->instant);
}

std::optional<rest::calendar::EventDateTime> eventDateTimeValue(const std::string& value) {
    const auto typed = dates::parseInputDate(value);
    if (!typed) return std::nullopt;
    // The value is read once in the local zone; only an all-day value needs the second, UTC read
    // below.
    if (!namesDayAlone(typed->pattern)) {
        const auto dateTime = dates::formatRfc3339(typed->instant);
        if (!dateTime) return std::nullopt;
        return rest::calendar::EventDateTime::ofDateTime(*dateTime);
    }
    // Read again as midnight UTC: the day is then plain calendar arithmetic,
    // untouched by the local zone's offset or a daylight-saving change.
    const auto day = dates::parseInputDate(value, dates::kCurrentLocale, dates::kUtcZone);
    if (!day) return std::nullopt;
    return rest::calendar::EventDateTime::ofDate(
        dates::format(day->instant, "yyyy-MM-dd", dates::kPosixLocale, dates::kUtcZone));
}

std::optional<std::string> localMidnightOf(const std::string& date) {
    // The date is checked as RFC 3339 first, so a malformed text never reaches the local-zone
    // parse.
    if (!dates::parseRfc3339Date(date)) return std::nullopt;
    const auto midnight =
        dates::parse(date, "yyyy-MM-dd", dates::kPosixLocale, dates::kLocalZone, false);
    if (!midnight) return std::nullopt;
    return dates::formatRfc3339(*midnight);
}

std::string shownDateTime(const std::optional<std::string>& rfc3339) {
    if (!rfc3339) return "";
    const auto instant = dates::parseRfc3339(*rfc3339);
    return instant ? dates::formatDateTime(*instant) : "";
}

std::string shownDate(const std::optional<std::string>& date) {
    if (!date) return "";
    const auto day = dates::parseRfc3339Date(*date);
    return day ? dates::formatDate(*day) : "";
}

}  // namespace brisvane::calendar
