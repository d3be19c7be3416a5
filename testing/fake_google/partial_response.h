// The `fields` parameter of Google's APIs: a selection such as
// "nextPageToken,items(id,start/dateTime)" that keeps only those members of an
// answer. Arrays pass their elements through the same selection.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace brisvane::fake {

class FieldSelection {
public:
    // None when the text is not a selection ("items(id", "a,,b").
    static std::optional<FieldSelection> parse(std::string_view text);
    nlohmann::ordered_json apply(const nlohmann::ordered_json& value) const;

private:
    // Member name -> what to keep below it; an empty selection keeps all of it.
    std::map<std::string, FieldSelection> members_;

    friend class FieldSelectionParser;
};

}  // namespace brisvane::fake
