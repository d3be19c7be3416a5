/*
 * Percent-encodes through two 256-entry byte tables built at compile time, so each byte costs one
 * lookup. Decoding expands each escape, then checks the whole result with isValidUtf8().
 */
#include "platform/text/percent.h"

#include <array>
#include <cstdint>

#include "platform/text/utf.h"

namespace brisvane::text {
namespace {

using ByteSet = std::array<bool, 256>;

// Letters and digits are in every set. Each mark is cast to uint8_t so that it indexes the table
// without a negative value.
constexpr ByteSet makeSet(std::string_view marks) {
    ByteSet set{};
    for (int c = 0; c < 256; ++c) {
        set[c] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    }
    for (char c : marks) set[static_cast<uint8_t>(c)] = true;
    return set;
}

constexpr ByteSet kUnreserved = makeSet("-._~");
constexpr ByteSet kFragment = makeSet("-._~!$&'()*+,;=:@/?");

std::string encode(std::string_view text, const ByteSet& keep) {
    constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto byte = static_cast<uint8_t>(c);
        if (keep[byte]) {
            out += c;
        } else {
            out += '%';
            // The high nibble comes first: byte 0xC3 becomes "%C3", and a blank becomes "%20".
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        }
    }
    return out;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

std::string percentEncodeUnreserved(std::string_view text) {
    return encode(text, kUnreserved);
}

std::string percentEncodeFragment(std::string_view text) {
    return encode(text, kFragment);
}

std::optional<std::string> percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // The bounds checks make a "%" or "%4" at the very end read as -1, so it is refused rather
        // than read past the text.
        const int high = i + 1 < text.size() ? hexValue(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
        if (high < 0 || low < 0) return std::nullopt;
        // "%41" gives 0x41, "A". With i += 2 and the loop's ++i, all three characters are
        // consumed.
        out += static_cast<char>(high << 4 | low);
        i += 2;
    }
    // Validity is checked only after every escape is expanded, so "%C3%A9" passes as one character
    // while a lone "%FF" fails.
    if (!isValidUtf8(out)) return std::nullopt;
    return out;
}

}  // namespace brisvane::text
