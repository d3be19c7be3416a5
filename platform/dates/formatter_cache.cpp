#include "platform/dates/formatter_cache.h"

#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <unordered_map>

#include "platform/dates/local_zone.h"

namespace brisvane::dates::detail {
namespace {

std::unique_ptr<icu::TimeZone> makeZone(std::string_view id) {
    if (id.empty()) return std::unique_ptr<icu::TimeZone>(localZone().clone());
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(toIcu(id)));
    if (*zone == icu::TimeZone::getUnknown()) {
        throw std::invalid_argument("Unknown time zone: " + std::string(id));
    }
    return zone;
}

// The locale with the Gregorian calendar asked for, so that a locale whose
// default calendar is another (Thai Buddhist, Japanese) still gets Gregorian
// years and symbols.
icu::Locale makeLocale(std::string_view id) {
    icu::Locale locale =
        id.empty() ? icu::Locale::getDefault() : icu::Locale(std::string(id).c_str());
    UErrorCode status = U_ZERO_ERROR;
    locale.setKeywordValue("calendar", "gregorian", status);
    return locale;
}

std::unique_ptr<icu::SimpleDateFormat> makeFormatter(std::string_view pattern,
                                                     std::string_view localeId,
                                                     std::string_view zoneId, bool lenient) {
    const icu::Locale locale = makeLocale(localeId);
    UErrorCode status = U_ZERO_ERROR;
    auto formatter = std::make_unique<icu::SimpleDateFormat>(toIcu(pattern), locale, status);
    if (U_FAILURE(status)) {
        throw std::invalid_argument("Bad date pattern: " + std::string(pattern));
    }
    auto* calendar = new icu::GregorianCalendar(makeZone(zoneId).release(), locale, status);
    formatter->adoptCalendar(calendar);
    if (U_FAILURE(status)) throw std::runtime_error("No Gregorian calendar");
    formatter->setLenient(lenient);  // after adoptCalendar: it sets the calendar's leniency too
    return formatter;
}

std::string cacheKey(std::string_view pattern, std::string_view locale, std::string_view zone,
                     bool lenient) {
    std::string key;
    key.reserve(pattern.size() + locale.size() + zone.size() + 3);
    key.append(pattern).append(1, '\x1f').append(locale).append(1, '\x1f').append(zone);
    key += lenient ? 'L' : 'S';
    return key;
}

}  // namespace

icu::SimpleDateFormat& cachedFormatter(std::string_view pattern, std::string_view locale,
                                       std::string_view zone, bool lenient) {
    // One cache per thread: a formatter is not safe to share between threads
    // and the callers use only a handful of settings.
    thread_local std::unordered_map<std::string, std::unique_ptr<icu::SimpleDateFormat>> cache;
    auto& slot = cache[cacheKey(pattern, locale, zone, lenient)];
    if (!slot) slot = makeFormatter(pattern, locale, zone, lenient);
    return *slot;
}

std::optional<Instant> parseWhole(const icu::SimpleDateFormat& formatter,
                                  const icu::UnicodeString& text) {
    if (text.isEmpty()) return std::nullopt;
    icu::ParsePosition position(0);
    const UDate date = formatter.parse(text, position);
    if (position.getErrorIndex() >= 0 || position.getIndex() != text.length()) {
        return std::nullopt;
    }
    return Instant(std::chrono::milliseconds(static_cast<int64_t>(std::floor(date))));
}

icu::UnicodeString toIcu(std::string_view utf8) {
    return icu::UnicodeString::fromUTF8(
        icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
}

std::string toUtf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace brisvane::dates::detail
