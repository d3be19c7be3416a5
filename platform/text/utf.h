// UTF-8 and UTF-16 both ways. Texts are UTF-8 inside the system and UTF-16
// only at the host boundary; malformed input becomes U+FFFD, never an error.
#pragma once

#include <string>
#include <string_view>

namespace brisvane::text {

std::u16string utf8ToUtf16(std::string_view utf8);
std::string utf16ToUtf8(std::u16string_view utf16);

// True when `bytes` is well-formed UTF-8 (no overlong forms, surrogates or
// code points past U+10FFFF).
bool isValidUtf8(std::string_view bytes);

// The longest beginning of `text` of at most `maxBytes` bytes that ends
// between two characters, never inside one.
std::string_view utf8Prefix(std::string_view text, size_t maxBytes);

// The most bytes of an answer, or of any text from outside, that an error
// quotes.
inline constexpr size_t kExcerptBytes = 1024;

// An error's quote of a text: the text whole when it is at most
// kExcerptBytes long, else its first kExcerptBytes at most (utf8Prefix)
// followed by "…", so an error never grows with an answer.
std::string excerpt(std::string_view text);

}  // namespace brisvane::text
