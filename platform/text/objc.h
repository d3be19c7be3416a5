// The Objective-C style text helpers whose exact rules the plug-in relies on.
// Texts are UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brisvane::text {

// True when, after leading white space, an optional sign and leading zeros,
// the next character is Y, y, T, t or a digit 1 to 9.
bool boolValue(std::string_view s);

// The leading decimal integer: leading white space, an optional "+" or "-",
// then digits up to the first other character ("7b" is 7, "1e3" is 1). 0 when
// no digit follows; a value past the 64-bit range saturates at its limit.
int64_t integerValue(std::string_view s);

// The pieces between the occurrences of `separator`, found left to right
// without overlap. An empty text gives one empty piece, and a separator at
// either end or two in a row give empty pieces. An empty separator gives the
// whole text as the only piece.
std::vector<std::string> split(std::string_view text, std::string_view separator);

// Unicode full case mapping in the root locale (no Turkish or Lithuanian
// rules): "İ" lowers to "i" and a combining dot, "ß" uppers to "SS", a final
// sigma lowers to "ς". Malformed UTF-8 becomes U+FFFD.
std::string lowercase(std::string_view s);
std::string uppercase(std::string_view s);

// Equality under Unicode full case folding, so "Content-ID" equals
// "content-id" and "STRASSE" equals "Straße".
bool caseInsensitiveEquals(std::string_view a, std::string_view b);

// The text with every control character (below U+0020, and DEL) written as a
// blank, so text from outside cannot start a line of its own where it is shown.
std::string blankingControlCharacters(std::string_view text);

// True when the text holds nothing but blanks, tabs and line ends (or nothing).
bool isBlank(std::string_view text);

// True when the text holds nothing but Unicode white space (or nothing): a
// message of no-break or ideographic spaces shows as empty as one of blanks.
// Malformed UTF-8 is not white space.
bool isWhiteSpaceOnly(std::string_view text);

}  // namespace brisvane::text
