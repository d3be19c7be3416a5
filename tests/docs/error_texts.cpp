#include "tests/docs/error_texts.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string_view>

namespace brisvane::testing {

namespace {

struct Token {
    enum Kind { kIdent, kString, kNumber, kPunct };
    Kind kind;
    std::string text;
    int line;
};

bool isIdentStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool isIdentChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

class Lexer {
public:
    explicit Lexer(std::string source) : s_(std::move(source)) {}

    std::vector<Token> tokens() {
        std::vector<Token> out;
        bool lineStart = true;
        while (at_ < s_.size()) {
            const char c = s_[at_];
            if (c == '\n') {
                ++line_;
                ++at_;
                lineStart = true;
                continue;
            }
            if (std::isspace(static_cast<unsigned char>(c))) {
                ++at_;
                continue;
            }
            if (c == '#' && lineStart) {
                skipDirective();
                continue;
            }
            lineStart = false;
            if (s_.compare(at_, 2, "//") == 0) {
                while (at_ < s_.size() && s_[at_] != '\n') ++at_;
            } else if (s_.compare(at_, 2, "/*") == 0) {
                const size_t end = s_.find("*/", at_ + 2);
                const size_t stop = end == std::string::npos ? s_.size() : end + 2;
                line_ += static_cast<int>(std::count(s_.begin() + static_cast<long>(at_),
                                                     s_.begin() + static_cast<long>(stop), '\n'));
                at_ = stop;
            } else if (auto literal = stringLiteral()) {
                // Adjacent literals are one text, as the compiler joins them.
                if (!out.empty() && out.back().kind == Token::kString) {
                    out.back().text += *literal;
                } else {
                    out.push_back({Token::kString, *literal, literalLine_});
                }
            } else if (c == '\'') {
                charLiteral();
                out.push_back({Token::kNumber, "0", line_});
            } else if (isIdentStart(c)) {
                size_t end = at_;
                while (end < s_.size() && isIdentChar(s_[end])) ++end;
                std::string name = s_.substr(at_, end - at_);
                at_ = end;
                // a::b::c is one name.
                if (!out.empty() && out.back().kind == Token::kIdent &&
                    out.back().text.ends_with("::")) {
                    out.back().text += name;
                } else {
                    out.push_back({Token::kIdent, name, line_});
                }
            } else if (std::isdigit(static_cast<unsigned char>(c))) {
                size_t end = at_;
                while (end < s_.size() &&
                       (isIdentChar(s_[end]) || s_[end] == '.' || s_[end] == '\''))
                    ++end;
                out.push_back({Token::kNumber, s_.substr(at_, end - at_), line_});
                at_ = end;
            } else if (s_.compare(at_, 2, "::") == 0) {
                if (!out.empty() && out.back().kind == Token::kIdent) {
                    out.back().text += "::";
                } else {
                    out.push_back({Token::kIdent, "::", line_});
                }
                at_ += 2;
            } else if (s_.compare(at_, 2, "->") == 0) {
                out.push_back({Token::kPunct, "->", line_});
                at_ += 2;
            } else {
                out.push_back({Token::kPunct, std::string(1, c), line_});
                ++at_;
            }
        }
        return out;
    }

private:
    void skipDirective() {
        while (at_ < s_.size() && s_[at_] != '\n') {
            if (s_[at_] == '\\' && at_ + 1 < s_.size() && s_[at_ + 1] == '\n') {
                ++line_;
                ++at_;
            }
            ++at_;
        }
    }

