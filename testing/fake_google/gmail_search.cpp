/*
 * Parses a Gmail search query into a list of terms and tests messages against them. tokenize
 * splits the query into tokens that carry negation, quoting and an operator prefix. makeTerm turns
 * each token into a Term or an error text, handing each operator to its own helper.
 * MailSearch::parse gathers the terms, folds each token's negation into its term and notes whether
 * any term names spam, trash or everywhere. matches requires every term to hold, inverted where
 * negated. Dates become epoch milliseconds, and relative ages are subtracted from the caller's
 * now.
 */
#include "testing/fake_google/gmail_search.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "testing/fake_google/mail_date.h"
#include "testing/fake_google/mail_text.h"
#include "testing/fake_google/mime_codec.h"

namespace brisvane::fake {
namespace {

using Term = MailSearch::Term;
using Field = MailSearch::Field;
using Parsed = std::variant<Term, std::string>;

struct Token {
    bool negated = false;
    bool quoted = false;  // a phrase in quotes, no operator
    std::string op;       // lower case; "" for plain text
    std::string value;
};

std::vector<Token> tokenize(std::string_view query) {
    std::vector<Token> tokens;
    size_t pos = 0;
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (pos < query.size()) {
        if (isSpace(query[pos])) {
            ++pos;
            continue;
        }
        Token token;
        // A "-" negates only when a non-blank follows it; a "-" standing alone is read as plain
        // text.
        if (query[pos] == '-' && pos + 1 < query.size() && !isSpace(query[pos + 1])) {
            token.negated = true;
            ++pos;
        }
        // A token is quoted only when it opens with a quote, after any "-".
        token.quoted = query[pos] == '"';
        std::string raw;
        while (pos < query.size() && !isSpace(query[pos])) {
            // A quoted stretch joins the raw text without its quote marks and may span blanks, so
            // subject:"big news" gives raw subject:big news; an unclosed quote runs to the end of
            // the query.
            if (query[pos] == '"') {
                const size_t close = query.find('"', pos + 1);
                const size_t end = close == std::string_view::npos ? query.size() : close;
                raw.append(query.substr(pos + 1, end - pos - 1));
                pos = end == query.size() ? end : end + 1;
                continue;
            }
            raw.push_back(query[pos++]);
        }
        // Quoted tokens never get an operator, so "a:b" in quotes stays a phrase.
        const size_t colon = token.quoted ? std::string::npos : raw.find(':');
        const std::string name = colon == std::string::npos ? "" : asciiLower(raw.substr(0, colon));
        if (!name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
                return (c >= 'a' && c <= 'z') || c == '_';
            })) {
            token.op = name;
            token.value = raw.substr(colon + 1);
        } else {
            token.value = raw;
        }
        tokens.push_back(std::move(token));
    }
    return tokens;
}

