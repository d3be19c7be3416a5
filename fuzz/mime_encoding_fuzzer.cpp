// The encoders of an outgoing mail's text. Input: a header name on the first
// line, the value or body after it. Encoded words and quoted-printable text
// must read back as what went in, and their lines keep their limits.
#include <algorithm>
#include <optional>
#include <string>

#include "fuzz/fuzz_input.h"
#include "platform/text/base64.h"
#include "services/mail/mime_encoding.h"

using namespace brisvane;

namespace {

std::vector<std::string_view> lines(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> found;
    for (size_t start = 0;;) {
        const size_t end = text.find(separator, start);
        found.push_back(text.substr(start, end - start));
        if (end == std::string_view::npos) return found;
        start = end + separator.size();
    }
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Quoted-printable as a reader takes it: "=" and a line feed join lines,
// "=" and two upper-case hex digits are a byte.
std::optional<std::string> unquoted(std::string_view text) {
    std::string bytes;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '=') {
            bytes += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
        } else if (i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
                   hexValue(text[i + 2]) >= 0) {
            bytes += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            return std::nullopt;
        }
    }
    return bytes;
}

bool isEncodedWord(std::string_view word) {
    return word.size() <= 75 && word.starts_with("=?UTF-8?B?") && word.ends_with("?=") &&
           word.size() >= 12;
}

// A header value as a reader takes it: folds removed, encoded words decoded,
// and the blanks between two encoded words dropped.
std::optional<std::string> readBack(std::string_view value) {
    std::string unfolded;
    for (std::string_view line : lines(value, "\n")) unfolded += line;
    std::string text;
    bool afterEncoded = false;
    for (size_t at = 0; at < unfolded.size();) {
        const size_t wordStart = std::min(unfolded.find_first_not_of(" \t", at), unfolded.size());
        const size_t wordEnd = std::min(unfolded.find_first_of(" \t", wordStart), unfolded.size());
        const std::string_view blanks = std::string_view(unfolded).substr(at, wordStart - at);
        const std::string_view word =
            std::string_view(unfolded).substr(wordStart, wordEnd - wordStart);
        at = wordEnd;
        if (!isEncodedWord(word)) {
            if (word.find("=?") != std::string_view::npos) return std::nullopt;
            text += blanks;
            text += word;
            afterEncoded = false;
            continue;
        }
        const auto bytes = text::base64Decode(word.substr(10, word.size() - 12));
        if (!bytes) return std::nullopt;
        if (!afterEncoded) text += blanks;
        text += *bytes;
        afterEncoded = true;
    }
    return text;
}

// The mail writer turns CR, LF and NUL into blanks before a value is
// encoded, so a value never holds a line break of its own.
std::string headerSafe(std::string_view value) {
    std::string safe(value);
    std::ranges::replace_if(
        safe, [](char c) { return c == '\r' || c == '\n' || c == '\0'; }, ' ');
    return safe;
}

void checkUnstructured(std::string_view name, std::string_view rawValue) {
    const std::string value = headerSafe(rawValue);
    const std::string encoded = mail::encodeUnstructuredValue(name, value);
    // Readers drop the blanks that open a value, a fold there included.
    const auto withoutOpeningBlanks = [](std::string_view text) {
        return text.substr(std::min(text.find_first_not_of(" \t"), text.size()));
    };
    const auto read = readBack(encoded);
    fuzz::require(read && withoutOpeningBlanks(*read) == withoutOpeningBlanks(value),
                  "the value reads back as written");
    if (mail::isAscii(value) && value.find("=?") == std::string::npos &&
        encoded.find("=?") == std::string::npos) {
        std::string unfolded = encoded;
        std::erase(unfolded, '\n');
        fuzz::require(unfolded == value, "an ASCII value unfolds to itself");
    }
    const auto folded = lines(encoded, "\n");
    fuzz::require(
        folded[0].size() + name.size() + 2 <= std::max(mail::kMaxHeaderLine, name.size() + 2),
        "the first header line keeps its limit");
    for (size_t i = 1; i < folded.size(); ++i) {
        fuzz::require(folded[i].size() <= mail::kMaxHeaderLine, "a folded line keeps its limit");
        fuzz::require(!folded[i].empty() && (folded[i][0] == ' ' || folded[i][0] == '\t'),
                      "a folded line opens with a blank");
    }
}

void checkQuotedPrintable(std::string_view bytes) {
    const std::string encoded = mail::quotedPrintable(bytes);
    fuzz::require(unquoted(encoded) == bytes, "quoted-printable reads back as the bytes");
    for (std::string_view line : lines(encoded, "\n")) {
        fuzz::require(line.size() <= mail::kMaxQuotedPrintableLine, "a line keeps its limit");
        for (const char c : line)
            fuzz::require((c >= ' ' && c < 0x7F) || c == '\t',
                          "a line is printable ASCII or a tab");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto input = fuzz::fields(fuzz::asText(data, size), 2);
    checkUnstructured(input[0], input[1]);
    mail::encodeAddressListValue(input[0], input[1]);
    checkQuotedPrintable(input[1]);
    return 0;
}
