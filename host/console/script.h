// fmhost's script language: one call per line, written as in a FileMaker
// calculation, optionally kept in a variable:
//     $folder = ZORV_OpenFolder("INBOX"; "mail")   # a comment
// Arguments are texts in double quotes (escapes \" \\ \n \r \t), numbers,
// $variables and File("path"); they are separated by ";" or ",".
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace brisvane::fmhost {

struct Argument {
    enum class Kind { Text, Number, Variable, File };
    Kind kind = Kind::Text;
    std::string text;  // the text, the variable's name or the file's path
    long double number = 0;
};

struct Statement {
    std::optional<std::string> variable;  // set by "$name = CALL"
    std::string function;
    std::vector<Argument> args;
    std::string callText;  // the call as written, without the variable
};

class SyntaxError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parses one line; answers nothing for a blank or comment line and throws
// SyntaxError for anything else that is not one statement.
std::optional<Statement> parseLine(std::string_view line);

}  // namespace brisvane::fmhost
