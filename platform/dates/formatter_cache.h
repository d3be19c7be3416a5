// Internal: the per-thread cache of ICU date formatters behind the date
// helpers, and the conversions between Instant and ICU's types.
#pragma once

#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/dates/instant.h"

namespace brisvane::dates::detail {

// The formatter for these settings, made on first use in this thread (see
// date_format.h for the meaning of empty locale and zone ids). Throws
// std::invalid_argument for a malformed pattern or an unknown zone id.
icu::SimpleDateFormat& cachedFormatter(std::string_view pattern, std::string_view locale,
                                       std::string_view zone, bool lenient);

// Parses the whole of `text`; std::nullopt when the formatter fails or stops
// short of the end.
std::optional<Instant> parseWhole(const icu::SimpleDateFormat& formatter,
                                  const icu::UnicodeString& text);

icu::UnicodeString toIcu(std::string_view utf8);
std::string toUtf8(const icu::UnicodeString& text);

}  // namespace brisvane::dates::detail
