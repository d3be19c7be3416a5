/*
 * Implements the header's text helpers. Case mapping and case-insensitive comparison take a
 * byte-wise ASCII path when no byte has the high bit set, and go through ICU in the root locale
 * otherwise. The number, boolean and blank checks read the bytes directly. The private helpers
 * convert between UTF-8 and ICU strings, and no state is shared between calls.
 */
#include "platform/text/objc.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <limits>

namespace brisvane::text {
namespace {

// The six C-locale space bytes only; Unicode spaces such as no-break space are not skipped by the
// parsers.
bool isWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

size_t skipWhiteSpace(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && isWhiteSpace(s[i])) ++i;
    return i;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return (c & 0x80) == 0; });
}

// Only A to Z move, by 32; every other byte, including each byte of a UTF-8 sequence, passes
// unchanged.
char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}
char asciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

icu::UnicodeString toIcu(std::string_view s) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

std::string toUtf8(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

}  // namespace

// Traces: " -0007" skips to '7' and gives true; "00" runs to the end and gives false; "0x" stops
// at 'x' and gives false.
bool boolValue(std::string_view s) {
    size_t i = skipWhiteSpace(s);
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    while (i < s.size() && s[i] == '0') ++i;
    if (i == s.size()) return false;
    const char c = s[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

int64_t integerValue(std::string_view s) {
    size_t i = skipWhiteSpace(s);
    // The sign is noted before it is skipped, so that the loop below knows which side to
    // accumulate on.
    const bool negative = i < s.size() && s[i] == '-';
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    // Accumulated on the sign's side so that the 64-bit minimum is reachable.
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    int64_t value = 0;
    for (; i < s.size() && isDigit(s[i]); ++i) {
        const int digit = s[i] - '0';
        if (negative) {
            // C++ division truncates toward zero, so the bound is exact. With value
            // -922337203685477580, digit 8 passes and lands on the minimum exactly, while digit 9
            // gives a bound of -922337203685477579 and saturates.
            if (value < (kMin + digit) / 10) return kMin;
            value = value * 10 - digit;
        } else {
            if (value > (kMax - digit) / 10) return kMax;
            value = value * 10 + digit;
        }
    }
    return value;
}

std::vector<std::string> split(std::string_view text, std::string_view separator) {
    // Without this guard, find() of an empty separator returns `start` each time, and `start`
    // never advances.
    if (separator.empty()) return {std::string(text)};
    std::vector<std::string> pieces;
    size_t start = 0;
    // For "a,,b" split on ",", the loop yields "a" and "", and the tail step adds "b".
    for (size_t found; (found = text.find(separator, start)) != std::string_view::npos;
         start = found + separator.size()) {
        pieces.emplace_back(text.substr(start, found - start));
    }
    // The tail is always added, so "" gives [""] and "a," gives ["a", ""].
    pieces.emplace_back(text.substr(start));
    return pieces;
}

std::string lowercase(std::string_view s) {
    // For ASCII input the byte transform matches full case mapping. Only non-ASCII text can change
    // length, as "ß" does when it uppers to "SS".
    if (isAscii(s)) {
        std::string out(s);
        std::transform(out.begin(), out.end(), out.begin(), asciiLower);
        return out;
    }
    return toUtf8(toIcu(s).toLower(icu::Locale::getRoot()));
}

std::string uppercase(std::string_view s) {
    if (isAscii(s)) {
        std::string out(s);
        std::transform(out.begin(), out.end(), out.begin(), asciiUpper);
        return out;
    }
    return toUtf8(toIcu(s).toUpper(icu::Locale::getRoot()));
}

bool caseInsensitiveEquals(std::string_view a, std::string_view b) {
    if (isAscii(a) && isAscii(b)) {
        return a.size() == b.size() &&
               std::equal(a.begin(), a.end(), b.begin(),
                          [](char x, char y) { return asciiLower(x) == asciiLower(y); });
    }
    // Folding can give the two sides different lengths, so unlike the ASCII path there is no size
    // check first.
    return toIcu(a).caseCompare(toIcu(b), U_FOLD_CASE_DEFAULT) == 0;
}

std::string blankingControlCharacters(std::string_view text) {
    std::string blanked(text);
    for (char& c : blanked) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up are left alone, so UTF-8 sequences survive; C1 controls such as
        // U+0085 are therefore not blanked.
        if (byte < 0x20 || byte == 0x7F) c = ' ';
    }
    return blanked;
}

bool isBlank(std::string_view text) {
    // Unlike isWhiteSpace(), form feed and vertical tab count as content here.
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

bool isWhiteSpaceOnly(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());  // a message, never 2 GB
    for (int32_t at = 0; at < length;) {
        UChar32 c;
        // U8_NEXT advances `at` past one sequence and sets c negative when that sequence is
        // ill-formed.
        U8_NEXT(bytes, at, length, c);
        if (c < 0 || !u_isUWhiteSpace(c)) return false;
    }
    return true;
}

}  // namespace brisvane::text
