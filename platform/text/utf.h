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

}  // namespace brisvane::text
