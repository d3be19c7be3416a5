// The date texts of a mail message: its "Date" header and the time Gmail
// received it, both written in the date output form of the current locale and
// the local zone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brisvane::mail {

// A "Date" header value ("Mon, 6 Jan 2025 09:00:00 +0000") in the date output
// form. It is read in the current locale first and, when that fails, in the
// POSIX locale, so the English names RFC 5322 prescribes read in any locale.
// None for a value that reads in neither.
std::optional<std::string> mailDateText(std::string_view headerValue);

// Gmail's internalDate (milliseconds since 1970) in the date output form, cut
// to whole seconds.
std::string internalDateText(int64_t millis);

}  // namespace brisvane::mail