    // A string literal at the cursor (any encoding prefix, raw or not), read
    // with its escapes resolved; none when the cursor is elsewhere.
    std::optional<std::string> stringLiteral() {
        size_t p = at_;
        for (std::string_view prefix : {"u8", "u", "U", "L"}) {
            if (s_.compare(p, prefix.size(), prefix) == 0 && p + prefix.size() < s_.size() &&
                (s_[p + prefix.size()] == '"' || s_[p + prefix.size()] == 'R')) {
                p += prefix.size();
                break;
            }
        }
        literalLine_ = line_;
        if (s_.compare(p, 2, "R\"") == 0) {
            const size_t open = s_.find('(', p + 2);
            if (open == std::string::npos) return std::nullopt;
            const std::string close = ")" + s_.substr(p + 2, open - p - 2) + "\"";
            const size_t end = s_.find(close, open + 1);
            if (end == std::string::npos) return std::nullopt;
            std::string text = s_.substr(open + 1, end - open - 1);
            line_ += static_cast<int>(std::count(text.begin(), text.end(), '\n'));
            at_ = end + close.size();
            return text;
        }
        if (p >= s_.size() || s_[p] != '"') return std::nullopt;
        std::string text;
        for (++p; p < s_.size() && s_[p] != '"'; ++p) {
            if (s_[p] != '\\' || p + 1 >= s_.size()) {
                text += s_[p];
                continue;
            }
            const char e = s_[++p];
            switch (e) {
                case 'n':
                    text += '\n';
                    break;
                case 'r':
                    text += '\r';
                    break;
                case 't':
                    text += '\t';
                    break;
                case '0':
                    text += '\0';
                    break;
                default:
                    text += e;
            }
        }
        at_ = p + 1;
        return text;
    }

    void charLiteral() {
        size_t p = at_ + 1;
        while (p < s_.size() && s_[p] != '\'') p += s_[p] == '\\' ? 2 : 1;
        at_ = p + 1;
    }

