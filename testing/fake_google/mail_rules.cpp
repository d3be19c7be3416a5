/*
 * Checks a raw message's text against line, header and transfer-encoding rules before it is
 * stored, and returns the first problem as a sentence or nullopt. The text is first cut into lines
 * for the length check. splitPart then separates the top header block from the body, and
 * topHeaderProblem checks Message-ID, MIME-Version and Date. partProblem walks multipart bodies
 * recursively, splits each part the same way and checks leaf bodies for 8-bit bytes. Nothing is
 * decoded, and parts are string_views into the caller's raw text, which must outlive them.
 */
#include "testing/fake_google/mail_rules.h"

#include <algorithm>
#include <regex>
#include <vector>

#include "testing/fake_google/mail_date.h"
#include "testing/fake_google/mime_codec.h"
#include "testing/fake_google/mime_message.h"

namespace brisvane::fake {
namespace {

// Longest line allowed, counted without its CR LF.
constexpr size_t kMaxLine = 998;

// A header as one name and one value; folded continuation lines are appended to the value with
// their leading blank kept.
struct RawHeader {
    std::string name;
    std::string value;  // unfolded, as sent
};

struct RawPart {
    std::vector<RawHeader> headers;
    // A view into the text splitPart was given, not a copy.
    std::string_view body;

