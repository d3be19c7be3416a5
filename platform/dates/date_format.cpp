/*
 * Writes and reads dates by leasing a formatter from the process cache for the settings asked for
 * and using it within one expression. Instants pass to ICU as milliseconds since the epoch. The
 * fixed helpers only choose a pattern, locale and zone. localDate builds a fresh calendar on each
 * call instead of using the cache.
 */
#include "platform/dates/date_format.h"

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include <memory>
#include <stdexcept>

#include "platform/dates/formatter_cache.h"
#include "platform/dates/local_zone.h"

namespace brisvane::dates {

std::string format(Instant instant, std::string_view pattern, std::string_view locale,
                   std::string_view zone) {
    icu::UnicodeString out;
    (*detail::cachedFormatter(pattern, locale, zone, false))
        .format(static_cast<UDate>(instant.time_since_epoch().count()), out);
    return detail::toUtf8(out);
}

std::optional<Instant> parse(std::string_view text, std::string_view pattern,
                             std::string_view locale, std::string_view zone, bool lenient) {
    const icu::UnicodeString icuText = detail::toIcu(text);
    return detail::parseWhole(*detail::cachedFormatter(pattern, locale, zone, lenient), icuText);
}

std::string formatDateTime(Instant instant) {
    return format(instant, kDateTimeOutputPattern, kCurrentLocale, kLocalZone);
}

std::string formatDate(Instant instant) {
    return format(instant, kDateOutputPattern, kCurrentLocale, kLocalZone);
}

// For example, a date of 1 March gives midnight UTC of 1 March, written in UTC as 03-01-yyyy, even
// where the local date is still 28 February.
std::string formatDate(std::chrono::year_month_day date) {
    // Midnight UTC of the date, written in UTC, shows that date whatever the
    // local zone is.
    const Instant midnight = std::chrono::sys_days(date);
    return format(midnight, kDateOutputPattern, kCurrentLocale, kUtcZone);
}

std::chrono::year_month_day localDate(Instant instant) {
    UErrorCode status = U_ZERO_ERROR;
    const auto calendar =
        detail::prolepticGregorian(detail::localZone().clone(), icu::Locale::getDefault());
    calendar->setTime(static_cast<UDate>(instant.time_since_epoch().count()), status);
    // The extended year counts 1 BC as 0 rather than as an era year, which is how
    // std::chrono::year counts; status gathers failures from all three reads and is checked once.
    const int32_t year = calendar->get(UCAL_EXTENDED_YEAR, status);
    // ICU counts months from 0.
    const int32_t month = calendar->get(UCAL_MONTH, status) + 1;
    const int32_t day = calendar->get(UCAL_DATE, status);
    if (U_FAILURE(status)) throw std::runtime_error("The local calendar cannot read the date.");
    return std::chrono::year_month_day{std::chrono::year(year),
                                       std::chrono::month(static_cast<unsigned>(month)),
                                       std::chrono::day(static_cast<unsigned>(day))};
}

std::optional<std::string> localTimeZoneName() {
    return detail::localZoneIanaId();
}

}  // namespace brisvane::dates
