// One line of an fmhost script: it parses to a statement, to nothing (a blank
// or comment line), or raises SyntaxError, and a statement's call text is a
// piece of the line.
#include "fuzz/fuzz_input.h"
#include "host/console/script.h"

using namespace brisvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view line = fuzz::asText(data, size);
    try {
        const std::optional<fmhost::Statement> statement = fmhost::parseLine(line);
        if (statement) {
            fuzz::require(!statement->function.empty(), "a statement calls a function");
            fuzz::require(line.find(statement->callText) != std::string_view::npos,
                          "the call text is written in the line");
        }
    } catch (const fmhost::SyntaxError&) {
    }
    return 0;
}
