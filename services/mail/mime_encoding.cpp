#include "services/mail/mime_encoding.h"

#include <algorithm>
#include <vector>

#include "platform/text/base64.h"

namespace brisvane::mail {

namespace {

constexpr std::string_view kWordStart = "=?UTF-8?B?";
constexpr std::string_view kWordEnd = "?=";
// An encoded word is at most 75 characters long.
constexpr size_t kMaxWordPayload = 75 - kWordStart.size() - kWordEnd.size();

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

// A header value built piece by piece, folded before a piece that would
// carry its line past kMaxHeaderLine.
class FoldedValue {
public:
    explicit FoldedValue(std::string_view headerName) : column_(headerName.size() + 2) {}

    // Text that must stay whole, after a blank unless it opens a line.
    void appendAtom(std::string_view atom) {
        if (!lineStart_ && column_ + 1 + atom.size() > kMaxHeaderLine) fold();
        write(atom);
    }

    // Text that sticks to what precedes it (a list's comma).
    void appendAttached(std::string_view text) {
        text_ += text;
        column_ += text.size();
    }

    void appendEncodedWords(std::string_view utf8) {
        while (!utf8.empty()) {
            const size_t taken = wholeCharactersWithin(utf8, bytesForAWordHere());
            if (taken == 0) {
                fold();  // a new line always has room for a word
                continue;
            }
            write(std::string(kWordStart) + text::base64Encode(utf8.substr(0, taken)) +
                  std::string(kWordEnd));
            utf8.remove_prefix(taken);
        }
    }

    std::string take() { return std::move(text_); }

private:
    // The bytes a word placed on the current line can hold.
    size_t bytesForAWordHere() const {
        const size_t used = column_ + (lineStart_ ? 0 : 1) + kWordStart.size() + kWordEnd.size();
        if (used >= kMaxHeaderLine) return 0;
        const size_t payload = std::min(kMaxHeaderLine - used, kMaxWordPayload);
        return payload / 4 * 3;
    }

    void write(std::string_view piece) {
        if (!lineStart_) appendAttached(" ");
        appendAttached(piece);
        lineStart_ = false;
    }

    void fold() {
        text_ += "\n ";
        column_ = 1;
        lineStart_ = true;
    }

    std::string text_;
    size_t column_;
    bool lineStart_ = true;
};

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

void appendAddress(FoldedValue& folded, std::string_view member) {
    const size_t start = addressStart(member);
    const std::string_view name =
        start == std::string_view::npos ? std::string_view() : trimmed(member.substr(0, start));
    if (name.empty() || isAscii(name)) {
        folded.appendAtom(member);
        return;
    }
    folded.appendEncodedWords(unquotedName(name));
    folded.appendAtom(trimmed(member.substr(start)));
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
    if (isAscii(value)) return std::string(value);
    FoldedValue folded(headerName);
    folded.appendEncodedWords(value);
    return folded.take();
}

std::string encodeAddressListValue(std::string_view headerName, std::string_view value) {
    if (isAscii(value)) return std::string(value);
    FoldedValue folded(headerName);
    bool first = true;
    for (const std::string_view member : splitAddressList(value)) {
        const std::string_view address = trimmed(member);
        if (address.empty()) continue;
        if (!first) folded.appendAttached(",");
        appendAddress(folded, address);
        first = false;
    }
    return folded.take();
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
