// The list arguments of the one-call functions, read from any text: as a
// list of pieces, as a recipient list and as an attachment path. The pieces
// give the text back when put together again; a recipient list changes
// nothing but its separators; a file name is the end of its path.
#include <algorithm>
#include <string>

#include "engine/one_call_arguments.h"
#include "fuzz/fuzz_input.h"

using namespace brisvane;

namespace {

void checkPieces(const std::string& list) {
    const auto pieces = splitAtSemicolons(list);
    fuzz::require(pieces.size() == size_t(std::count(list.begin(), list.end(), ';')) + 1,
                  "one piece more than there are separators");
    std::string together;
    for (size_t i = 0; i < pieces.size(); ++i) {
        fuzz::require(pieces[i].find(';') == std::string::npos, "no piece holds a separator");
        if (i > 0) together += ';';
        together += pieces[i];
    }
    fuzz::require(together == list, "the pieces give the list back");
}

// Separators before the first character of an entry are dropped; every other
// one is written as ", ".
void checkRecipients(const std::string& list) {
    std::string expected;
    const size_t first = std::min(list.find_first_not_of(';'), list.size());
    for (char c : list.substr(first)) expected += c == ';' ? std::string(", ") : std::string(1, c);
    fuzz::require(joinedAddresses(list) == expected, "only the separators change");
}

void checkFileName(const std::string& path) {
    const std::string name = lastPathComponent(path);
    fuzz::require(name.find('/') == std::string::npos, "a file name holds no slash");
    fuzz::require(name.size() <= path.size() &&
                      path.compare(path.size() - name.size(), name.size(), name) == 0,
                  "a file name ends its path");
    fuzz::require(name == path || path[path.size() - name.size() - 1] == '/',
                  "a file name starts after a slash");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(fuzz::asText(data, size));
    checkPieces(text);
    checkRecipients(text);
    for (const std::string& path : splitAtSemicolons(text)) checkFileName(path);
    return 0;
}
