/*
 * Parses one script line into a Statement with a hand-written scanner over a borrowed string_view,
 * using one cursor, pos_, that every helper advances. statement() reads an optional "$var =", a
 * function name and an optional parenthesised argument list, and records the call's source text.
 * argument() picks text, variable, number or File(...) from the first character. Any mismatch
 * throws SyntaxError with the 1-based column where the cursor stood. A '#' ends the line only
 * where atEnd is consulted, so one inside quoted text stays part of the text.
 */
#include "host/console/script.h"

#include <charconv>

namespace brisvane::fmhost {
namespace {

bool isNameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

class LineParser {
public:
    explicit LineParser(std::string_view line) : line_(line) {}

    // Example: for `$x = F(1; "a")  # c`, variable is "x" and callText is `F(1; "a")`. callEnd is
    // taken before the trailing blanks are skipped, so neither blanks nor the comment enter
    // callText.
    std::optional<Statement> statement() {
        skipBlanks();
        if (atEnd()) return std::nullopt;
        Statement result;
        if (peek() == '$') {
            result.variable = variableName();
            skipBlanks();
            expect('=');
            skipBlanks();
        }
        const size_t callStart = pos_;
        result.function = name("a function name");
        size_t callEnd = pos_;
        skipBlanks();
        // Without parentheses, as in "$t = Now", args stays empty and callText is just the name.
        if (!atEnd() && peek() == '(') {
            result.args = argumentList();
            callEnd = pos_;
        }
        result.callText = std::string(line_.substr(callStart, callEnd - callStart));
        skipBlanks();
        if (!atEnd()) fail("unexpected text after the call");
        return result;
    }

private:
    // The end of the line, or the start of a comment outside any text.
    bool atEnd() const { return pos_ >= line_.size() || line_[pos_] == '#'; }
    // Does no bounds check; every caller tests atEnd or pos_ first.
    char peek() const { return line_[pos_]; }

    void skipBlanks() {
        while (pos_ < line_.size() && (line_[pos_] == ' ' || line_[pos_] == '\t')) ++pos_;
    }

    // Example: failing at index 4 reports "column 5".
    [[noreturn]] void fail(const std::string& what) const {
        throw SyntaxError(what + " at column " + std::to_string(pos_ + 1));
    }

    void expect(char c) {
        if (atEnd() || peek() != c) fail(std::string("expected '") + c + "'");
        ++pos_;
    }

    std::string name(const char* what) {
        const size_t start = pos_;
        while (pos_ < line_.size() && isNameCharacter(line_[pos_])) ++pos_;
        // A name may start with a digit; only an empty name fails.
        if (pos_ == start) fail(std::string("expected ") + what);
        return std::string(line_.substr(start, pos_ - start));
    }

    std::string variableName() {
        expect('$');
        return name("a variable name");
    }

    std::vector<Argument> argumentList() {
        expect('(');
        skipBlanks();
        std::vector<Argument> args;
        // "()" and "( )" give no arguments.
        if (!atEnd() && peek() == ')') {
            ++pos_;
            return args;
        }
        for (;;) {
            args.push_back(argument());
            skipBlanks();
            // ";" and "," may be mixed. A separator just before ")" fails in argument(), since ")"
            // starts no argument.
            if (!atEnd() && (peek() == ';' || peek() == ',')) {
                ++pos_;
                skipBlanks();
                continue;
            }
            expect(')');
            return args;
        }
    }

    Argument argument() {
        if (atEnd()) fail("expected an argument");
        const char c = peek();
        if (c == '"') return {Argument::Kind::Text, quotedText()};
        if (c == '$') return {Argument::Kind::Variable, variableName()};
        if (c == '-' || c == '.' || isDigit(c)) return number();
        // Any word starting with these four letters is taken here; anything but "(" after them
        // then fails in file(). Other bare words fail below.
        if (line_.substr(pos_, 4) == "File") return file();
        fail("expected a text, a number, a $variable or File(\"path\")");
    }

    std::string quotedText() {
        expect('"');
        std::string text;
        // Reads raw bounds rather than atEnd, so a '#' inside quotes stays in the text.
        while (pos_ < line_.size() && line_[pos_] != '"') {
            if (line_[pos_] == '\\') {
                text += escaped();
            } else {
                text += line_[pos_++];
            }
        }
        if (pos_ >= line_.size()) fail("unterminated text");
        ++pos_;
        return text;
    }

    // The character a backslash escape stands for.
    char escaped() {
        // Each escape letter maps to the character at the same index in kMeanings.
        static constexpr std::string_view kEscapes = "\"\\nrt", kMeanings = "\"\\\n\r\t";
        ++pos_;
        if (pos_ >= line_.size()) fail("unterminated text");
        const size_t which = kEscapes.find(line_[pos_]);
        if (which == std::string_view::npos) fail("unknown escape");
        ++pos_;
        return kMeanings[which];
    }

    // -12, 1.9, .5: digits with at most one decimal point, after an optional minus.
    Argument number() {
        const size_t start = pos_;
        if (peek() == '-') ++pos_;
        size_t digits = 0;
        bool point = false;
        // Example: "-1.2.3" reads "-1.2" and stops at the second point; argumentList then fails
        // with "expected ')'". A lone "-" or "." has no digits and fails.
        while (pos_ < line_.size() && (isDigit(line_[pos_]) || (line_[pos_] == '.' && !point))) {
            point = point || line_[pos_] == '.';
            digits += isDigit(line_[pos_]) ? 1 : 0;
            ++pos_;
        }
        if (digits == 0) fail("expected a number");
        Argument number{Argument::Kind::Number, std::string(line_.substr(start, pos_ - start))};
        // text keeps the number exactly as written, and number holds its parsed value.
        std::from_chars(number.text.data(), number.text.data() + number.text.size(), number.number);
        return number;
    }

    Argument file() {
        // Skips the four letters matched by argument(); blanks may follow, as in File ( "p" ).
        pos_ += 4;
        skipBlanks();
        expect('(');
        skipBlanks();
        if (atEnd() || peek() != '"') fail("File expects a path in double quotes");
        std::string path = quotedText();
        skipBlanks();
        expect(')');
        return {Argument::Kind::File, std::move(path)};
    }

    std::string_view line_;
    size_t pos_ = 0;
};

}  // namespace

std::optional<Statement> parseLine(std::string_view line) {
    // A fresh parser per line, so no state carries from one line to the next.
    return LineParser(line).statement();
}

}  // namespace brisvane::fmhost
