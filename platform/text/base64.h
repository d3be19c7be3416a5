// Base64 (RFC 4648) in the three forms the plug-in exchanges: standard text
// for session strings, web-safe text for Gmail's raw messages, bodies and
// attachment data, and 64-character lines joined by CRLF for attachments
// written into a MIME message. Bytes travel in std::string.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brisvane::text {

// Standard alphabet ("+" and "/"), "=" padding, no line breaks.
std::string base64Encode(std::string_view bytes);

// Strict reading of standard Base64: the length is a multiple of four, "="
// appears only as the last one or two characters, and every other character
// is in the alphabet. Anything else (a blank, a line break, a web-safe "-" or
// "_", a missing or misplaced "=") gives std::nullopt.
std::optional<std::string> base64Decode(std::string_view text);

// Web-safe alphabet ("-" and "_" in place of "+" and "/"), "=" padding kept,
// no line breaks.
std::string webSafeBase64Encode(std::string_view bytes);

// Reads web-safe Base64. Gmail pads what it sends, but some bodies arrive
// without their closing "=" characters, so the padding may be missing
// entirely; when present it must be complete. The standard "+" and "/" are
// read as well, because the text is read by mapping "-" and "_" onto the
// standard alphabet. Blanks, line breaks and any other character give
// std::nullopt.
std::optional<std::string> webSafeBase64Decode(std::string_view text);

// Reads web-safe Base64 as strictly as base64Decode() reads standard Base64
// (complete padding required), the standard "+" and "/" read as well. The
// bytes replace the text in its own buffer, so a large text needs no second
// one. False, with the text left unspecified, where base64Decode() would give
// std::nullopt for the text mapped onto the standard alphabet.
bool paddedWebSafeBase64DecodeInPlace(std::string& text);

// Standard Base64 in lines of 64 characters joined by CR LF, with no line end
// after the last line: the layout of an attachment's body in a MIME message.
std::string base64EncodeLines(std::string_view bytes);

// Reads standard Base64 broken into lines, as a MIME body carries it: CR and
// LF are skipped wherever they stand, and the rest is read as strictly as
// base64Decode() reads (a blank is still refused).
std::optional<std::string> base64DecodeLines(std::string_view text);

}  // namespace brisvane::text
