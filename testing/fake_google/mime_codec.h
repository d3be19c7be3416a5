// The encodings mail and Google's JSON use: Base64 in both alphabets, quoted-
// printable, RFC 2047 encoded words, charsets, percent-encoding and case rules.
// The emulator has its own codecs on purpose: it must not share the plug-in's.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brisvane::fake {

std::string base64Encode(std::string_view bytes);
// Google's "web-safe" form: "-" and "_" for "+" and "/", "=" padding kept.
std::string webSafeBase64Encode(std::string_view bytes);
// Either alphabet, padding optional; any other character (a line break too) fails.
std::optional<std::string> base64Decode(std::string_view text);
// A MIME body: characters outside the alphabet, such as line breaks, are skipped.
std::string mimeBase64Decode(std::string_view text);
std::string quotedPrintableDecode(std::string_view text);

// RFC 2047 encoded words ("=?charset?B|Q?...?=") decoded to UTF-8; whitespace
// between two adjacent encoded words is dropped.
std::string decodeEncodedWords(std::string_view value);
// Bytes in a named charset as UTF-8; unknown charsets and invalid UTF-8 are read
// as Latin-1 so that no byte is lost.
std::string charsetToUtf8(std::string_view bytes, std::string_view charset);
bool isValidUtf8(std::string_view text);

std::string percentDecode(std::string_view text, bool plusIsSpace);
std::string percentEncode(std::string_view text);

std::string asciiLower(std::string_view text);
bool equalsIgnoreCase(std::string_view a, std::string_view b);
std::string_view trimWhitespace(std::string_view text);
// Unicode case folding, for case-blind search.
std::string foldCase(std::string_view utf8);

}  // namespace brisvane::fake
