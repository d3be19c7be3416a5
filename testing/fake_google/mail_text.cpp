/*
 * Derives readable text from a parsed MIME tree: the body shown for a message, all text for
 * searching, search words and a short snippet. bodyText picks the first non-attachment text/plain
 * leaf in document order, or else the first text/html one, and partText converts its charset to
 * UTF-8 and strips HTML. allBodyText does the same for every text leaf. htmlToText scans tags and
 * character references in a single pass. searchWords and makeSnippet then turn text into a
 * space-separated word string and a 200-character HTML-escaped preview.
 */
#include "testing/fake_google/mail_text.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <array>
#include <cstdlib>

#include "testing/fake_google/mime_codec.h"

namespace brisvane::fake {
namespace {

// Counted in characters, by UTF-8 lead bytes, not in bytes.
constexpr size_t kSnippetCharacters = 200;

// Depth first in document order; only leaves are matched, and multiparts are only descended into.
const MimePart* firstBodyPart(const MimePart& part, std::string_view type) {
    if (part.isMultipart()) {
        for (const MimePart& child : part.parts) {
            if (const MimePart* found = firstBodyPart(child, type)) return found;
        }
        return nullptr;
    }
    return part.mimeType == type && !isAttachmentPart(part) ? &part : nullptr;
}

std::string partText(const MimePart& part) {
    const std::string text = charsetToUtf8(part.body, part.charset);
    return part.mimeType == "text/html" ? htmlToText(text) : text;
}

void collectBodyText(const MimePart& part, std::string& out) {
    for (const MimePart& child : part.parts) collectBodyText(child, out);
    // Every text leaf counts, so both alternatives of a multipart/alternative are collected; each
    // ends with a newline to keep them apart.
    if (part.isMultipart() || isAttachmentPart(part) || !part.mimeType.starts_with("text/")) return;
    out += partText(part);
    out += '\n';
}

// Skips the element's content up to its closing tag (script and style hold no text).
size_t skipElementContent(std::string_view html, size_t pos, std::string_view element) {
    // Returns the position of the closing tag itself, which the caller's '<' branch then consumes;
    // without a closing tag, the rest of the HTML is skipped.
    const std::string closing = "</" + std::string(element);
    const size_t end = asciiLower(html).find(closing, pos);
    return end == std::string_view::npos ? html.size() : end;
}

std::string decodeCharacterReference(std::string_view html, size_t& pos) {
    struct Named {
        std::string_view name;
        std::string_view text;
    };
    static constexpr std::array<Named, 5> kNamed = {
        {{"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&nbsp;", " "}}};
    for (const Named& named : kNamed) {
        if (html.substr(pos).starts_with(named.name)) {
            pos += named.name.size();
            return std::string(named.text);
        }
    }
    // Any other reference, such as "&copy;", yields just '&' and advances one byte, so the rest is
    // copied as text.
    ++pos;
    return "&";
}

void appendUtf8(char32_t code, std::string& out) {
    // Encodes by range into one to four bytes; for example, 233 is below 0x800 and gives 0xC3
    // 0xA9.
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

}  // namespace

bool isAttachmentPart(const MimePart& part) {
    if (part.isMultipart() || part.filename.empty()) return false;
    // A leaf with a filename is an attachment unless it is inline text: an inline text/plain
    // "notes.txt" counts as body text, while the same part with disposition attachment does not.
    return !(part.disposition == "inline" && part.mimeType.starts_with("text/"));
}

std::string bodyText(const MimePart& message) {
    if (const MimePart* plain = firstBodyPart(message, "text/plain")) return partText(*plain);
    if (const MimePart* html = firstBodyPart(message, "text/html")) return partText(*html);
    // Empty when the message has neither kind of body part.
    return "";
}

std::string allBodyText(const MimePart& message) {
    std::string out;
    collectBodyText(message, out);
    return out;
}

std::string htmlToText(std::string_view html) {
    std::string out;
    size_t pos = 0;
    while (pos < html.size()) {
        if (html[pos] == '<') {
            const size_t close = html.find('>', pos);
            const std::string tag = asciiLower(html.substr(pos + 1, 6));
            pos = close == std::string_view::npos ? html.size() : close + 1;
            if (tag.starts_with("style") || tag.starts_with("script")) {
                pos = skipElementContent(html, pos, tag.starts_with("style") ? "style" : "script");
            }
            // Each tag becomes one space so that the words on either side of "<br>" do not run
            // together.
            out.push_back(' ');
        } else if (html.substr(pos).starts_with("&#")) {
            const size_t semicolon = html.find(';', pos);
            // Decimal references only: "&#233;" becomes é. A "&#x" form parses to 0 and, like a
            // missing semicolon or a value above 0x10FFFF, leaves the '&' as text.
            const std::string digits(html.substr(pos + 2, semicolon - pos - 2));
            const long code =
                semicolon == std::string_view::npos ? 0 : std::strtol(digits.c_str(), nullptr, 10);
            if (code > 0 && code <= 0x10FFFF) {
                appendUtf8(static_cast<char32_t>(code), out);
                pos = semicolon + 1;
            } else {
                out.push_back(html[pos++]);
            }
        } else if (html[pos] == '&') {
            out += decodeCharacterReference(html, pos);
        } else {
            out.push_back(html[pos++]);
        }
    }
    return out;
}

std::string searchWords(std::string_view text) {
    const std::string folded = foldCase(text);
    std::string words;
    const auto length = static_cast<int32_t>(folded.size());
    // U8_NEXT advances i by one whole code point and sets c negative for a malformed sequence,
    // which then counts as a separator.
    for (int32_t i = 0; i < length;) {
        const int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(folded.data(), i, length, c);
        // Runs of letters and digits are kept, and each other code point adds at most one space,
        // so "re: q3-report" becomes "re q3 report".
        if (c >= 0 && u_isalnum(c)) {
            words.append(folded, static_cast<size_t>(start), static_cast<size_t>(i - start));
        } else if (!words.empty() && words.back() != ' ') {
            words.push_back(' ');
        }
    }
    if (!words.empty() && words.back() == ' ') words.pop_back();
    return words;
}

std::string makeSnippet(std::string_view text) {
    std::string collapsed;
    bool blank = false;
    size_t characters = 0;
    for (char c : text) {
        const bool continuation = (static_cast<unsigned char>(c) & 0xC0) == 0x80;
        // Whitespace is only remembered and is emitted as one space before the next character, so
        // runs collapse and leading and trailing whitespace vanish.
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            blank = !collapsed.empty();
            continue;
        }
        // Stops only at a lead byte, so a multi-byte character is never cut. A pending space
        // counts too, so at 199 characters a following word is dropped rather than leaving a
        // trailing space.
        if (!continuation && characters + (blank ? 1 : 0) >= kSnippetCharacters) break;
        if (blank) {
            collapsed.push_back(' ');
            ++characters;
            blank = false;
        }
        collapsed.push_back(c);
        if (!continuation) ++characters;
    }
    std::string snippet;
    // Escaping comes after the cut, so the returned snippet can exceed 200 bytes.
    for (char c : collapsed) {
        switch (c) {
            case '&':
                snippet += "&amp;";
                break;
            case '<':
                snippet += "&lt;";
                break;
            case '>':
                snippet += "&gt;";
                break;
            case '"':
                snippet += "&quot;";
                break;
            case '\'':
                snippet += "&#39;";
                break;
            default:
                snippet.push_back(c);
        }
    }
    return snippet;
}

}  // namespace brisvane::fake