std::optional<int64_t> parseNumber(std::string_view text) {
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Rejects empty text, trailing characters and values out of int64 range.
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// yyyy/mm/dd (midnight UTC) or seconds since 1970.
std::optional<int64_t> parseSearchDate(std::string_view text) {
    // A bare number is read as epoch seconds, not as a year: "86400" gives 86400000 ms.
    if (std::optional<int64_t> seconds = parseNumber(text)) return *seconds * 1000;
    std::array<int64_t, 3> fields{};
    for (size_t i = 0; i < fields.size(); ++i) {
        const size_t slash = text.find_first_of("/-");
        const std::optional<int64_t> value = parseNumber(text.substr(0, slash));
        // The first two fields must end in "/" or "-" and the third must not, so "1/2" and
        // "1/2/3/4" both fail.
        if (!value || (slash == std::string_view::npos) != (i == 2)) return std::nullopt;
        fields[i] = *value;
        text = slash == std::string_view::npos ? std::string_view() : text.substr(slash + 1);
    }
    // Days are only checked against 1..31, not against the length of the month.
    if (fields[1] < 1 || fields[1] > 12 || fields[2] < 1 || fields[2] > 31) return std::nullopt;
    // daysFromCivil gives days since the epoch; multiplying by the milliseconds in a day gives
    // midnight UTC.
    return daysFromCivil(fields[0], static_cast<unsigned>(fields[1]),
                         static_cast<unsigned>(fields[2])) *
           86400000;
}

std::optional<int64_t> parseAge(std::string_view text) {
    // A count followed by one unit letter; months are 30 days and years 365, so "2m" gives 60 days
    // in milliseconds.
    if (text.size() < 2) return std::nullopt;
    const std::optional<int64_t> count = parseNumber(text.substr(0, text.size() - 1));
    if (!count || *count < 0) return std::nullopt;
    constexpr int64_t kDay = 86400000;
    switch (text.back()) {
        case 'd':
            return *count * kDay;
        case 'm':
            return *count * 30 * kDay;
        case 'y':
            return *count * 365 * kDay;
        default:
            return std::nullopt;
    }
}

// Gmail writes blanks and slashes of label names as "-" in label: terms.
std::string labelSearchName(std::string_view name) {
    // After folding case, "Work/Q1 plans" and "work-q1-plans" compare equal.
    std::string out = foldCase(name);
    std::replace(out.begin(), out.end(), ' ', '-');
    std::replace(out.begin(), out.end(), '/', '-');
    return out;
}

std::vector<std::string> labelIdsNamed(std::string_view value,
                                       const std::vector<GmailLabel>& labels) {
    std::vector<std::string> ids;
    for (const GmailLabel& label : labels) {
        // Matches a label by id ignoring case or by its normalised name; the result may hold
        // several ids or none, and a Labels term with no ids matches no message.
        if (equalsIgnoreCase(label.id, value) ||
            labelSearchName(label.name) == labelSearchName(value)) {
            ids.push_back(label.id);
        }
    }
    return ids;
}

Term labelTerm(std::vector<std::string> ids) {
    Term term;
    term.field = Field::Labels;
    term.labelIds = std::move(ids);
    return term;
}

Parsed inTerm(const std::string& value, const std::vector<GmailLabel>& labels) {
    // The "*" id matches every message in termHolds and also marks the search as reaching spam and
    // trash.
    if (value == "anywhere") return Term{Field::Labels, false, "", "", 0, {"*"}};
    if (value == "drafts") return labelTerm({"DRAFT"});
    if (value == "chats") return labelTerm({"CHAT"});
    // Any other in: value is resolved against the label names and ids, as label: is.
    return labelTerm(labelIdsNamed(value, labels));
}

Parsed isTerm(const std::string& value) {
    if (value == "unread") return labelTerm({"UNREAD"});
    if (value == "starred") return labelTerm({"STARRED"});
    if (value == "important") return labelTerm({"IMPORTANT"});
    // is:read is the absence of the UNREAD label, not a label of its own.
    if (value == "read") return Term{Field::NotLabel, false, "", "", 0, {"UNREAD"}};
    return "is:" + value + " is not understood";
}

Parsed hasTerm(const std::string& value) {
    if (value == "attachment") return Term{Field::Attachment, false, "", "", 0, {}};
    if (value == "userlabels") return Term{Field::UserLabels, false, "", "", 0, {}};
    if (value == "nouserlabels") return Term{Field::UserLabels, true, "", "", 0, {}};
    return "has:" + value + " is not understood";
}

Parsed dateTerm(const Token& token, int64_t nowMillis) {
    // "newer" means after and "older" means before; the "_than" forms take an age instead of a
    // date.
    const bool after = token.op == "after" || token.op == "newer" || token.op == "newer_than";
    const bool relative = token.op.ends_with("_than");
    const std::optional<int64_t> value =
        relative ? parseAge(token.value) : parseSearchDate(token.value);
    if (!value) return token.op + ":" + token.value + " is not a date this search understands";
    // A relative age counts back from now: newer_than:1d with now N gives After N - 86400000.
    return Term{after ? Field::After : Field::Before,   false, "", "",
                relative ? nowMillis - *value : *value, {}};
}

Parsed textTerm(const std::string& text) {
    // The check is case-sensitive, so a lower-case "or" is searched as an ordinary word.
    static constexpr std::array<std::string_view, 3> kUnsupportedWords = {"OR", "AROUND", "|"};
    for (std::string_view word : kUnsupportedWords) {
        if (text == word) return "the search syntax " + text + " is not understood";
    }
    // Any brace or parenthesis anywhere in a word refuses the whole query.
    if (text.find_first_of("{}()") != std::string::npos) {
        return "grouping with braces or parentheses is not understood";
    }
    return Term{Field::Text, false, "", searchWords(text), 0, {}};
}

Parsed makeTerm(const Token& token, const std::vector<GmailLabel>& labels, int64_t nowMillis) {
    static constexpr std::array<std::string_view, 5> kHeaders = {"from", "to", "cc", "bcc",
                                                                 "subject"};
    static constexpr std::array<std::string_view, 8> kUnsupported = {
        "list", "deliveredto", "category", "size", "larger", "smaller", "rfc822msgid", "around"};
    const std::string& op = token.op;
    // Plain tokens and quoted phrases go straight to text matching.
    if (op.empty() || token.quoted) return textTerm(token.value);
    if (std::find(kHeaders.begin(), kHeaders.end(), op) != kHeaders.end()) {
        // The header value is case-folded and later matched as a substring of the header.
        return Term{Field::Header, false, op, foldCase(token.value), 0, {}};
    }
    if (op == "filename") return Term{Field::Filename, false, "", foldCase(token.value), 0, {}};
    if (op == "after" || op == "before" || op == "newer" || op == "older" || op == "newer_than" ||
        op == "older_than") {
        return dateTerm(token, nowMillis);
    }
    // Lower-cased for in:, is: and has:; label: gets the original value because labelIdsNamed
    // folds case itself.
    const std::string value = asciiLower(token.value);
    if (op == "label") return labelTerm(labelIdsNamed(token.value, labels));
    if (op == "in") return inTerm(value, labels);
    if (op == "is") return isTerm(value);
    if (op == "has") return hasTerm(value);
    if (std::find(kUnsupported.begin(), kUnsupported.end(), op) != kUnsupported.end()) {
        return "the operator " + op + ": is not understood";
    }
    // An unknown prefix is not an operator: "op:value" is put back together and searched as words.
    return textTerm(op + ":" + token.value);  // not an operator: plain text such as a URL
}

// Both texts are searchWords(): whole words, one blank between them.
bool containsWords(const std::string& text, const std::string& words) {
    // Padding both strings with blanks matches whole words only: "cat" is found in "the cat sat"
    // but not in "concat", and empty words match any message.
    return words.empty() || (" " + text + " ").find(" " + words + " ") != std::string::npos;
}

bool headerContains(const GmailMessage& message, const std::string& name, const std::string& text) {
    for (const MimeHeader& header : message.payload.headers) {
        // Checks only the root part's headers; any header of that name whose folded value contains
        // the text is enough.
        if (equalsIgnoreCase(header.name, name) &&
            foldCase(header.value).find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

bool filenameContains(const MimePart& part, const std::string& text) {
    // Recurses through every nested part, so an attachment deep in the tree still matches.
    if (!part.filename.empty() && foldCase(part.filename).find(text) != std::string::npos)
        return true;
    return std::any_of(part.parts.begin(), part.parts.end(),
                       [&](const MimePart& child) { return filenameContains(child, text); });
}

bool hasUserLabel(const GmailMessage& message) {
    // User labels are recognised only by ids that start with "Label_".
    return std::any_of(message.labelIds.begin(), message.labelIds.end(),
                       [](const std::string& id) { return id.starts_with("Label_"); });
}

bool termHolds(const Term& term, const GmailMessage& message) {
    switch (term.field) {
        case Field::Text:
            return containsWords(message.searchText, term.text);
        case Field::Header:
            return headerContains(message, term.header, term.text);
        case Field::Filename:
            return filenameContains(message.payload, term.text);
        case Field::After:
            return message.internalDate >= term.millis;
        case Field::Before:
            return message.internalDate < term.millis;
        case Field::Labels:
            return std::any_of(
                term.labelIds.begin(), term.labelIds.end(),
                [&](const std::string& id) { return id == "*" || message.hasLabel(id); });
        case Field::NotLabel:
            return std::none_of(term.labelIds.begin(), term.labelIds.end(),
                                [&](const std::string& id) { return message.hasLabel(id); });
        case Field::Attachment:
            return message.hasAttachment();
        case Field::UserLabels:
            return hasUserLabel(message);
    }
    return false;
}

bool namesSpamOrTrash(const Term& term) {
    // A negated label term never widens the search, so -in:trash does not reveal trash.
    if (term.field != Field::Labels || term.negated) return false;
    return std::any_of(term.labelIds.begin(), term.labelIds.end(), [](const std::string& id) {
        return id == "*" || id == "SPAM" || id == "TRASH";
    });
}

}  // namespace

std::variant<MailSearch, std::string> MailSearch::parse(std::string_view query,
                                                        const std::vector<GmailLabel>& labels,
                                                        int64_t nowMillis) {
    MailSearch search;
    for (const Token& token : tokenize(query)) {
        // A bare AND is skipped because terms are ANDed anyway; a quoted "AND" is still searched
        // as text.
        if (token.op.empty() && !token.quoted && token.value == "AND") continue;
        Parsed parsed = makeTerm(token, labels, nowMillis);
        // The first token that is not understood stops the parse and its reason is returned.
        if (std::holds_alternative<std::string>(parsed)) return std::get<std::string>(parsed);
        Term term = std::get<Term>(std::move(parsed));
        // != works as an exclusive or: -has:nouserlabels flips a term that was already negated
        // back to "has a user label".
        term.negated = term.negated != token.negated;
        // Checked after negation is folded in, so only terms that ask for spam or trash set the
        // flag.
        search.reachesSpamOrTrash_ = search.reachesSpamOrTrash_ || namesSpamOrTrash(term);
        search.terms_.push_back(std::move(term));
    }
    return search;
}

bool MailSearch::matches(const GmailMessage& message) const {
    // An empty query gives no terms, and all_of then matches every message.
    return std::all_of(terms_.begin(), terms_.end(),
                       [&](const Term& term) { return termHolds(term, message) != term.negated; });
}

}  // namespace brisvane::fake
