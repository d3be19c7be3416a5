#include "platform/text/base64.h"

#include <array>
#include <cstdint>

namespace brisvane::text {
namespace {

constexpr char kStandardAlphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kWebSafeAlphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr size_t kLineLength = 64;
// Valid entries are 0 to 63; kInvalid has a bit no valid entry has, so one
// test of the OR of a group's entries finds any foreign character.
constexpr uint8_t kInvalid = 0x80;

using DecodeTable = std::array<uint8_t, 256>;

constexpr DecodeTable makeDecodeTable(bool webSafe) {
    DecodeTable table{};
    table.fill(kInvalid);
    for (uint8_t i = 0; i < 64; ++i) table[static_cast<uint8_t>(kStandardAlphabet[i])] = i;
    if (webSafe) {
        table['-'] = 62;
        table['_'] = 63;
    }
    return table;
}

constexpr DecodeTable kStandardTable = makeDecodeTable(false);
constexpr DecodeTable kWebSafeTable = makeDecodeTable(true);

size_t encodedLength(size_t byteCount) {
    return (byteCount + 2) / 3 * 4;
}

// Appends the encoding of `bytes` (padded) at `out`, which has room for it.
char* encodeInto(std::string_view bytes, const char* alphabet, char* out) {
    const auto* in = reinterpret_cast<const uint8_t*>(bytes.data());
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const uint32_t group = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
        *out++ = alphabet[group >> 18];
        *out++ = alphabet[(group >> 12) & 0x3F];
        *out++ = alphabet[(group >> 6) & 0x3F];
        *out++ = alphabet[group & 0x3F];
    }
    const size_t rest = bytes.size() - i;
    if (rest > 0) {
        const uint32_t group = (in[i] << 16) | (rest == 2 ? in[i + 1] << 8 : 0);
        *out++ = alphabet[group >> 18];
        *out++ = alphabet[(group >> 12) & 0x3F];
        *out++ = rest == 2 ? alphabet[(group >> 6) & 0x3F] : '=';
        *out++ = '=';
    }
    return out;
}

std::string encode(std::string_view bytes, const char* alphabet) {
    std::string out(encodedLength(bytes.size()), '\0');
    encodeInto(bytes, alphabet, out.data());
    return out;
}

// The number of bytes unpadded Base64 of that length holds (the length
// modulo 4 is not 1).
size_t decodedLength(size_t textLength) {
    return textLength / 4 * 3 + (textLength % 4 == 0 ? 0 : textLength % 4 - 1);
}

// Decodes unpadded Base64 whose length modulo 4 is not 1 into `dst`, which
// has room for it; false on a character outside the table. `dst` may be the
// text's own first byte: each group is read before its bytes are written, and
// they never reach past it.
bool decodeUnpadded(std::string_view text, const DecodeTable& table, char* dst) {
    const auto* in = reinterpret_cast<const uint8_t*>(text.data());
    size_t i = 0;
    for (; i + 4 <= text.size(); i += 4) {
        const uint32_t a = table[in[i]], b = table[in[i + 1]], c = table[in[i + 2]],
                       d = table[in[i + 3]];
        if ((a | b | c | d) & kInvalid) return false;
        const uint32_t group = (a << 18) | (b << 12) | (c << 6) | d;
        *dst++ = static_cast<char>(group >> 16);
        *dst++ = static_cast<char>(group >> 8);
        *dst++ = static_cast<char>(group);
    }
    const size_t rest = text.size() - i;
    if (rest == 0) return true;
    const uint32_t a = table[in[i]], b = table[in[i + 1]], c = rest == 3 ? table[in[i + 2]] : 0;
    if ((a | b | c) & kInvalid) return false;
    const uint32_t group = (a << 18) | (b << 12) | (c << 6);
    *dst++ = static_cast<char>(group >> 16);
    if (rest == 3) *dst++ = static_cast<char>(group >> 8);
    return true;
}

// Strips complete padding: none, or "=" / "==" making the length a multiple
// of four. Answers false for padding that is short, long or misplaced.
bool stripPadding(std::string_view& text, bool paddingRequired) {
    size_t padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') {
        ++padding;
    }
    if (padding == 0) return !paddingRequired || text.size() % 4 == 0;
    if (text.size() % 4 != 0) return false;
    text.remove_suffix(padding);
    return true;
}

std::optional<std::string> decode(std::string_view text, const DecodeTable& table,
                                  bool paddingRequired) {
    if (!stripPadding(text, paddingRequired) || text.size() % 4 == 1) return std::nullopt;
    std::string out(decodedLength(text.size()), '\0');
    if (!decodeUnpadded(text, table, out.data())) return std::nullopt;
    return out;
}

}  // namespace

std::string base64Encode(std::string_view bytes) {
    return encode(bytes, kStandardAlphabet);
}

std::optional<std::string> base64Decode(std::string_view text) {
    return decode(text, kStandardTable, true);
}

std::string webSafeBase64Encode(std::string_view bytes) {
    return encode(bytes, kWebSafeAlphabet);
}

std::optional<std::string> webSafeBase64Decode(std::string_view text) {
    return decode(text, kWebSafeTable, false);
}

bool paddedWebSafeBase64DecodeInPlace(std::string& text) {
    std::string_view unpadded = text;
    if (!stripPadding(unpadded, true) || unpadded.size() % 4 == 1) return false;
    if (!decodeUnpadded(unpadded, kWebSafeTable, text.data())) return false;
    text.resize(decodedLength(unpadded.size()));
    return true;
}

std::string base64EncodeLines(std::string_view bytes) {
    constexpr size_t kBytesPerLine = kLineLength / 4 * 3;
    const size_t chars = encodedLength(bytes.size());
    const size_t lines = (chars + kLineLength - 1) / kLineLength;
    std::string out(chars + (lines > 1 ? (lines - 1) * 2 : 0), '\0');
    char* dst = out.data();
    for (size_t offset = 0; offset < bytes.size(); offset += kBytesPerLine) {
        if (offset > 0) {
            *dst++ = '\r';
            *dst++ = '\n';
        }
        dst = encodeInto(bytes.substr(offset, kBytesPerLine), kStandardAlphabet, dst);
    }
    return out;
}

std::optional<std::string> base64DecodeLines(std::string_view text) {
    // One pass without a joined copy: a 25 MB attachment would need a 34 MB one.
    std::string out(text.size() / 4 * 3, '\0');
    char* dst = out.data();
    uint32_t group = 0;
    int count = 0;
    int padding = 0;
    for (char c : text) {
        if (c == '\r' || c == '\n') continue;
        if (c == '=') {
            if (count < 2) return std::nullopt;  // only the last one or two of a group
            ++padding;
            group <<= 6;
        } else {
            const uint8_t value = kStandardTable[static_cast<uint8_t>(c)];
            if ((value & kInvalid) || padding > 0) return std::nullopt;
            group = group << 6 | value;
        }
        if (++count < 4) continue;
        *dst++ = static_cast<char>(group >> 16);
        if (padding < 2) *dst++ = static_cast<char>(group >> 8);
        if (padding < 1) *dst++ = static_cast<char>(group);
        group = 0;
        count = 0;
    }
    if (count != 0) return std::nullopt;
    out.resize(static_cast<size_t>(dst - out.data()));
    return out;
}

}  // namespace brisvane::text
