/*
 * Keeps query parameters as ordered name/value pairs in which a name may repeat. The integer and
 * boolean adders turn their value into text and append through the string adder, setParameter
 * removes before it appends, and lookup returns the first pair with a matching name.
 */
#include "platform/rest/query.h"

#include <algorithm>

namespace brisvane::rest {

void Query::addParameter(std::string name, std::string value) {
    parameters_.emplace_back(std::move(name), std::move(value));
}

void Query::addParameter(std::string name, int64_t value) {
    addParameter(std::move(name), std::to_string(value));
}

void Query::addBooleanParameter(std::string name, bool value) {
    addParameter(std::move(name), std::string(value ? "true" : "false"));
}

void Query::setParameter(const std::string& name, std::string value) {
    // Removing first leaves one entry, moved to the end: a=1,b=2,a=3 then setting a=4 gives
    // b=2,a=4.
    removeParameter(name);
    addParameter(name, std::move(value));
}

void Query::removeParameter(const std::string& name) {
    std::erase_if(parameters_, [&](const auto& p) { return p.first == name; });
}

std::optional<std::string> Query::parameter(const std::string& name) const {
    auto found = std::find_if(parameters_.begin(), parameters_.end(),
                              [&](const auto& p) { return p.first == name; });
    if (found == parameters_.end()) return std::nullopt;
    // With repeated names the earliest added value is returned.
    return found->second;
}

}  // namespace brisvane::rest