    std::string s_;
    size_t at_ = 0;
    int line_ = 1;
    int literalLine_ = 1;
};

std::string lastPart(const std::string& name) {
    const size_t colons = name.rfind("::");
    return colons == std::string::npos ? name : name.substr(colons + 2);
}

// What a name stands for: a text, a number or another name.
struct Definitions {
    std::map<std::string, std::set<std::string>> texts;
    std::map<std::string, std::set<long>> numbers;
    std::map<std::string, std::set<std::string>> aliases;
};

std::optional<long> numberOf(const std::string& text) {
    try {
        const bool hex = text.starts_with("0x") || text.starts_with("0X");
        return std::stol(text, nullptr, hex ? 16 : 10);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// name [ [] ] = value ;   or   name [ [] ] { value }
void collectDefinitions(const std::vector<Token>& t, Definitions& into) {
    for (size_t i = 0; i + 2 < t.size(); ++i) {
        if (t[i].kind != Token::kIdent) continue;
        size_t v = i + 1;
        if (t[v].text == "[" && v + 1 < t.size() && t[v + 1].text == "]") v += 2;
        if (v + 1 >= t.size() || (t[v].text != "=" && t[v].text != "{")) continue;
        const std::string close = t[v].text == "=" ? ";" : "}";
        ++v;
        bool negative = false;
        if (t[v].text == "-" && v + 1 < t.size()) {
            negative = true;
            ++v;
        }
        if (v + 1 >= t.size() || t[v + 1].text != close) continue;
        const std::string name = lastPart(t[i].text);
        // Only constants (kName): a variable's name says nothing elsewhere.
        if (name.size() < 2 || name[0] != 'k' || !std::isupper(static_cast<unsigned char>(name[1])))
            continue;
        if (t[v].kind == Token::kString && !negative) {
            into.texts[name].insert(t[v].text);
        } else if (t[v].kind == Token::kNumber) {
            if (auto n = numberOf(t[v].text)) into.numbers[name].insert(negative ? -*n : *n);
        } else if (t[v].kind == Token::kIdent && !negative) {
            into.aliases[name].insert(lastPart(t[v].text));
        }
    }
}

struct Resolver {
    const Definitions& own;
    const Definitions& all;

    // The one text a name stands for: the file's own definition first, else
    // the tree's, when it is not ambiguous.
    std::optional<std::string> text(const std::string& name, int depth = 0) const {
        if (depth > 8) return std::nullopt;
        for (const Definitions* d : {&own, &all}) {
            if (auto found = d->texts.find(name); found != d->texts.end()) {
                if (found->second.size() == 1) return *found->second.begin();
                return std::nullopt;
            }
            if (auto found = d->aliases.find(name); found != d->aliases.end()) {
                if (found->second.size() != 1) return std::nullopt;
                return text(*found->second.begin(), depth + 1);
            }
        }
        return std::nullopt;
    }

    std::optional<long> number(const std::string& name, int depth = 0) const {
        if (depth > 8) return std::nullopt;
        for (const Definitions* d : {&own, &all}) {
            if (auto found = d->numbers.find(name); found != d->numbers.end()) {
                if (found->second.size() == 1) return *found->second.begin();
                return std::nullopt;
            }
            if (auto found = d->aliases.find(name); found != d->aliases.end()) {
                if (found->second.size() != 1) return std::nullopt;
                return number(*found->second.begin(), depth + 1);
            }
        }
        return std::nullopt;
    }
};

using Tokens = std::vector<Token>;

// The arguments between the bracket at `open` and its partner, split at the
// commas of their own level; `end` is left after the closing bracket.
std::vector<Tokens> argumentsAt(const Tokens& t, size_t open, size_t& end) {
    std::vector<Tokens> args(1);
    int depth = 0;
    size_t i = open;
    for (; i < t.size(); ++i) {
        const std::string& s = t[i].text;
        if (t[i].kind == Token::kPunct && (s == "(" || s == "{" || s == "[")) {
            if (depth++ == 0) continue;
        } else if (t[i].kind == Token::kPunct && (s == ")" || s == "}" || s == "]")) {
            if (--depth == 0) break;
        } else if (depth == 1 && s == "," && t[i].kind == Token::kPunct) {
            args.emplace_back();
            continue;
        }
        args.back().push_back(t[i]);
    }
    end = i;
    if (args.size() == 1 && args[0].empty()) args.clear();
    return args;
}

// The branches a message argument may take: both sides of a ?:, else itself.
std::vector<Tokens> branchesOf(const Tokens& arg) {
    int depth = 0;
    size_t question = arg.size(), colon = arg.size();
    for (size_t i = 0; i < arg.size(); ++i) {
        const std::string& s = arg[i].text;
        if (arg[i].kind != Token::kPunct) continue;
        if (s == "(" || s == "{" || s == "[") ++depth;
        if (s == ")" || s == "}" || s == "]") --depth;
        if (depth == 0 && s == "?" && question == arg.size()) question = i;
        if (depth == 0 && s == ":" && question != arg.size() && colon == arg.size()) colon = i;
    }
    if (colon == arg.size()) return {arg};
    return {Tokens(arg.begin() + static_cast<long>(question) + 1,
                   arg.begin() + static_cast<long>(colon)),
            Tokens(arg.begin() + static_cast<long>(colon) + 1, arg.end())};
}

struct Message {
    std::string text;
    bool prefix = false;
};

// A message argument read as text: a literal, or a name that stands for one
// (std::string(name) too); a sum is read by its first term, as a prefix.
std::optional<Message> messageOf(const Tokens& branch, const Resolver& names) {
    Tokens first;
    bool prefix = false;
    int depth = 0;
    for (const Token& token : branch) {
        if (token.kind == Token::kPunct && (token.text == "(" || token.text == "{")) ++depth;
        if (token.kind == Token::kPunct && (token.text == ")" || token.text == "}")) --depth;
        if (depth == 0 && token.kind == Token::kPunct && token.text == "+") {
            prefix = true;
            break;
        }
        first.push_back(token);
    }
    for (const Token& token : first) {
        if (token.kind == Token::kString) return Message{token.text, prefix};
    }
    for (const Token& token : first) {
        if (token.kind != Token::kIdent) continue;
        if (auto text = names.text(lastPart(token.text))) return Message{*text, prefix};
    }
    return std::nullopt;
}

std::optional<long> codeOf(const Tokens& arg, const Resolver& names) {
    for (size_t i = 0; i < arg.size(); ++i) {
        if (arg[i].kind == Token::kNumber) {
            const auto n = numberOf(arg[i].text);
            if (n && i > 0 && arg[i - 1].text == "-") return -*n;
            return n;
        }
    }
    for (const Token& token : arg) {
        if (token.kind != Token::kIdent) continue;
        if (auto n = names.number(lastPart(token.text))) return n;
    }
    return std::nullopt;
}

// The calls that fill an error, and which argument holds the message and the code.
struct SiteKind {
    std::string_view name;
    size_t message;
    size_t code;
};
constexpr std::array<SiteKind, 5> kSites{{
    {"setErrorWithText", 0, 1},
    {"setError", 0, 1},
    {"initWithData", 0, 1},
    {"PlatformError", 0, 1},
    {"transportFailure", 1, 0},
}};

bool isDeclaration(const Tokens& t, size_t i) {
    if (i == 0) return true;
    const Token& before = t[i - 1];
    if (before.kind == Token::kIdent)
        return before.text != "return" && before.text != "throw" && before.text != "co_return";
    return before.text == ">" || before.text == "&" || before.text == "*";
}

std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

ErrorTextScan scanErrorTexts(const std::filesystem::path& root,
                             const std::vector<std::string>& folders) {
    struct File {
        std::string name;
        Tokens tokens;
        Definitions definitions;
    };
    std::vector<File> files;
    Definitions all;
    for (const std::string& folder : folders) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
            File file{std::filesystem::relative(entry.path(), root).string(),
                      Lexer(readAll(entry.path())).tokens(),
                      {}};
            collectDefinitions(file.tokens, file.definitions);
            collectDefinitions(file.tokens, all);
            files.push_back(std::move(file));
        }
    }
    std::sort(files.begin(), files.end(),
              [](const File& a, const File& b) { return a.name < b.name; });

    struct Named {
        std::string name;
        std::string text;
        std::string file;
    };
    std::vector<Named> named;
    ErrorTextScan scan;
    for (const File& file : files) {
        const Resolver names{file.definitions, all};
        const Tokens& t = file.tokens;
        auto where = [&](const Token& token) {
            return file.name + ":" + std::to_string(token.line);
        };
        for (size_t i = 0; i + 1 < t.size(); ++i) {
            // Call sites: setError(message, code, ...) and the like.
            if (t[i].kind == Token::kIdent && (t[i + 1].text == "(" || t[i + 1].text == "{")) {
                const std::string name = lastPart(t[i].text);
                const auto kind = std::find_if(kSites.begin(), kSites.end(),
                                               [&](const SiteKind& k) { return k.name == name; });
                if (kind == kSites.end() || isDeclaration(t, i)) continue;
                size_t end = 0;
                const std::vector<Tokens> args = argumentsAt(t, i + 1, end);
                if (args.size() <= std::max(kind->message, kind->code)) continue;
                const std::optional<long> code = codeOf(args[kind->code], names);
                for (const Tokens& branch : branchesOf(args[kind->message])) {
                    if (auto message = messageOf(branch, names)) {
                        scan.texts.push_back({message->text, code, message->prefix, where(t[i])});
                    } else {
                        scan.computed.push_back(where(t[i]));
                    }
                }
            }
            // A code beside its message in a brace list: {-4, "..."}.
            if (t[i].text == "{" && t[i].kind == Token::kPunct) {
                size_t n = i + 1;
                const bool negative = n < t.size() && t[n].text == "-";
                if (negative) ++n;
                if (n + 3 < t.size() && t[n].kind == Token::kNumber && t[n + 1].text == "," &&
                    t[n + 2].kind == Token::kString && t[n + 3].text == "}") {
                    if (auto value = numberOf(t[n].text)) {
                        scan.texts.push_back(
                            {t[n + 2].text, negative ? -*value : *value, false, where(t[i])});
                    }
                }
            }
        }
        for (const auto& [name, texts] : file.definitions.texts) {
            for (const std::string& text : texts) named.push_back({name, text, file.name});
        }
    }
    // Texts named as messages but handed over through a parameter (an
    // operation's fixed message for the exceptions it catches), where no call
    // site names them itself.
    for (const Named& constant : named) {
        const bool atASite =
            std::any_of(scan.texts.begin(), scan.texts.end(),
                        [&](const ErrorText& seen) { return seen.message == constant.text; });
        if (!atASite &&
            (constant.name.ends_with("Message") || constant.name.ends_with("Exception") ||
             constant.text.starts_with("Exception "))) {
            scan.texts.push_back({constant.text, std::nullopt, false, constant.file});
        }
    }
    return scan;
}

}  // namespace brisvane::testing
