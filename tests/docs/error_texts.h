// Finds the error texts the sources hold: every message the code hands to an
// error record or a platform error, with its code where the code names it,
// and what every exception it throws says (a script reads that after
// "Exception: " or as the extended text of an operation's own message).
// A message joined with + from literals, constants, parameters and functions
// that return a joined text is read whole, with holes for the rest; a function
// that hands its parameters to an error makes its callers' arguments messages.
// It reads C++ as tokens (string literals joined, comments skipped), so a text
// split over lines or kept in a constant is found as well as one written in
// place.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace brisvane::testing {

struct ErrorText {
    // The text, with "…" where a part is only known when it runs (a number,
    // a path, the system's text of an errno): "Cannot open the file "…": …".
    std::string message;
    // None when the code is computed (an errno, a curl code, a variable).
    std::optional<long> code;
    // The message is the start of the text a script sees ("Exception: " and
    // what the exception says).
    bool prefix = false;
    // Where it was found, "file:line".
    std::string where;
    // The message's literal parts, in order, without the parts between them.
    std::vector<std::string> pieces;
};

struct ErrorTextScan {
    std::vector<ErrorText> texts;
    // Places that set an error whose message the sources do not hold (a
    // service's own message, the system's text of an errno): "file:line".
    std::vector<std::string> computed;
};

// Scans every .h and .cpp file under the given folders of `root`.
ErrorTextScan scanErrorTexts(const std::filesystem::path& root,
                             const std::vector<std::string>& folders);

}  // namespace brisvane::testing
