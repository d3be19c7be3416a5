#include "platform/dates/date_format.h"

#include <unicode/timezone.h>

#include <memory>

#include "platform/dates/formatter_cache.h"

namespace brisvane::dates {

std::string format(Instant instant, std::string_view pattern, std::string_view locale,
                   std::string_view zone) {
    icu::UnicodeString out;
    detail::cachedFormatter(pattern, locale, zone, false)
        .format(static_cast<UDate>(instant.time_since_epoch().count()), out);
    return detail::toUtf8(out);
}

std::optional<Instant> parse(std::string_view text, std::string_view pattern,
                             std::string_view locale, std::string_view zone, bool lenient) {
    return detail::parseWhole(detail::cachedFormatter(pattern, locale, zone, lenient),
                              detail::toIcu(text));
}

std::string formatDateTime(Instant instant) {
    return format(instant, kDateTimeOutputPattern, kCurrentLocale, kLocalZone);
}

std::string formatDate(Instant instant) {
    return format(instant, kDateOutputPattern, kCurrentLocale, kLocalZone);
}

std::string formatDate(std::chrono::year_month_day date) {
    // Midnight UTC of the date, written in UTC, shows that date whatever the
    // local zone is.
    const Instant midnight = std::chrono::sys_days(date);
    return format(midnight, kDateOutputPattern, kCurrentLocale, kUtcZone);
}

std::string localTimeZoneName() {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    icu::UnicodeString id;
    zone->getID(id);
    return detail::toUtf8(id);
}

}  // namespace brisvane::dates
