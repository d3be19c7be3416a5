// How the one-call functions read their list arguments: recipients and
// attachment paths are written as one text, the entries separated by ";".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace brisvane {

// The pieces between the ";" of a list, untrimmed and in order: an empty text
// gives one empty piece, and a ";" at either end or two in a row give empty
// pieces.
std::vector<std::string> splitAtSemicolons(std::string_view list);

// A recipient list as a header's address list: the pieces between ";" joined
// by ", ", untrimmed. An empty piece still adds its separator once something
// precedes it.
std::string joinedAddresses(std::string_view list);

// The file name of a path: what follows its last "/", the whole path when it
// has none.
std::string lastPathComponent(const std::string& path);

}  // namespace brisvane
