#include "services/mail/mime_encoding.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/text/base64.h"
#include "platform/text/percent.h"

namespace brisvane::mail {

namespace {

constexpr std::string_view kWordStart = "=?UTF-8?B?";
constexpr std::string_view kWordEnd = "?=";
constexpr size_t kWordOverhead = kWordStart.size() + kWordEnd.size();
// An encoded word is at most 75 characters long.
constexpr size_t kMaxWordPayload = 75 - kWordOverhead;
// The charset and (empty) language that open an RFC 2231 value.
constexpr std::string_view kExtendedStart = "UTF-8''";
// The longer of the two parameters that carry a file name.
constexpr std::string_view kLongestFileNameParameter = "filename";

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

// The length of the UTF-8 sequence that starts `text`; a byte that starts no
// well-formed sequence counts alone, so no input can stall the encoder.
size_t characterLength(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text.front());
    size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF8 ? 4 : 1;
    if (length > text.size()) return 1;
    for (size_t i = 1; i < length; ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 1;
    }
    return length;
}

// How many bytes from the start of `text`, in whole characters, fit in
// `maxBytes`.
size_t wholeCharactersWithin(std::string_view text, size_t maxBytes) {
    size_t taken = 0;
    while (taken < text.size()) {
        const size_t next = characterLength(text.substr(taken));
        if (taken + next > maxBytes) break;
        taken += next;
    }
    return taken;
}

// The width of the encoded word that holds just the first character.
size_t firstWordWidth(std::string_view utf8) {
    return utf8.empty() ? 0 : kWordOverhead + (characterLength(utf8) + 2) / 3 * 4;
}

// A reader would decode such a word if it were written as it is.
bool looksEncoded(std::string_view word) {
    return word.find("=?") != std::string_view::npos;
}

// A word and the blanks before it; trailing blanks make a last token with
// no word.
struct Token {
    std::string_view blanks;
    std::string_view word;
};

std::vector<Token> tokensOf(std::string_view text) {
    std::vector<Token> tokens;
    size_t at = 0;
    while (at < text.size()) {
        const size_t wordStart = std::min(text.find_first_not_of(" \t", at), text.size());
        const size_t wordEnd = std::min(text.find_first_of(" \t", wordStart), text.size());
        tokens.push_back(
            {text.substr(at, wordStart - at), text.substr(wordStart, wordEnd - wordStart)});
        at = wordEnd;
    }
    return tokens;
}

// A word longer than a line of its own can hold after the blank that folds
// it there.
bool hasUnfoldableWord(std::string_view text) {
    return std::ranges::any_of(
        tokensOf(text), [](const Token& token) { return token.word.size() + 1 > kMaxHeaderLine; });
}

// A header value built piece by piece, folded by a line break before a
// blank where a piece would carry its line past the limit.
class HeaderFolder {
public:
    explicit HeaderFolder(std::string_view headerName) : column_(headerName.size() + 2) {}

    bool atStart() const { return text_.empty(); }
    bool fits(size_t width) const { return column_ + width <= kMaxHeaderLine; }

    void append(std::string_view text) {
        text_ += text;
        column_ += text.size();
    }

    // `blanks` and `text`, with room for `after` behind them: on this line
    // when they fit, else on a new line that the blanks open. Without blanks
    // there is no place for a fold and the text stays on this line.
    void appendFolded(std::string_view blanks, std::string_view text, size_t after = 0) {
        if (!blanks.empty() && !fits(blanks.size() + text.size() + after)) {
            breakLine();
        }
        append(blanks);
        append(text);
    }

    // `utf8` as encoded words within `lineLimit`. A reader drops the blanks
    // between two encoded words, so each is separated from the one before by
    // a blank or a fold of its own; the first too, unless `separated` (a
    // blank or the value's start precedes it).
    void appendEncodedWords(std::string_view utf8, bool separated,
                            size_t lineLimit = kMaxHeaderLine) {
        bool needsBlank = !separated;
        while (!utf8.empty()) {
            const size_t taken =
                wholeCharactersWithin(utf8, bytesForAWordHere(needsBlank, lineLimit));
            if (taken == 0) {  // a new line always has room for a word
                breakLine();
                append(" ");
                needsBlank = false;
                continue;
            }
            if (needsBlank) append(" ");
            append(kWordStart);
            append(text::base64Encode(utf8.substr(0, taken)));
            append(kWordEnd);
            utf8.remove_prefix(taken);
            needsBlank = true;
        }
    }

    // One blank as it is, then `utf8` as encoded words: the blank keeps them
    // apart from plain text before, and stays whole, so it goes to a new line
    // when the first word would not fit after it.
    void appendBlankThenEncodedWords(char blank, std::string_view utf8) {
        if (!fits(1 + firstWordWidth(utf8))) breakLine();
        append(std::string_view(&blank, 1));
        appendEncodedWords(utf8, true);
    }

    std::string take() { return std::move(text_); }

private:
    // The bytes a word placed on the current line can hold.
    size_t bytesForAWordHere(bool needsBlank, size_t lineLimit) const {
        const size_t used = column_ + (needsBlank ? 1 : 0) + kWordOverhead;
        if (used >= lineLimit) return 0;
        return std::min(lineLimit - used, kMaxWordPayload) / 4 * 3;
    }

