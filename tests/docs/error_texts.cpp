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

// The token after the bracket that opens at `open`.
size_t afterClosing(const Tokens& t, size_t open) {
    int depth = 0;
    for (size_t i = open; i < t.size(); ++i) {
        if (t[i].kind != Token::kPunct) continue;
        const std::string& s = t[i].text;
        if (s == "(" || s == "{" || s == "[") ++depth;
        if ((s == ")" || s == "}" || s == "]") && --depth == 0) return i + 1;
    }
    return t.size();
}

// The branches a message argument may take: both sides of a ?:, the
// optional and its fallback of `x.value_or(y)`, else itself.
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
    if (colon != arg.size()) {
        std::vector<Tokens> out;
        for (auto part : {Tokens(arg.begin() + static_cast<long>(question) + 1,
                                 arg.begin() + static_cast<long>(colon)),
                          Tokens(arg.begin() + static_cast<long>(colon) + 1, arg.end())}) {
            for (Tokens& branch : branchesOf(part)) out.push_back(std::move(branch));
        }
        return out;
    }
    // x . value_or ( y ), the call closing the argument.
    for (size_t i = 1; i + 2 < arg.size(); ++i) {
        if (arg[i].text == "." && arg[i + 1].text == "value_or" && arg[i + 2].text == "(" &&
            afterClosing(arg, i + 2) == arg.size()) {
            std::vector<Tokens> out =
                branchesOf(Tokens(arg.begin(), arg.begin() + static_cast<long>(i)));
            size_t end = 0;
            for (const Tokens& fallback : argumentsAt(arg, i + 2, end)) {
                for (Tokens& branch : branchesOf(fallback)) out.push_back(std::move(branch));
            }
            return out;
        }
    }
    return {arg};
}

// A message as the code builds it: literal pieces, and holes for what is only
// known when it runs; a hole may be a parameter of the function around it.
struct Piece {
    std::string text;
    bool hole = false;
    int param = -1;
};
using Pattern = std::vector<Piece>;

Pattern hole() {
    return {Piece{"", true, -1}};
}

// A function of the sources, by its token range.
struct Function {
    std::string name;
    std::vector<std::string> params;
    size_t body = 0, end = 0;  // its "{" and the token after its "}"
};

// A function that builds a message from its parameters and hands it to an
// error (directly or through another such function); its calls are read as
// sites of their own.
struct Wrapper {
    Pattern message;
    std::optional<long> code;
    int codeParam = -1;
};

// Functions known by name: in their own file, or everywhere when declared in
// a header or named with their class.
template <class T>
struct ByName {
    std::map<std::string, std::map<std::string, T>> byFile;  // name → file → T
    std::map<std::string, std::vector<T>> shared;

    void add(const std::string& file, const std::string& fullName, T value) {
        const std::string name = lastPart(fullName);
        byFile[name][file] = value;
        if (file.ends_with(".h") || fullName.find("::") != std::string::npos)
            shared[name].push_back(std::move(value));
    }
    const T* find(const std::string& file, const std::string& fullName) const {
        const std::string name = lastPart(fullName);
        if (auto own = byFile.find(name); own != byFile.end()) {
            if (auto here = own->second.find(file); here != own->second.end()) return &here->second;
        }
        if (auto found = shared.find(name); found != shared.end() && found->second.size() == 1)
            return &found->second.front();
        return nullptr;
    }
};

bool isKeyword(const std::string& name) {
    static const std::set<std::string> keywords = {
        "if",       "for",     "while",    "switch",        "catch",    "return", "sizeof",
        "decltype", "alignof", "noexcept", "static_assert", "operator", "throw",  "else"};
    return keywords.contains(name);
}

// A parameter's name: its last identifier before a default value.
std::string parameterName(const Tokens& param) {
    std::string name;
    for (const Token& token : param) {
        if (token.text == "=") break;
        if (token.kind == Token::kIdent) name = token.text;
    }
    return name;
}

// Every function defined in the tokens: name ( parameters ) [qualifiers] { body }.
std::vector<Function> functionsOf(const Tokens& t) {
    std::vector<Function> out;
    for (size_t i = 1; i + 1 < t.size(); ++i) {
        if (t[i].kind != Token::kIdent || t[i + 1].text != "(" || isKeyword(lastPart(t[i].text)))
            continue;
        const Token& before = t[i - 1];
        const bool typed = (before.kind == Token::kIdent && !isKeyword(before.text) &&
                            before.text != "new" && before.text != "co_return") ||
                           before.text == ">" || before.text == "&" || before.text == "*";
        if (!typed) continue;
        size_t close = 0;
        const std::vector<Tokens> params = argumentsAt(t, i + 1, close);
        size_t k = close + 1;
        while (k < t.size() && t[k].kind == Token::kIdent &&
               (t[k].text == "const" || t[k].text == "noexcept" || t[k].text == "override" ||
                t[k].text == "final"))
            ++k;
        if (k >= t.size() || t[k].text != "{") continue;
        Function function{t[i].text, {}, k, afterClosing(t, k)};
        for (const Tokens& param : params) function.params.push_back(parameterName(param));
        out.push_back(std::move(function));
    }
    return out;
}

