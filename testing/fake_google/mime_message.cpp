/*
 * Reads raw mail text into a tree of MimePart values. readHeaders splits off the header block and
 * unfolds its fields. parseHeaderValue reads the Content-Type and Content-Disposition values, with
 * addParameter and joinSections assembling RFC 2231 parameter sections. parsePart recurses into
 * the sections splitMultipart finds, down to kMaxDepth, and undoes the transfer encoding of each
 * leaf. The string views refer into the caller's text only while parsing; every result is copied
 * into owned strings.
 */
#include "testing/fake_google/mime_message.h"

#include <cstdlib>

#include "testing/fake_google/mime_codec.h"

namespace brisvane::fake {
namespace {

// Deeper nesting than this is read as an opaque leaf; real mail never gets near it.
constexpr int kMaxDepth = 24;

// One line of a view. begin is where it starts and next is where the following line starts, so
// loops step by assigning next back to begin.
struct Line {
    std::string_view text;  // without its line end
    size_t begin = 0;
    size_t next = 0;  // index after the line end
};

// Gives nullopt once begin reaches the end, which stops every loop. A last line with no newline
// ends at text.size(), and a trailing CR is dropped so CRLF and LF both work: for "ab\r\ncd" at 0
// this gives text "ab" and next 4.
std::optional<Line> lineAt(std::string_view text, size_t begin) {
    if (begin >= text.size()) return std::nullopt;
    const size_t newline = text.find('\n', begin);
    const size_t end = newline == std::string_view::npos ? text.size() : newline;
    std::string_view line = text.substr(begin, end - begin);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return Line{line, begin, newline == std::string_view::npos ? text.size() : newline + 1};
}

// Splits the header block from the body and reads its unfolded fields.
std::vector<MimeHeader> readHeaders(std::string_view raw, size_t& bodyStart) {
    // Fields are gathered raw first so continuation lines can be appended before any decoding
    // happens.
    std::vector<std::pair<std::string, std::string>> fields;
    // With no blank line the whole text counts as header and the body is empty.
    bodyStart = raw.size();
    for (std::optional<Line> line = lineAt(raw, 0); line; line = lineAt(raw, line->next)) {
        if (line->text.empty()) {
            bodyStart = line->next;
            break;
        }
        // A folded line is appended with its leading blank kept. A continuation before any field
        // falls through to the colon test.
        if ((line->text.front() == ' ' || line->text.front() == '\t') && !fields.empty()) {
            fields.back().second.append(line->text);
            continue;
        }
        const size_t colon = line->text.find(':');
        // Lines without a colon are dropped.
        if (colon == std::string_view::npos) continue;
        fields.emplace_back(std::string(trimWhitespace(line->text.substr(0, colon))),
                            std::string(line->text.substr(colon + 1)));
    }
    std::vector<MimeHeader> headers;
    for (auto& [name, value] : fields) {
        const std::string_view raw = trimWhitespace(value);
        headers.push_back({name, decodeEncodedWords(raw), std::string(raw)});
    }
    return headers;
}

// The next token of a header value: a quoted string (unescaped) or plain text up to a delimiter.
std::string readToken(std::string_view text, size_t& pos, std::string_view delimiters) {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    std::string token;
    // In a quoted string a backslash takes the next character literally and delimiters don't end
    // the token, so "a;b\"c" in quotes gives a;b"c. An unclosed quote runs to the end.
    if (pos < text.size() && text[pos] == '"') {
        for (++pos; pos < text.size() && text[pos] != '"'; ++pos) {
            if (text[pos] == '\\' && pos + 1 < text.size()) ++pos;
            token.push_back(text[pos]);
        }
        if (pos < text.size()) ++pos;
        return token;
    }
    // Stops on a delimiter without consuming it, so the caller sees what ended the token.
    while (pos < text.size() && delimiters.find(text[pos]) == std::string_view::npos) {
        token.push_back(text[pos++]);
    }
    return std::string(trimWhitespace(token));
}

// One RFC 2231 piece of a parameter; extended marks a name ending in '*', whose text is
// percent-encoded.
struct Section {
    std::string text;
    bool extended = false;
};

// Joins RFC 2231 sections (name*, name*0, name*1*, ...) in order: an
// extended one is percent-decoded, the first extended one names the charset
// ("charset'language'"), a plain one is taken as it stands.
void joinSections(std::map<std::string, std::map<int, Section>>& sections,
                  std::map<std::string, std::string>& params) {
    // The inner map orders sections by index, so an unnumbered name* (-1) comes first and numbered
    // pieces are joined in numeric order whatever order they arrived in.
    for (auto& [name, parts] : sections) {
        std::string bytes;
        std::string charset;
        for (auto& [index, section] : parts) {
            std::string_view text = section.text;
            // Only the first section may carry charset'language'. With fewer than two quotes the
            // text is kept whole and the charset stays empty: "utf-8'en'%C3%A9" gives charset
            // utf-8 and the bytes C3 A9.
            if (section.extended && (index == 0 || index == -1)) {
                const size_t first = text.find('\'');
                const size_t second =
                    first == std::string_view::npos ? first : text.find('\'', first + 1);
                if (second != std::string_view::npos) {
                    charset = text.substr(0, first);
                    text.remove_prefix(second + 1);
                }
            }
            bytes += section.extended ? percentDecode(text, false) : std::string(text);
        }
        // Overwrites a plain parameter of the same base name, which is how the RFC 2231 form wins.
        params[name] = charsetToUtf8(bytes, charset);
    }
}

void addParameter(std::string name, std::string value,
                  std::map<std::string, std::map<int, Section>>& sections,
                  std::map<std::string, std::string>& params) {
    // "filename" is stored directly. "filename*" becomes index -1, extended. "filename*1*" becomes
    // index 1, extended. "filename*0" becomes index 0, plain. A repeated index keeps the later
    // value, and a non-numeric index reads as 0.
    const size_t star = name.find('*');
    if (star == std::string::npos) {
        params[name] = decodeEncodedWords(value);  // some mailers encode file names so
        return;
    }
    const std::string base = name.substr(0, star);
    std::string_view rest = std::string_view(name).substr(star + 1);
    const bool extended = rest.ends_with("*") || rest.empty();
    if (rest.ends_with("*")) rest.remove_suffix(1);
    int index = -1;
    if (!rest.empty()) index = std::atoi(std::string(rest).c_str());
    sections[base][index] = Section{std::move(value), extended};
}

// Encodings other than these two (7bit, 8bit, binary or none) pass the body through unchanged.
std::string transferDecode(std::string_view body, std::string_view encoding) {
    const std::string name = asciiLower(trimWhitespace(encoding));
    if (name == "base64") return mimeBase64Decode(body);
    if (name == "quoted-printable") return quotedPrintableDecode(body);
    return std::string(body);
}

// The sections of a multipart body between its boundary lines; preamble and epilogue dropped.
std::vector<std::string_view> splitMultipart(std::string_view body, std::string_view boundary) {
    // A delimiter line is "--boundary", optionally followed by "--", then only whitespace; a line
    // with other text after the boundary is body text.
    const std::string delimiter = "--" + std::string(boundary);
    std::vector<std::string_view> sections;
    std::optional<size_t> sectionStart;
    for (std::optional<Line> line = lineAt(body, 0); line; line = lineAt(body, line->next)) {
        if (!line->text.starts_with(delimiter)) continue;
        std::string_view rest = line->text.substr(delimiter.size());
        const bool closing = rest.starts_with("--");
        if (closing) rest.remove_prefix(2);
        if (!trimWhitespace(rest).empty()) continue;
        if (sectionStart) {
            std::string_view section = body.substr(*sectionStart, line->begin - *sectionStart);
            // The line end before a delimiter belongs to the delimiter, so one LF and then one CR
            // are stripped.
            if (section.ends_with("\n")) section.remove_suffix(1);
            if (section.ends_with("\r")) section.remove_suffix(1);
            sections.push_back(section);
        }
        if (closing) return sections;
        sectionStart = line->next;
    }
    // With no closing delimiter, the last section runs to the end of the body unless it is empty.
    if (sectionStart && *sectionStart < body.size()) sections.push_back(body.substr(*sectionStart));
    return sections;
}

MimePart parsePart(std::string_view raw, std::string_view defaultType, int depth) {
    MimePart part;
    size_t bodyStart = 0;
    part.headers = readHeaders(raw, bodyStart);
    const std::string_view body = raw.substr(bodyStart);

    // Parameters are read from the raw header so encoded words are decoded per parameter. A value
    // without '/', or no header at all, falls back to defaultType.
    const HeaderValue type = parseHeaderValue(part.rawHeader("Content-Type").value_or(""));
    part.mimeType =
        type.value.find('/') != std::string::npos ? type.value : std::string(defaultType);
    if (auto charset = type.params.find("charset"); charset != type.params.end()) {
        part.charset = asciiLower(charset->second);
    }
    const HeaderValue disposition =
        parseHeaderValue(part.rawHeader("Content-Disposition").value_or(""));
    part.disposition = disposition.value;
    // The disposition's filename is preferred over the Content-Type name.
    if (auto name = disposition.params.find("filename"); name != disposition.params.end()) {
        part.filename = name->second;
    } else if (auto typeName = type.params.find("name"); typeName != type.params.end()) {
        part.filename = typeName->second;
    }

    const auto boundary = type.params.find("boundary");
    // A multipart part lacking a boundary, or at the depth limit, is kept as a leaf whose body is
    // decoded below.
    if (part.isMultipart() && boundary != type.params.end() && depth < kMaxDepth) {
        const std::string_view childType =
            part.mimeType == "multipart/digest" ? "message/rfc822" : "text/plain";
        for (std::string_view section : splitMultipart(body, boundary->second)) {
            part.parts.push_back(parsePart(section, childType, depth + 1));
        }
        return part;
    }
    part.body = transferDecode(body, part.header("Content-Transfer-Encoding").value_or(""));
    return part;
}

}  // namespace

// Only the first header of a name counts; later duplicates are ignored.
std::optional<std::string> MimePart::header(std::string_view name) const {
    for (const MimeHeader& header : headers) {
        if (equalsIgnoreCase(header.name, name)) return header.value;
    }
    return std::nullopt;
}

std::optional<std::string> MimePart::rawHeader(std::string_view name) const {
    for (const MimeHeader& header : headers) {
        if (equalsIgnoreCase(header.name, name)) return header.raw;
    }
    return std::nullopt;
}

HeaderValue parseHeaderValue(std::string_view text) {
    HeaderValue result;
    size_t pos = 0;
    result.value = asciiLower(readToken(text, pos, ";"));
    std::map<std::string, std::map<int, Section>> sections;
    while (pos < text.size()) {
        // Skips the separator left by the previous token.
        if (text[pos] == ';') ++pos;
        std::string name = asciiLower(readToken(text, pos, "=;"));
        if (pos >= text.size() || text[pos] != '=') {
            // A bare token without '=' is dropped; stepping past a stray character keeps the loop
            // advancing.
            if (name.empty() && pos < text.size()) ++pos;
            continue;
        }
        ++pos;
        std::string value = readToken(text, pos, ";");
        if (!name.empty()) addParameter(std::move(name), std::move(value), sections, result.params);
    }
    // Runs after all plain parameters are stored so that RFC 2231 forms override them.
    joinSections(sections, result.params);
    return result;
}

MimePart parseMimeMessage(std::string_view raw) {
    return parsePart(raw, "text/plain", 0);
}

}  // namespace brisvane::fake