    void breakLine() {
        text_ += '\n';
        column_ = 0;
    }

    std::string text_;
    size_t column_;
};

// An ASCII value keeps every character: folds go before its own blanks, and
// a word that no line can hold, or that would read as an encoded word, is
// encoded along with the blanks a reader would otherwise drop.
std::string foldedAsciiValue(std::string_view headerName, std::string_view value) {
    HeaderFolder folder(headerName);
    bool afterEncoded = false;
    for (const auto& [blanks, word] : tokensOf(value)) {
        const size_t width = blanks.size() + word.size();
        if (!looksEncoded(word) &&
            (folder.fits(width) || (!blanks.empty() && width <= kMaxHeaderLine))) {
            folder.appendFolded(blanks, word);
            afterEncoded = false;
            continue;
        }
        const std::string text = std::string(blanks) + std::string(word);
        if (afterEncoded || blanks.empty()) {
            folder.appendEncodedWords(text, folder.atStart());
        } else {
            folder.appendBlankThenEncodedWords(text.front(), std::string_view(text).substr(1));
        }
        afterEncoded = true;
    }
    return folder.take();
}

// The members of an address list: split at the commas that stand outside a
// quoted string, an angle-bracketed address and a comment.
std::vector<std::string_view> splitAddressList(std::string_view list) {
    std::vector<std::string_view> members;
    bool quoted = false;
    int angle = 0;
    int comment = 0;
    size_t start = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        const char c = list[i];
        if (quoted) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                quoted = false;
            continue;
        }
        if (c == '"')
            quoted = true;
        else if (c == '<')
            ++angle;
        else if (c == '>' && angle > 0)
            --angle;
        else if (c == '(')
            ++comment;
        else if (c == ')' && comment > 0)
            --comment;
        else if (c == ',' && angle == 0 && comment == 0) {
            members.push_back(list.substr(start, i - start));
            start = i + 1;
        }
    }
    members.push_back(list.substr(start));
    return members;
}

// Where the angle-bracketed address of a member starts, outside quotes.
size_t addressStart(std::string_view member) {
    bool quoted = false;
    for (size_t i = 0; i < member.size(); ++i) {
        if (quoted) {
            if (member[i] == '\\')
                ++i;
            else if (member[i] == '"')
                quoted = false;
        } else if (member[i] == '"') {
            quoted = true;
        } else if (member[i] == '<') {
            return i;
        }
    }
    return std::string_view::npos;
}

// A display name as words: the quotes of a quoted name and its escapes
// removed, since encoded words may not stand inside a quoted string.
std::string unquotedName(std::string_view name) {
    if (name.size() < 2 || name.front() != '"' || name.back() != '"') return std::string(name);
    std::string plain;
    for (size_t i = 1; i + 1 < name.size(); ++i) {
        if (name[i] == '\\' && i + 2 < name.size()) ++i;
        plain += name[i];
    }
    return plain;
}

// The display name before a member's angle-bracketed address; "" when it
// has none.
std::string_view displayName(std::string_view member) {
    const size_t start = addressStart(member);
    return start == std::string_view::npos ? std::string_view() : trimmed(member.substr(0, start));
}

void appendEncodedMember(HeaderFolder& folder, std::string_view member, size_t after) {
    const size_t start = addressStart(member);
    folder.appendEncodedWords(unquotedName(trimmed(member.substr(0, start))), folder.atStart());
    folder.appendFolded(" ", trimmed(member.substr(start)), after);
}

// A member as written, with room for the comma `after` it: whole on this
// line or on the next, or, when longer than a line, folded at its own
// blanks.
void appendPlainMember(HeaderFolder& folder, std::string_view blanks, std::string_view member,
                       size_t after) {
    // Blanks around an empty member mean nothing to a reader, and a run of
    // them could pass a line.
    if (member.empty()) return;
    const size_t width = member.size() + after;
    // A fold needs a blank; after a list's comma one changes nothing.
    if (blanks.empty() && !folder.atStart() && !folder.fits(width)) blanks = " ";
    if (folder.fits(blanks.size() + width) ||
        (!blanks.empty() && blanks.size() + width <= kMaxHeaderLine)) {
        folder.appendFolded(blanks, member, after);
        return;
    }
    std::vector<Token> tokens = tokensOf(member);
    tokens.front().blanks = blanks;
    for (size_t i = 0; i < tokens.size(); ++i) {
        folder.appendFolded(tokens[i].blanks, tokens[i].word, i + 1 < tokens.size() ? 0 : after);
    }
}

// The UTF-8 of `text` percent-encoded (RFC 2231 keeps fewer characters
// than a URL; the unreserved ones are among them) in sections of whole
// characters, section i at most widthOf(i) long.
template <class WidthOf>
std::vector<std::string> percentSections(std::string_view text, WidthOf&& widthOf) {
    std::vector<std::string> sections(1);
    while (!text.empty()) {
        const size_t length = characterLength(text);
        const std::string encoded = text::percentEncodeUnreserved(text.substr(0, length));
        if (!sections.back().empty() &&
            sections.back().size() + encoded.size() > widthOf(sections.size() - 1)) {
            sections.emplace_back();
        }
        sections.back() += encoded;
        text.remove_prefix(length);
    }
    return sections;
}