    // The first header of that name in any letter case; later duplicates are not seen.
    std::optional<std::string> header(std::string_view name) const {
        for (const RawHeader& h : headers) {
            if (equalsIgnoreCase(h.name, name)) return h.value;
        }
        return std::nullopt;
    }
};

std::string_view withoutCr(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// Each line of the text, its CR LF or LF taken off.
std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    // Uses <= so that text ending in a newline yields a final empty line, and empty text yields
    // one empty line.
    while (start <= text.size()) {
        const size_t lf = text.find('\n', start);
        lines.push_back(withoutCr(text.substr(start, lf - start)));
        if (lf == std::string_view::npos) break;
        start = lf + 1;
    }
    return lines;
}

// The header block up to the first empty line, and the body after it.
RawPart splitPart(std::string_view text) {
    RawPart part;
    size_t at = 0;
    while (at < text.size()) {
        const size_t lf = text.find('\n', at);
        const size_t next = lf == std::string_view::npos ? text.size() : lf + 1;
        const std::string_view line =
            withoutCr(text.substr(at, next - at - (lf == text.npos ? 0 : 1)));
        at = next;
        // The first empty line ends the headers; without one, every line is read as a header and
        // the body is empty.
        if (line.empty()) break;
        // A line starting with a blank continues the previous header; before any header it falls
        // through and is treated as an ordinary line.
        if ((line.front() == ' ' || line.front() == '\t') && !part.headers.empty()) {
            part.headers.back().value += std::string(line);
            continue;
        }
        const size_t colon = line.find(':');
        // Lines without a colon are dropped rather than refused.
        if (colon == std::string_view::npos) continue;
        part.headers.push_back({std::string(trimWhitespace(line.substr(0, colon))),
                                std::string(trimWhitespace(line.substr(colon + 1)))});
    }
    part.body = text.substr(std::min(at, text.size()));
    return part;
}

bool isMsgId(std::string_view value) {
    value = trimWhitespace(value);
    // The shortest accepted form is "<a@b>", five characters.
    if (value.size() < 5 || value.front() != '<' || value.back() != '>') return false;
    const std::string_view inside = value.substr(1, value.size() - 2);
    const size_t at = inside.find('@');
    // The '@' must have text on both sides and, by the check below, be the only one; every
    // character inside must be printable ASCII other than angle brackets.
    if (at == 0 || at == std::string_view::npos || at + 1 == inside.size()) return false;
    return std::none_of(inside.begin(), inside.end(),
                        [](char c) {
                            return c == '<' || c == '>' || c == ' ' || c == '\t' ||
                                   static_cast<unsigned char>(c) > 0x7E ||
                                   static_cast<unsigned char>(c) < 0x21;
                        }) &&
           inside.find('@', at + 1) == std::string_view::npos;
}

// The value without comments and blanks: "1.0 (produced by X)" is "1.0".
std::string withoutComments(std::string_view value) {
    std::string bare;
    int depth = 0;
    for (const char c : value) {
        if (c == '(') ++depth;
        // The '(' is counted before this test and the ')' after it, so both brackets are dropped
        // along with the comment, nested ones too.
        if (depth == 0 && c != ' ' && c != '\t') bare += c;
        if (c == ')' && depth > 0) --depth;
    }
    return bare;
}

// RFC 5322's date-time with English names (the obsolete zone names and
// two-digit years allowed), comments after it.
bool hasDateForm(const std::string& value) {
    // Matches the shape only; value ranges such as hour 24 are left to parseMailDateMillis, which
    // topHeaderProblem also requires.
    static const std::regex form(
        R"(\s*((Mon|Tue|Wed|Thu|Fri|Sat|Sun)\s*,\s*)?\d{1,2}\s+)"
        R"((Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)\s+(\d{4}|\d{2})\s+)"
        R"(\d{2}:\d{2}(:\d{2})?\s+([+-]\d{4}|UT|GMT|[ECMP][SD]T|[A-IK-Za-ik-z])\s*(\(.*\))?\s*)");
    return std::regex_match(value, form);
}

bool isAsciiText(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::optional<std::string> topHeaderProblem(const RawPart& message) {
    // Absent headers pass; the checks run in this order and the first failing one is reported.
    if (auto id = message.header("Message-ID"); id && !isMsgId(*id))
        return "Message-ID \"" + *id + "\" is not a msg-id";
    if (auto version = message.header("MIME-Version");
        version && withoutComments(*version) != "1.0")
        return "MIME-Version \"" + *version + "\" is not 1.0";
    if (auto date = message.header("Date");
        date && (!hasDateForm(*date) || !parseMailDateMillis(*date)))
        return "Date \"" + *date + "\" is not an RFC 5322 date";
    return std::nullopt;
}

// The bodies of a multipart's parts, between its delimiter lines.
std::vector<std::string_view> multipartBodies(std::string_view body, const std::string& boundary) {
    std::vector<std::string_view> parts;
    const std::string delimiter = "--" + boundary;
    std::optional<size_t> partStart;
    size_t at = 0;
    // Text before the first delimiter line is preamble and is skipped, since partStart is not set
    // yet.
    while (at < body.size()) {
        const size_t lf = body.find('\n', at);
        const size_t next = lf == std::string_view::npos ? body.size() : lf + 1;
        // Trailing blanks on a delimiter line are trimmed so that the line still matches.
        const std::string_view line = trimWhitespace(withoutCr(body.substr(at, next - at)));
        if (line.starts_with(delimiter)) {
            // A part runs from the line after one delimiter to the start of the next, so it keeps
            // the line break before that delimiter.
            if (partStart) parts.push_back(body.substr(*partStart, at - *partStart));
            // The closing delimiter "--boundary--" ends the scan; any epilogue after it is
            // ignored.
            if (line.substr(delimiter.size()).starts_with("--")) return parts;
            partStart = next;
        }
        at = next;
    }
    return parts;
}

std::optional<std::string> partProblem(const RawPart& part, int depth) {
    // A part without a Content-Type is text/plain, as in MIME's default.
    const HeaderValue type = parseHeaderValue(part.header("Content-Type").value_or("text/plain"));
    // Beyond 20 nested levels a multipart is checked as a leaf, which bounds the recursion on
    // deeply nested input.
    if (type.value.starts_with("multipart/") && depth < 20) {
        const auto boundary = type.params.find("boundary");
        if (boundary == type.params.end()) return "a multipart has no boundary";
        for (const std::string_view body : multipartBodies(part.body, boundary->second)) {
            if (auto problem = partProblem(splitPart(body), depth + 1)) return problem;
        }
        return std::nullopt;
    }
    const std::string encoding =
        asciiLower(trimWhitespace(part.header("Content-Transfer-Encoding").value_or("7bit")));
    // 8bit, binary or any other named encoding skips the byte check; only these three promise
    // 7-bit text.
    const bool sevenBit =
        encoding == "7bit" || encoding == "quoted-printable" || encoding == "base64";
    if (sevenBit && !isAsciiText(part.body))
        return "8-bit bytes in a " + encoding + " part of type " + type.value;
    return std::nullopt;
}

}  // namespace

std::optional<std::string> mailFormatProblem(std::string_view raw) {
    // Line length is checked over the whole text first, so an overlong line is reported before any
    // header problem.
    for (const std::string_view line : linesOf(raw)) {
        if (line.size() > kMaxLine) return "a line is longer than 998 characters";
    }
    const RawPart message = splitPart(raw);
    if (auto problem = topHeaderProblem(message)) return problem;
    return partProblem(message, 0);
}

}  // namespace brisvane::fake
