// The encodings an outgoing mail's text needs beyond Base64: header values
// folded within RFC 5322's line lengths, characters beyond ASCII as RFC 2047
// encoded words (Gmail garbles raw UTF-8 in subjects and display names) or,
// in attachment file names, as RFC 2231 parameters, and quoted-printable for
// the body parts.
#pragma once

#include <string>
#include <string_view>

namespace brisvane::mail {

// Header lines are folded so that no line passes this many characters
// (RFC 5322's recommended length, well within its 998).
inline constexpr size_t kMaxHeaderLine = 78;
// A quoted-printable line, soft line break included.
inline constexpr size_t kMaxQuotedPrintableLine = 76;

bool isAscii(std::string_view text);

// The value of an unstructured header ("Subject", "X-Priority") as written
// after "<name>: ", folded with "\n" so that every line, the header name on
// the first included, stays within kMaxHeaderLine. An ASCII value is folded
// by a line break put before one of its own blanks, so unfolding gives it
// back as it was; a word too long for a line, or one a reader would take for
// an encoded word, is written as encoded words. Any other value becomes
// UTF-8 encoded words in the Base64 form, each holding whole characters,
// folded with "\n ".
std::string encodeUnstructuredValue(std::string_view headerName, std::string_view value);

// The same for an address list ("To", "Cc", ...), folded after its commas
// where a line would grow too long, and inside a member at its blanks only
// when the member alone passes a line. Only display names are encoded: one
// beyond ASCII or with a word too long for a line (a quoted one unquoted
// first); addresses stay as written. An ASCII list keeps its blanks (but those of an empty member);
// in any other the members are trimmed and joined by ", ".
std::string encodeAddressListValue(std::string_view headerName, std::string_view value);

// Whether an attachment's file name needs the RFC 2231 form: it is beyond
// ASCII, looks like an encoded word, or is too long to stand quoted on a
// line of its own.
bool needsExtendedFileName(std::string_view fileName);

// `value` with the file-name parameter `parameter` ("filename", "name") as
// written after "<headerName>: ", folded as above. A plain name:
// `value; parameter="name"` with " and \ escaped. A name that needs the
// RFC 2231 form: the quoted parameter holding the name as encoded words, for
// readers that know no better, then `parameter*=UTF-8''...` (percent-encoded
// UTF-8), in numbered sections `parameter*0*=`, `parameter*1*=`, ... when it
// passes a line.
std::string valueWithFileName(std::string_view headerName, std::string_view value,
                              std::string_view parameter, std::string_view fileName);

// Quoted-printable text of `bytes`, whose line feeds are the line breaks.
// Besides the characters quoted-printable must escape ("=", bytes above 0x7E,
// control characters, a blank that ends a line), CR, "!", '"' and "_" are
// written =0D, =21, =22 and =5F, and "%" is written =25. Lines longer than
// kMaxQuotedPrintableLine are broken by soft line breaks ("=\n"), never inside
// an escape.
std::string quotedPrintable(std::string_view bytes);

}  // namespace brisvane::mail
