/*
 * Parses the LF-only text of a built mail back into pieces. readEntity splits the header lines
 * from the body. boundaryParameter takes the boundary from a Content-Type value, and
 * splitMultipart cuts a body at that boundary's delimiters; running readEntity again on each part
 * walks a nested message. decodeEncodedWords and decodeQuotedPrintable undo the two encodings the
 * builder writes. Every function throws std::runtime_error on a layout it does not expect, so a
 * stray line, a wrong delimiter or a bad escape fails the test instead of being read loosely.
 */
#include "mime_reader.h"

#include <stdexcept>

#include "platform/text/base64.h"

namespace mime_reader {

std::vector<std::string> Entity::headerNames() const {
    std::vector<std::string> names;
    for (const Header& h : headers) names.push_back(h.name);
    return names;
}

// Scans every header, so a test reading one value also checks that its name is unique; names
// compare case-sensitively.
std::optional<std::string> Entity::header(std::string_view name) const {
    std::optional<std::string> found;
    for (const Header& h : headers) {
        if (h.name != name) continue;
        if (found) throw std::runtime_error("header " + std::string(name) + " occurs twice");
        found = h.value;
    }
    return found;
}

Entity readEntity(std::string_view text) {
    Entity entity;
    size_t at = 0;
    while (true) {
        const size_t end = text.find('\n', at);
        // Every line, the empty one included, must end with "\n"; a text that ends before its
        // empty line throws.
        if (end == text.npos) throw std::runtime_error("no empty line after the headers");
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (line.empty()) break;
        // A folded header goes on in a line that starts with a blank; the
        // fold is kept so a test can see where the line was broken.
        if ((line.front() == ' ' || line.front() == '\t') && !entity.headers.empty()) {
            entity.headers.back().value += "\n" + std::string(line);
            continue;
        }
        // A blank line start before any header falls through to here and throws. The name ends at
        // the first ": ": "Subject: a: b" gives name "Subject" and value "a: b", "To: " gives an
        // empty value, and "Name:value" throws.
        const size_t colon = line.find(": ");
        if (colon == line.npos) {
            throw std::runtime_error("not a header line: \"" + std::string(line) + "\"");
        }
        entity.headers.push_back(
            {std::string(line.substr(0, colon)), std::string(line.substr(colon + 2))});
    }
    entity.body = text.substr(at);
    return entity;
}

Multipart splitMultipart(std::string_view body, std::string_view boundary) {
    const std::string open = "--" + std::string(boundary) + "\n";
    const std::string separator = "\n" + open;
    const std::string close = "\n--" + std::string(boundary) + "--";
    if (!body.starts_with(open)) throw std::runtime_error("body does not open with --boundary");
    // The first close delimiter ends the parts.
    const size_t closeAt = body.find(close);
    if (closeAt == body.npos) throw std::runtime_error("no close delimiter");

    Multipart multipart;
    // Whatever follows the "--" after the boundary, such as a trailing "\n", is the epilogue.
    multipart.epilogue = body.substr(closeAt + close.size());
    const std::string_view inside = body.substr(open.size(), closeAt - open.size());
    size_t at = 0;
    while (true) {
        const size_t next = inside.find(separator, at);
        // With boundary B, "--B\nP1\n--B\nP2\n--B--\n" leaves inside as "P1\n--B\nP2", giving
        // parts "P1" and "P2" and epilogue "\n"; when next is npos the substring runs to the end.
        multipart.parts.emplace_back(inside.substr(at, next - at));
        if (next == inside.npos) break;
        at = next + separator.size();
    }
    return multipart;
}

std::string boundaryParameter(std::string_view contentType) {
    const std::string_view key = "; boundary=\"";
    const size_t start = contentType.find(key);
    const size_t from = start + key.size();
    // The value must end in the closing quote and hold something after the key; the boundary is
    // everything in between.
    if (start == contentType.npos || from >= contentType.size() || !contentType.ends_with('"')) {
        throw std::runtime_error("no quoted boundary in \"" + std::string(contentType) + "\"");
    }
    return std::string(contentType.substr(from, contentType.size() - 1 - from));
}

std::string decodeEncodedWords(std::string_view value) {
    const std::string_view start = "=?UTF-8?B?";
    std::string decoded;
    std::string pendingBlanks;  // dropped when an encoded word follows
    bool afterWord = false;
    size_t at = 0;
    while (at < value.size()) {
        // Only the upper-case UTF-8 Base64 prefix is recognised; any other form stays as literal
        // text.
        if (value.substr(at).starts_with(start)) {
            const size_t end = value.find("?=", at + start.size());
            if (end == value.npos) throw std::runtime_error("an encoded word without its end");
            const auto bytes = brisvane::text::base64Decode(
                value.substr(at + start.size(), end - at - start.size()));
            if (!bytes) throw std::runtime_error("an encoded word that is not Base64");
            // Blanks before a word are kept only when text, not another word, came before them, so
            // "a W1 W2 b" gives "a " + W1 + W2 + " b".
            if (!afterWord) decoded += pendingBlanks;
            pendingBlanks.clear();
            decoded += *bytes;
            afterWord = true;
            at = end + 2;
            continue;
        }
        const char c = value[at++];
        // Line feeds are dropped outright, which unfolds the value; blanks and tabs wait until the
        // next token decides whether they are kept.
        if (c == ' ' || c == '\t' || c == '\n') {
            if (c != '\n') pendingBlanks += c;
            continue;
        }
        decoded += pendingBlanks;
        pendingBlanks.clear();
        decoded += c;
        afterWord = false;
    }
    // Blanks at the end of the value are kept.
    return decoded + pendingBlanks;
}

std::string decodeQuotedPrintable(std::string_view text) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        throw std::runtime_error(std::string("not an upper-case hex digit: ") + c);
    };
    std::string decoded;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '=') {
            decoded += text[i];
            continue;
        }
        // An "=" followed by "\n" is a soft break, and both characters are dropped.
        if (i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;  // a soft line break
            continue;
        }
        if (i + 2 >= text.size()) throw std::runtime_error("a cut escape");
        // "=3D" gives 3 * 16 + 13 = 61, the code of "="; lower-case digits throw.
        decoded += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
        i += 2;
    }
    return decoded;
}

std::vector<std::string> lines(std::string_view text) {
    std::vector<std::string> found;
    size_t at = 0;
    // "a\nb\n" gives "a", "b" and ""; an empty text gives one empty line.
    while (at <= text.size()) {
        const size_t end = text.find('\n', at);
        if (end == text.npos) {
            found.emplace_back(text.substr(at));
            break;
        }
        found.emplace_back(text.substr(at, end - at));
        at = end + 1;
    }
    return found;
}

}  // namespace mime_reader
