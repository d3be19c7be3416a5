/*
 * Encodes and decodes the text forms mail uses: Base64 in the standard and web-safe alphabets,
 * quoted-printable, RFC 2047 encoded words in headers, and URL percent coding. Bytes in a declared
 * charset become UTF-8 through a fixed path for UTF-8, US-ASCII and Latin-1, and through ICU for
 * any other charset. Bytes that fail UTF-8 validation or ICU conversion are read as Latin-1
 * instead, so the text decoders return text rather than an error. base64Decode is strict and
 * answers nothing for malformed input, while mimeBase64Decode skips anything that is not a digit.
 * Small ASCII and Unicode case and trimming helpers serve the mailbox's name comparisons.
 */
#include "testing/fake_google/mime_codec.h"

#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <cstdint>

namespace brisvane::fake {
namespace {

constexpr std::string_view kStandardAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Value of a Base64 digit in either alphabet, or -1.
int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+' || c == '-') return 62;
    if (c == '/' || c == '_') return 63;
    return -1;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Decodes a run of Base64 digits (no padding); false when a trailing group is a lone digit.
bool decodeDigits(std::string_view digits, std::string& out) {
    // A lone trailing digit leaves 6 bits, short of a byte; "QQ" gives 12 bits, so one byte 0x41,
    // and the 4 spare bits are dropped.
    if (digits.size() % 4 == 1) return false;
    uint32_t buffer = 0;
    int bits = 0;
    for (char c : digits) {
        // Callers must pass only valid digits, since -1 would flood the buffer with set bits; the
        // uint32 shift discards high bits that are no longer needed.
        buffer = (buffer << 6) | static_cast<uint32_t>(base64Value(c));
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((buffer >> bits) & 0xFF));
        }
    }
    return true;
}

// Each byte 0x80 to 0xFF becomes two bytes: 0xE9 gives 0xC0|3 = 0xC3 and 0x80|0x29 = 0xA9, the
// UTF-8 for U+00E9.
std::string latin1ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::optional<std::string> icuToUtf8(std::string_view bytes, const std::string& charset) {
    UErrorCode status = U_ZERO_ERROR;
    const auto length = static_cast<int32_t>(bytes.size());
    // A first call with no buffer only measures, and the buffer overflow status it reports is
    // expected; the second call gets one extra byte for ICU's terminating NUL. An unknown charset
    // fails here and gives nothing.
    int32_t needed =
        ucnv_convert("UTF-8", charset.c_str(), nullptr, 0, bytes.data(), length, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::nullopt;
    std::string out(static_cast<size_t>(needed) + 1, '\0');
    status = U_ZERO_ERROR;
    needed = ucnv_convert("UTF-8", charset.c_str(), out.data(), static_cast<int32_t>(out.size()),
                          bytes.data(), length, &status);
    if (U_FAILURE(status)) return std::nullopt;
    out.resize(static_cast<size_t>(needed));
    return out;
}

struct EncodedWord {
    size_t end = 0;  // one past the closing "?="
    std::string text;
};

// Reads one encoded word that starts at `start` ("=?"), or nothing.
std::optional<EncodedWord> readEncodedWord(std::string_view value, size_t start) {
    // Expects "=?charset?X?text?=". In "=?iso-8859-1?q?caf=E9?=", 'q' is the encoding, the text
    // "caf=E9" yields the bytes "caf" and 0xE9, and the result is "café".
    const size_t charsetEnd = value.find('?', start + 2);
    if (charsetEnd == std::string_view::npos || charsetEnd + 2 >= value.size()) return {};
    if (value[charsetEnd + 2] != '?') return {};
    // OR-ing 0x20 lowers the letter, so "B" and "Q" are accepted too.
    const char encoding = static_cast<char>(value[charsetEnd + 1] | 0x20);
    const size_t textStart = charsetEnd + 3;
    const size_t textEnd = value.find("?=", textStart);
    if (textEnd == std::string_view::npos || (encoding != 'b' && encoding != 'q')) return {};
    std::string charset(value.substr(start + 2, charsetEnd - start - 2));
    charset = charset.substr(0, charset.find('*'));  // RFC 2231 language suffix
    const std::string_view text = value.substr(textStart, textEnd - textStart);
    std::string bytes;
    if (encoding == 'b') {
        bytes = mimeBase64Decode(text);
    } else {
        // Underscores become blanks before quoted-printable decoding, so "=5F" still yields a
        // literal underscore.
        std::string underscoresAsBlanks(text);
        for (char& c : underscoresAsBlanks) {
            if (c == '_') c = ' ';
        }
        bytes = quotedPrintableDecode(underscoresAsBlanks);
    }
    return EncodedWord{textEnd + 2, charsetToUtf8(bytes, charset)};
}

}  // namespace

