/*
 * Reads the one-call list arguments: recipient lists become address header text, and attachment
 * path lists are split and each path cut down to its file name.
 */
#include "engine/one_call_arguments.h"

#include "platform/text/objc.h"

namespace brisvane {

std::vector<std::string> splitAtSemicolons(std::string_view list) {
    return text::split(list, ";");
}

std::string joinedAddresses(std::string_view list) {
    std::string joined;
    for (const std::string& piece : splitAtSemicolons(list)) {
        if (!joined.empty()) joined += ", ";
        joined += piece;
    }
    return joined;
}

std::string lastPathComponent(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    // A path ending in "/", as in "dir/", gives an empty name.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace brisvane