struct Context {
    const Resolver& names;
    const std::vector<std::string>& params;  // of the function around the tokens
    const ByName<Pattern>& textFunctions;
    const std::string& file;
};

// The tokens inside `f ( … )` when the tokens are exactly that call.
std::optional<std::vector<Tokens>> callArguments(const Tokens& tokens, size_t& open) {
    if (tokens.size() < 3 || tokens[0].kind != Token::kIdent ||
        (tokens[1].text != "(" && tokens[1].text != "{") ||
        afterClosing(tokens, 1) != tokens.size())
        return std::nullopt;
    open = 1;
    size_t end = 0;
    return argumentsAt(tokens, 1, end);
}

Pattern patternOf(const Tokens& tokens, const Context& context, int depth = 0);

// A message a function builds, its parameters replaced by what a call passes.
Pattern substituted(const Pattern& message, const std::vector<Tokens>& args, const Context& context,
                    int depth) {
    Pattern out;
    for (const Piece& piece : message) {
        if (piece.param < 0) {
            out.push_back(piece);
        } else if (static_cast<size_t>(piece.param) < args.size()) {
            const Pattern passed =
                patternOf(args[static_cast<size_t>(piece.param)], context, depth + 1);
            out.insert(out.end(), passed.begin(), passed.end());
        } else {
            out.push_back(hole().front());
        }
    }
    return out;
}

// One term of a sum, as text.
Pattern termPattern(const Tokens& term, const Context& context, int depth) {
    if (term.size() == 1 && term[0].kind == Token::kString) return {Piece{term[0].text}};
    if (term.size() == 1 && term[0].kind == Token::kIdent) {
        const auto param = std::find(context.params.begin(), context.params.end(), term[0].text);
        if (param != context.params.end())
            return {Piece{"", true, static_cast<int>(param - context.params.begin())}};
        if (auto text = context.names.text(lastPart(term[0].text))) return {Piece{*text}};
        return hole();
    }
    size_t open = 0;
    if (auto args = callArguments(term, open)) {
        const std::string callee = term[0].text;
        // Conversions that keep the text: std::string(x), std::move(x), ...
        if ((callee == "std::string" || callee == "std::string_view" || callee == "std::move") &&
            args->size() == 1)
            return patternOf(args->front(), context, depth + 1);
        if (const Pattern* built = context.textFunctions.find(context.file, callee))
            return substituted(*built, *args, context, depth);
    }
    return hole();
}

// A message argument read as text: a sum of literals, constants, parameters
// and functions that build a text, with holes for everything else.
Pattern patternOf(const Tokens& tokens, const Context& context, int depth) {
    if (depth > 8) return hole();
    Pattern out;
    Tokens term;
    int level = 0;
    auto flush = [&] {
        const Pattern piece = termPattern(term, context, depth);
        for (const Piece& p : piece) {
            // Neighbouring literals and neighbouring holes are one.
            if (!out.empty() && !p.hole && !out.back().hole) {
                out.back().text += p.text;
            } else if (!out.empty() && p.hole && out.back().hole && p.param < 0 &&
                       out.back().param < 0) {
                continue;
            } else {
                out.push_back(p);
            }
        }
        term.clear();
    };
    for (const Token& token : tokens) {
        if (token.kind == Token::kPunct && (token.text == "(" || token.text == "{")) ++level;
        if (token.kind == Token::kPunct && (token.text == ")" || token.text == "}")) --level;
        if (level == 0 && token.kind == Token::kPunct && token.text == "+") {
            flush();
            continue;
        }
        term.push_back(token);
    }
    flush();
    return out;
}

bool hasParameter(const Pattern& pattern) {
    return std::any_of(pattern.begin(), pattern.end(), [](const Piece& p) { return p.param >= 0; });
}