std::string quotedString(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

char hexDigit(unsigned value) {
    return "0123456789ABCDEF"[value & 0xF];
}

// Besides what quoted-printable itself requires, the characters the HTML
// part has always escaped, and "%".
bool needsEscape(unsigned char c, bool endsLine) {
    switch (c) {
        case '\r':
        case '!':
        case '"':
        case '=':
        case '_':
        case '%':
            return true;
        case ' ':
        case '\t':
            return endsLine;
        default:
            return c > 0x7E || c < 0x20;
    }
}

}  // namespace

bool isAscii(std::string_view text) {
    return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string encodeUnstructuredValue(std::string_view headerName, std::string_view value) {
    if (isAscii(value)) return foldedAsciiValue(headerName, value);
    HeaderFolder folder(headerName);
    folder.appendEncodedWords(value, true);
    return folder.take();
}

std::string encodeAddressListValue(std::string_view headerName, std::string_view value) {
    const bool keepBlanks = isAscii(value);
    HeaderFolder folder(headerName);
    bool first = true;
    const std::vector<std::string_view> members = splitAddressList(value);
    for (size_t i = 0; i < members.size(); ++i) {
        const std::string_view member = members[i];
        const size_t comma = i + 1 < members.size() ? 1 : 0;
        std::string_view blanks;
        std::string_view text = trimmed(member);
        if (keepBlanks) {
            const size_t start = std::min(member.find_first_not_of(" \t"), member.size());
            blanks = member.substr(0, start);
            text = member.substr(start);
        } else if (text.empty()) {
            continue;
        } else if (!first) {
            blanks = " ";
        }
        if (!first) folder.append(",");
        first = false;
        const std::string_view name = displayName(text);
        if (!name.empty() && (!isAscii(name) || hasUnfoldableWord(name))) {
            appendEncodedMember(folder, text, comma);
        } else {
            appendPlainMember(folder, blanks, text, comma);
        }
    }
    return folder.take();
}

bool needsExtendedFileName(std::string_view fileName) {
    return !isAscii(fileName) || looksEncoded(fileName) ||
           1 + kLongestFileNameParameter.size() + 1 + quotedString(fileName).size() >
               kMaxHeaderLine;
}

std::string valueWithFileName(std::string_view headerName, std::string_view value,
                              std::string_view parameter, std::string_view fileName) {
    HeaderFolder folder(headerName);
    folder.append(value);
    folder.append(";");
    if (!needsExtendedFileName(fileName)) {
        folder.appendFolded(" ", std::string(parameter) + "=" + quotedString(fileName));
        return folder.take();
    }
    // The encoded words open on the line of the quote, and every line keeps
    // room for the closing quote and ";".
    constexpr size_t kClosing = 2;
    folder.appendFolded(" ", std::string(parameter) + "=\"", firstWordWidth(fileName) + kClosing);
    folder.appendEncodedWords(fileName, true, kMaxHeaderLine - kClosing);
    folder.append("\";");

    const std::string single = std::string(parameter) + "*=" + std::string(kExtendedStart);
    const std::string whole = single + text::percentEncodeUnreserved(fileName);
    if (1 + whole.size() <= kMaxHeaderLine) {
        folder.appendFolded(" ", whole);
        return folder.take();
    }
    // Sections numbered from 0, each on a line of its own with its ";".
    const auto head = [&](size_t index) {
        return std::string(parameter) + "*" + std::to_string(index) +
               "*=" + (index == 0 ? std::string(kExtendedStart) : "");
    };
    const size_t room = kMaxHeaderLine - 1 - 1;  // the blank that folds, the ";"
    const std::vector<std::string> sections =
        percentSections(fileName, [&](size_t index) { return room - head(index).size(); });
    for (size_t i = 0; i < sections.size(); ++i) {
        folder.appendFolded(" ", head(i) + sections[i] + (i + 1 < sections.size() ? ";" : ""));
    }
    return folder.take();
}

std::string quotedPrintable(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    size_t column = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == '\n') {
            out += '\n';
            column = 0;
            continue;
        }
        const bool endsLine = i + 1 == bytes.size() || bytes[i + 1] == '\n';
        const bool escaped = needsEscape(c, endsLine);
        const size_t width = escaped ? 3 : 1;
        // A line that goes on keeps room for the "=" of its soft break.
        const size_t limit = endsLine ? kMaxQuotedPrintableLine : kMaxQuotedPrintableLine - 1;
        if (column + width > limit) {
            out += "=\n";
            column = 0;
        }
        if (escaped) {
            out += '=';
            out += hexDigit(c >> 4);
            out += hexDigit(c);
        } else {
            out += static_cast<char>(c);
        }
        column += width;
    }
    return out;
}

}  // namespace brisvane::mail
