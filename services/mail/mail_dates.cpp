/*
 * Turns a message's dates into the date output form. A "Date" header is parsed with the mail date
 * pattern, first in the current locale and then in the POSIX locale, and internalDate is cut from
 * milliseconds to seconds.
 */
#include "services/mail/mail_dates.h"

#include <chrono>

#include "platform/dates/date_format.h"

namespace brisvane::mail {

namespace {

std::optional<dates::Instant> readMailDate(std::string_view text, std::string_view locale) {
    return dates::parse(text, dates::kMailDatePattern, locale, dates::kLocalZone, false);
}

}  // namespace

std::optional<std::string> mailDateText(std::string_view headerValue) {
    std::optional<dates::Instant> instant = readMailDate(headerValue, dates::kCurrentLocale);
    if (!instant) instant = readMailDate(headerValue, dates::kPosixLocale);
    if (!instant) return std::nullopt;
    return dates::formatDateTime(*instant);
}

std::string internalDateText(int64_t millis) {
    // Integer division cuts toward zero, so 1999 ms gives 1 s.
    const std::chrono::seconds seconds(millis / 1000);
    return dates::formatDateTime(dates::Instant(seconds));
}

}  // namespace brisvane::mail
