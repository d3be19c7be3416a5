// Internal: the process's cache of ICU date formatters behind the date
// helpers, and the conversions between Instant and ICU's types.
#pragma once

#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dates/instant.h"

namespace brisvane::dates::detail {

struct CacheEntry;

// A cached formatter, this thread's alone until the lease ends: an ICU
// formatter keeps its working state in itself, so two threads may not use
// one at once. A thread that finds every formatter of its settings lent out
// gets a new one, which then stays in the cache too.
class FormatterLease {
public:
    FormatterLease(CacheEntry& entry, std::unique_ptr<icu::SimpleDateFormat> formatter);
    FormatterLease(FormatterLease&&) = default;
    FormatterLease& operator=(FormatterLease&&) = delete;
    ~FormatterLease();

    icu::SimpleDateFormat& operator*() const { return *formatter_; }

private:
    CacheEntry* entry_;
    std::unique_ptr<icu::SimpleDateFormat> formatter_;
};

// A formatter for these settings (see date_format.h for the meaning of empty
// locale and zone ids), built once per process and setting and then lent to
// one caller at a time, whatever its thread. Throws std::invalid_argument for
// a malformed pattern or an unknown zone id.
FormatterLease cachedFormatter(std::string_view pattern, std::string_view locale,
                               std::string_view zone, bool lenient);

// The one calendar of every date helper: Gregorian, reaching back before the
// reform of 1582 (ICU's default is Julian before it). Takes `zone`. Throws
// std::runtime_error when ICU cannot make it.
std::unique_ptr<icu::GregorianCalendar> prolepticGregorian(icu::TimeZone* zone,
                                                           const icu::Locale& locale);

// Parses the whole of `text`; std::nullopt when the formatter fails or stops
// short of the end.
std::optional<Instant> parseWhole(const icu::SimpleDateFormat& formatter,
                                  const icu::UnicodeString& text);

icu::UnicodeString toIcu(std::string_view utf8);
std::string toUtf8(const icu::UnicodeString& text);

}  // namespace brisvane::dates::detail
