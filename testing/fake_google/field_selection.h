// The `fields` parameter of partial responses: "nextPageToken,items(id,title)",
// "items/id", "*". Members the selection does not name are left out of the answer;
// a selection applies to every element of an array.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace brisvane::fake {

class FieldSelection {
public:
    // None when the text breaks the grammar (an empty name, an unbalanced bracket).
    static std::optional<FieldSelection> parse(std::string_view text);

    nlohmann::ordered_json apply(const nlohmann::ordered_json& value) const;

private:
    bool parseList(std::string_view text, size_t& at);
    bool parseItem(std::string_view text, size_t& at);

    bool whole_ = false;  // the value as it is, every member kept
    std::map<std::string, FieldSelection> members_;
};

}  // namespace brisvane::fake
