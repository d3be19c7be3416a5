// A URL path template of Google's discovery documents: "{name}" stands for one
// path segment, "{+name}" (reserved expansion) for one or more.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brisvane::fake {

class PathTemplate {
public:
    explicit PathTemplate(std::string text);

    const std::string& text() const { return text_; }
    // Characters outside the variables: the more, the more specific the template.
    size_t literalLength() const { return literalLength_; }
    // The variables' values, percent-decoded, when the raw (still encoded) path matches.
    std::optional<std::map<std::string, std::string>> match(std::string_view rawPath) const;

private:
    struct Piece {
        bool variable = false;
        bool reserved = false;  // may span "/"
        std::string text;       // the literal, or the variable's name
    };
    bool matchFrom(size_t piece, std::string_view rawPath, size_t position,
                   std::vector<std::string_view>& values) const;

    std::string text_;
    std::vector<Piece> pieces_;
    size_t literalLength_ = 0;
};

}  // namespace brisvane::fake