// Whether the message holds a literal part ("" too: an empty message is a text).
bool hasText(const Pattern& pattern) {
    return std::any_of(pattern.begin(), pattern.end(), [](const Piece& p) { return !p.hole; });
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

struct File {
    std::string name;
    Tokens tokens;
    Definitions definitions;
    std::vector<Function> functions;
};

// The function whose body holds the token, innermost first; none outside.
const Function* around(const File& file, size_t token) {
    const Function* found = nullptr;
    for (const Function& function : file.functions) {
        if (function.body < token && token < function.end &&
            (!found || function.body > found->body))
            found = &function;
    }
    return found;
}

// One error filled at a call: the messages its branches may take, and its code.
struct Site {
    std::vector<Pattern> messages;
    std::optional<long> code;
    std::optional<size_t> codeArgument;  // the argument that holds the code
};

// `throw Type(message, ...)`: what the exception says reaches a script as
// the text after "Exception: ", or as the extended text of an operation's own
// message, so it is a message of its own, with no code.
std::optional<Site> thrownAt(const Tokens& t, size_t i, const Context& context) {
    if (t[i].kind != Token::kIdent || t[i].text != "throw" || i + 2 >= t.size() ||
        t[i + 1].kind != Token::kIdent || (t[i + 2].text != "(" && t[i + 2].text != "{"))
        return std::nullopt;
    size_t end = 0;
    const std::vector<Tokens> args = argumentsAt(t, i + 2, end);
    if (args.empty()) return std::nullopt;
    Site site{{}, std::nullopt, std::nullopt};
    for (const Tokens& branch : branchesOf(args.front()))
        site.messages.push_back(patternOf(branch, context));
    return site;
}

// The error a call at `i` fills, when the call is one: a site kind, a throw
// or a wrapper.
std::optional<Site> siteAt(const File& file, size_t i, const Context& context,
                           const ByName<Wrapper>& wrappers) {
    const Tokens& t = file.tokens;
    if (auto thrown = thrownAt(t, i, context)) return thrown;
    if (t[i].kind != Token::kIdent || isDeclaration(t, i)) return std::nullopt;
    const std::string name = lastPart(t[i].text);
    size_t end = 0;
    const auto kind = std::find_if(kSites.begin(), kSites.end(),
                                   [&](const SiteKind& k) { return k.name == name; });
    // A variable made in place: PlatformError out{message, code, ...}; not a
    // function answering one.
    size_t open = i + 1;
    if (kind != kSites.end() && i + 2 < t.size() && t[i + 1].kind == Token::kIdent &&
        (t[i + 2].text == "(" || t[i + 2].text == "{")) {
        const size_t after = afterClosing(t, i + 2);
        if (t[i + 2].text == "(" && after < t.size() &&
            (t[after].text == "{" || t[after].text == "const"))
            return std::nullopt;
        open = i + 2;
    }
    if (t[open].text != "(" && t[open].text != "{") return std::nullopt;
    if (kind != kSites.end()) {
        const std::vector<Tokens> args = argumentsAt(t, open, end);
        if (args.size() <= std::max(kind->message, kind->code)) return std::nullopt;
        Site site{{}, codeOf(args[kind->code], context.names), kind->code};
        for (const Tokens& branch : branchesOf(args[kind->message]))
            site.messages.push_back(patternOf(branch, context));
        return site;
    }
    const Wrapper* wrapper = wrappers.find(file.name, t[i].text);
    if (!wrapper) return std::nullopt;
    const std::vector<Tokens> args = argumentsAt(t, i + 1, end);
    Site site{{}, wrapper->code, std::nullopt};
    if (wrapper->codeParam >= 0 && static_cast<size_t>(wrapper->codeParam) < args.size()) {
        site.codeArgument = static_cast<size_t>(wrapper->codeParam);
        site.code = codeOf(args[*site.codeArgument], context.names);
    }
    // The branches of the argument that stands in the message.
    std::vector<std::vector<Tokens>> choices(1, args);
    for (const Piece& piece : wrapper->message) {
        if (piece.param < 0 || static_cast<size_t>(piece.param) >= args.size()) continue;
        std::vector<std::vector<Tokens>> more;
        for (const auto& choice : choices) {
            for (const Tokens& branch : branchesOf(args[static_cast<size_t>(piece.param)])) {
                more.push_back(choice);
                more.back()[static_cast<size_t>(piece.param)] = branch;
            }
        }
        choices = std::move(more);
    }
    for (const auto& choice : choices)
        site.messages.push_back(substituted(wrapper->message, choice, context, 0));
    return site;
}

// Whether the code argument is the parameter of the function around it.
int codeParameter(const Tokens& t, size_t i, const Site& site, const Function& function) {
    if (!site.codeArgument) return -1;
    size_t end = 0;
    const std::vector<Tokens> args = argumentsAt(t, i + 1, end);
    if (*site.codeArgument >= args.size()) return -1;
    const Tokens& arg = args[*site.codeArgument];
    if (arg.size() != 1) return -1;
    const auto at = std::find(function.params.begin(), function.params.end(), arg[0].text);
    return at == function.params.end() ? -1 : static_cast<int>(at - function.params.begin());
}

}  // namespace

