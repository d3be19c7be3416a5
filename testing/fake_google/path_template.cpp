/*
 * Compiles a discovery path template into alternating literal and variable pieces and matches raw
 * request paths against them. The constructor splits the text once and counts literal characters.
 * match runs the backtracking matchFrom, which fills one view per piece, then percent-decodes only
 * the variable slots into a name-to-value map.
 */
#include "testing/fake_google/path_template.h"

#include <stdexcept>

#include "testing/fake_google/mime_codec.h"

namespace brisvane::fake {

PathTemplate::PathTemplate(std::string text) : text_(std::move(text)) {
    size_t pos = 0;
    while (pos < text_.size()) {
        const size_t open = text_.find('{', pos);
        // open != pos means literal text comes before the brace; when no brace remains, open is
        // npos and substr takes the rest of the text.
        if (open != pos) {
            pieces_.push_back(Piece{false, false, text_.substr(pos, open - pos)});
            literalLength_ += pieces_.back().text.size();
        }
        if (open == std::string::npos) break;
        const size_t close = text_.find('}', open);
        // An unclosed brace makes the template unusable, so construction throws instead of keeping
        // a partial piece list.
        if (close == std::string::npos) throw std::invalid_argument("unclosed variable: " + text_);
        std::string name = text_.substr(open + 1, close - open - 1);
        const bool reserved = name.starts_with("+");
        if (reserved) name.erase(0, 1);
        pieces_.push_back(Piece{true, reserved, std::move(name)});
        pos = close + 1;
    }
}

// Variables take as much as they can, giving back only what a later piece needs.
bool PathTemplate::matchFrom(size_t piece, std::string_view rawPath, size_t position,
                             std::vector<std::string_view>& values) const {
    // Succeeds only when the pieces and the path are used up together.
    if (piece == pieces_.size()) return position == rawPath.size();
    const Piece& current = pieces_[piece];
    if (!current.variable) {
        if (!rawPath.substr(position).starts_with(current.text)) return false;
        return matchFrom(piece + 1, rawPath, position + current.text.size(), values);
    }
    // A plain variable stops at the next "/", while a reserved one may reach the end of the path.
    const size_t slash = current.reserved ? std::string_view::npos : rawPath.find('/', position);
    // Because end > position, every variable takes at least one character. Example:
    // "/v1/{+name}:get" against "/v1/a/b:get" first tries name = "a/b:get". The literal ":get"
    // then fails, so name shrinks one character at a time until "a/b" leaves ":get".
    for (size_t end = slash == std::string_view::npos ? rawPath.size() : slash; end > position;
         --end) {
        values[piece] = rawPath.substr(position, end - position);
        if (matchFrom(piece + 1, rawPath, end, values)) return true;
    }
    return false;
}

std::optional<std::map<std::string, std::string>> PathTemplate::match(
    std::string_view rawPath) const {
    std::vector<std::string_view> values(pieces_.size());
    if (!matchFrom(0, rawPath, 0, values)) return std::nullopt;
    std::map<std::string, std::string> decoded;
    for (size_t i = 0; i < pieces_.size(); ++i) {
        // The views point into rawPath, which must still be alive here; decoding copies each value
        // into its own string.
        if (pieces_[i].variable) decoded[pieces_[i].text] = percentDecode(values[i], false);
    }
    return decoded;
}

}  // namespace brisvane::fake