// Each 3 bytes become 4 digits; a 2-byte tail gives 3 digits and "=", a 1-byte tail 2 digits and
// "==". "Ma" is 0x4D6100, which splits into 19, 22 and 4, written "TWE=".
std::string base64Encode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    // Written as i + 2 < size so a size under 2 cannot wrap around.
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t group = (static_cast<uint8_t>(bytes[i]) << 16) |
                               (static_cast<uint8_t>(bytes[i + 1]) << 8) |
                               static_cast<uint8_t>(bytes[i + 2]);
        for (int shift = 18; shift >= 0; shift -= 6)
            out.push_back(kStandardAlphabet[(group >> shift) & 0x3F]);
    }
    const size_t rest = bytes.size() - i;
    if (rest > 0) {
        uint32_t group = static_cast<uint8_t>(bytes[i]) << 16;
        if (rest == 2) group |= static_cast<uint8_t>(bytes[i + 1]) << 8;
        out.push_back(kStandardAlphabet[(group >> 18) & 0x3F]);
        out.push_back(kStandardAlphabet[(group >> 12) & 0x3F]);
        out.push_back(rest == 2 ? kStandardAlphabet[(group >> 6) & 0x3F] : '=');
        out.push_back('=');
    }
    return out;
}

// Only the two alphabet letters change; '=' padding is kept.
std::string webSafeBase64Encode(std::string_view bytes) {
    std::string out = base64Encode(bytes);
    for (char& c : out) {
        if (c == '+') c = '-';
        if (c == '/') c = '_';
    }
    return out;
}

std::optional<std::string> base64Decode(std::string_view text) {
    size_t digits = text.size();
    while (digits > 0 && text[digits - 1] == '=') --digits;
    // At most two '=', and only at the end. Padded input must be a multiple of 4 long, unpadded
    // input any length but 4n+1, and any other non-digit, blanks and an inner '=' included,
    // refuses the whole text.
    if (text.size() - digits > 2) return std::nullopt;
    if (digits < text.size() && text.size() % 4 != 0) return std::nullopt;
    for (size_t i = 0; i < digits; ++i) {
        if (base64Value(text[i]) < 0) return std::nullopt;
    }
    std::string out;
    if (!decodeDigits(text.substr(0, digits), out)) return std::nullopt;
    return out;
}

std::string mimeBase64Decode(std::string_view text) {
    std::string digits;
    digits.reserve(text.size());
    for (char c : text) {
        // Decoding stops at the first '=' and skips line breaks and any other non-digit; a
        // dangling last digit is dropped, so decodeDigits cannot refuse.
        if (c == '=') break;
        if (base64Value(c) >= 0) digits.push_back(c);
    }
    std::string out;
    digits.resize(digits.size() - (digits.size() % 4 == 1 ? 1 : 0));
    decodeDigits(digits, out);
    return out;
}