ErrorTextScan scanErrorTexts(const std::filesystem::path& root,
                             const std::vector<std::string>& folders) {
    std::vector<File> files;
    Definitions all;
    for (const std::string& folder : folders) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
            File file{std::filesystem::relative(entry.path(), root).string(),
                      Lexer(readAll(entry.path())).tokens(),
                      {},
                      {}};
            collectDefinitions(file.tokens, file.definitions);
            collectDefinitions(file.tokens, all);
            file.functions = functionsOf(file.tokens);
            files.push_back(std::move(file));
        }
    }
    std::sort(files.begin(), files.end(),
              [](const File& a, const File& b) { return a.name < b.name; });
    static const std::vector<std::string> kNoParams;

    // Functions whose body ends in a `return` of a text (the whole body, or
    // the fallback after earlier returns): their calls are read as the text
    // they build.
    ByName<Pattern> textFunctions;
    for (const File& file : files) {
        const Resolver names{file.definitions, all};
        for (const Function& function : file.functions) {
            const Tokens& t = file.tokens;
            if (function.end < function.body + 4 || t[function.end - 2].text != ";") continue;
            size_t last = function.end - 2;
            while (last > function.body && t[last - 1].text != ";" && t[last - 1].text != "{" &&
                   t[last - 1].text != "}")
                --last;
            if (t[last].text != "return") continue;
            const Tokens expression(t.begin() + static_cast<long>(last) + 1,
                                    t.begin() + static_cast<long>(function.end) - 2);
            if (std::any_of(expression.begin(), expression.end(),
                            [](const Token& token) { return token.text == ";"; }))
                continue;
            const Context context{names, function.params, textFunctions, file.name};
            const Pattern built = patternOf(expression, context);
            if (hasText(built)) textFunctions.add(file.name, function.name, built);
        }
    }

    // Functions that hand a message built from their parameters to an error,
    // found until no more are: each makes its callers' arguments messages.
    ByName<Wrapper> wrappers;
    std::set<std::pair<std::string, std::string>> wrapped;  // file, function
    for (bool grew = true; grew;) {
        grew = false;
        for (const File& file : files) {
            const Resolver names{file.definitions, all};
            for (const Function& function : file.functions) {
                if (wrapped.contains({file.name, function.name})) continue;
                const Context context{names, function.params, textFunctions, file.name};
                for (size_t i = function.body + 1; i + 1 < function.end; ++i) {
                    const auto site = siteAt(file, i, context, wrappers);
                    if (!site) continue;
                    const auto message =
                        std::find_if(site->messages.begin(), site->messages.end(), hasParameter);
                    if (message == site->messages.end()) continue;
                    Wrapper wrapper{*message, site->code,
                                    codeParameter(file.tokens, i, *site, function)};
                    if (wrapper.codeParam >= 0) wrapper.code.reset();
                    wrappers.add(file.name, function.name, std::move(wrapper));
                    wrapped.insert({file.name, function.name});
                    grew = true;
                    break;
                }
            }
        }
    }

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
            // Call sites: setError(message, code, ...), a wrapper of one, and the like.
            const Function* function = around(file, i);
            const Context context{names, function ? function->params : kNoParams, textFunctions,
                                  file.name};
            if (const auto site = siteAt(file, i, context, wrappers)) {
                for (const Pattern& message : site->messages) {
                    // A message that starts with what the function is handed: its
                    // callers say what it is. One that starts with text of its
                    // own is one (a path handed in is a hole of it).
                    if (function && message.front().param >= 0 &&
                        wrapped.contains({file.name, function->name}))
                        continue;
                    if (!hasText(message)) {
                        scan.computed.push_back(where(t[i]));
                        continue;
                    }
                    ErrorText text{"", site->code, message.back().hole, where(t[i]), {}};
                    for (const Piece& piece : message) {
                        text.message += piece.hole ? "…" : piece.text;
                        if (!piece.hole) text.pieces.push_back(piece.text);
                    }
                    scan.texts.push_back(std::move(text));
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
                        scan.texts.push_back({t[n + 2].text,
                                              negative ? -*value : *value,
                                              false,
                                              where(t[i]),
                                              {t[n + 2].text}});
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
            scan.texts.push_back(
                {constant.text, std::nullopt, false, constant.file, {constant.text}});
        }
    }
    return scan;
}

}  // namespace brisvane::testing
