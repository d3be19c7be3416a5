// Turning the bytes of a body part into text: parts keep the charset their
// sender wrote them in, and Latin-1 or Windows-1252 mail is still common.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brisvane::mail {

// The charset parameter of a Content-Type value ("text/plain;
// charset="ISO-8859-1"" gives "ISO-8859-1"), quotes removed; none when the
// value names none.
std::optional<std::string> charsetParameter(std::string_view contentType);

// The bytes read in the charset, as UTF-8. No charset, or one that is not
// known, reads as UTF-8. Bytes that do not convert become U+FFFD: a part with
// a stray byte still reads.
std::string charsetToUtf8(std::string_view bytes, const std::optional<std::string>& charset);

}  // namespace brisvane::mail
