// Percent-encoding (RFC 3986) over the UTF-8 bytes of a text. Every byte
// outside the kept set is written as "%" and two upper-case hex digits.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brisvane::text {

// Keeps only the unreserved characters (ASCII letters, digits, "-", ".", "_",
// "~"): the form for one URL path segment or one query value, where "/", "?",
// "&", "=" and "+" must not keep a meaning of their own.
std::string percentEncodeUnreserved(std::string_view text);

// Keeps what a URL fragment may hold: the unreserved characters, the
// sub-delimiters "!$&'()*+,;=", and ":", "@", "/", "?". A blank becomes "%20"
// while "&" and "=" stay as they are.
std::string percentEncodeFragment(std::string_view text);

// Replaces every "%" and two hex digits (either case) by that byte; "+" stays
// "+". A "%" not followed by two hex digits, or a result that is not UTF-8,
// gives std::nullopt.
std::optional<std::string> percentDecode(std::string_view text);

}  // namespace brisvane::text