std::string quotedPrintableDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '=') {
            out.push_back(text[i]);
            continue;
        }
        // "=XX" in either hex case is one byte, "=\n" and "=\r\n" vanish, and any other '=' stays,
        // so "a=3Db=\nc" gives "a=bc".
        if (i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
            i += 2;
        } else if (i + 1 < text.size() && text[i + 1] == '\n') {
            i += 1;  // soft line break
        } else if (i + 2 < text.size() && text[i + 1] == '\r' && text[i + 2] == '\n') {
            i += 2;
        } else if (i + 1 == text.size()) {
            // a soft break at the very end
        } else {
            out.push_back('=');
        }
    }
    return out;
}

std::string decodeEncodedWords(std::string_view value) {
    std::string out;
    size_t pos = 0;
    bool lastWasEncoded = false;
    while (pos < value.size()) {
        const size_t start = value.find("=?", pos);
        if (start == std::string_view::npos) {
            out.append(value.substr(pos));
            break;
        }
        std::optional<EncodedWord> word = readEncodedWord(value, start);
        if (!word) {
            // A "=?" that does not open a well-formed word is copied as is, and scanning goes on
            // right after it.
            out.append(value.substr(pos, start + 2 - pos));
            pos = start + 2;
            lastWasEncoded = false;
            continue;
        }
        const std::string_view between = value.substr(pos, start - pos);
        // Blanks between two encoded words are dropped, but kept before the first one:
        // "=?utf-8?q?a?= =?utf-8?q?b?=" gives "ab", while "x =?utf-8?q?a?=" gives "x a".
        if (!(lastWasEncoded && trimWhitespace(between).empty())) out.append(between);
        out.append(word->text);
        pos = word->end;
        lastWasEncoded = true;
    }
    // Unencoded 8-bit header text can leave the result invalid, so the whole string is then read
    // as Latin-1.
    return isValidUtf8(out) ? out : latin1ToUtf8(out);
}

std::string charsetToUtf8(std::string_view bytes, std::string_view charset) {
    // Names are trimmed and lowercased first; an empty name counts as UTF-8.
    const std::string name = asciiLower(trimWhitespace(charset));
    if (name.empty() || name == "utf-8" || name == "utf8" || name == "us-ascii") {
        return isValidUtf8(bytes) ? std::string(bytes) : latin1ToUtf8(bytes);
    }
    if (name == "iso-8859-1" || name == "latin1") return latin1ToUtf8(bytes);
    std::optional<std::string> converted = icuToUtf8(bytes, name);
    return converted ? *converted : latin1ToUtf8(bytes);
}

bool isValidUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t length = 1;
        uint32_t minimum = 0;
        // Also refused: stray continuation bytes, leads from 0xF8 up, and sequences cut off by the
        // end.
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, minimum = 0x10000;
        } else {
            return false;
        }
        if (i + length > text.size()) return false;
        // The mask keeps the lead byte's payload bits: 0x1F for 2 bytes, 0x0F for 3, 0x07 for 4.
        uint32_t code = lead & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Refuses overlong forms such as C0 80 (code 0, under 0x80), surrogates and anything past
        // U+10FFFF.
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

std::string percentDecode(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A '%' not followed by two hex digits is kept as it is; '+' becomes a blank only when
        // asked, as in form data.
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
            hexValue(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
            i += 2;
        } else if (plusIsSpace && text[i] == '+') {
            out.push_back(' ');
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

std::string percentEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        // Only the RFC 3986 unreserved characters pass; every other byte, each UTF-8 byte
        // included, becomes uppercase %XX, so a blank is "%20" and "é" is "%C3%A9".
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                                c == '~';
        if (unreserved) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0x0F]);
        }
    }
    return out;
}

std::string asciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // Only A to Z change, so UTF-8 bytes pass through untouched.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && asciiLower(a) == asciiLower(b);
}

std::string_view trimWhitespace(std::string_view text) {
    // Only space, tab, CR and LF count; the result views the caller's text, which must outlive it.
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

std::string foldCase(std::string_view utf8) {
    std::string out;
    // ICU full case folding, so "Straße" and "STRASSE" fold to the same text.
    icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())))
        .foldCase()
        .toUTF8String(out);
    return out;
}

}  // namespace brisvane::fake
