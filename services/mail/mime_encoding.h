// The encodings an outgoing mail's text needs beyond Base64: header values
// with characters beyond ASCII as RFC 2047 encoded words (Gmail garbles raw
// UTF-8 in subjects and display names), and quoted-printable for the HTML
// part.
#pragma once

#include <string>
#include <string_view>

namespace brisvane::mail {

// Header lines that hold encoded words are folded so that no line passes
// this many characters.
inline constexpr size_t kMaxHeaderLine = 78;
// A quoted-printable line, soft line break included.
inline constexpr size_t kMaxQuotedPrintableLine = 76;

bool isAscii(std::string_view text);

// The value of an unstructured header ("Subject", "X-Priority") as written
// after "<name>: ". An ASCII value comes back unchanged; any other value
// becomes UTF-8 encoded words in the Base64 form, each holding whole
// characters, folded with "\n " so that every line, the header name on the
// first included, stays within kMaxHeaderLine.
std::string encodeUnstructuredValue(std::string_view headerName, std::string_view value);

// The same for an address list ("To", "Cc", ...): only display names are
// encoded (a quoted one is unquoted first), addresses and ASCII names stay as
// written, and the list is folded after its commas where a line would grow
// too long. An ASCII value comes back unchanged.
std::string encodeAddressListValue(std::string_view headerName, std::string_view value);

// Quoted-printable text of `bytes`, whose line feeds are the line breaks.
// Besides the characters quoted-printable must escape ("=", bytes above 0x7E,
// control characters, a blank that ends a line), CR, "!", '"' and "_" are
// written =0D, =21, =22 and =5F, and "%" is written =25. Lines longer than
// kMaxQuotedPrintableLine are broken by soft line breaks ("=\n"), never inside
// an escape.
std::string quotedPrintable(std::string_view bytes);

}  // namespace brisvane::mail
