/*
 * Parses a `fields` selection into a tree of FieldSelection nodes and prunes JSON with it.
 * FieldSelectionParser is a recursive-descent parser over one string_view with a single cursor
 * `at_`. readList and readField call each other for "(...)" groups, and "/" recurses into a single
 * child. apply then walks the JSON and the tree together, keeping only the object members the tree
 * names.
 */
#include "testing/fake_google/partial_response.h"

namespace brisvane::fake {

class FieldSelectionParser {
public:
    explicit FieldSelectionParser(std::string_view text) : text_(text) {}

    std::optional<FieldSelection> parseAll() {
        FieldSelection selection;
        // Fails unless the whole text was consumed, so stray text after a valid list, as in "a)b",
        // yields none.
        if (!readList(selection) || at_ != text_.size()) return std::nullopt;
        return selection;
    }

private:
    // field ("," field)*
    bool readList(FieldSelection& into) {
        do {
            if (!readField(into)) return false;
        } while (take(','));
        return true;
    }

    // name ("/" field | "(" list ")")?
    bool readField(FieldSelection& into) {
        const std::string name = readName();
        if (name.empty()) return false;
        // operator[] merges repeated names: "a/b,a/c" gives one "a" node with the two children b
        // and c.
        FieldSelection& below = into.members_[name];
        if (take('/')) return readField(below);
        if (take('(')) return readList(below) && take(')');
        return true;
    }

    std::string readName() {
        const size_t start = at_;
        // A name runs to the next delimiter; spaces are not delimiters and stay part of the name.
        while (at_ < text_.size() && text_[at_] != ',' && text_[at_] != '/' && text_[at_] != '(' &&
               text_[at_] != ')') {
            ++at_;
        }
        return std::string(text_.substr(start, at_ - start));
    }

    bool take(char c) {
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }

    std::string_view text_;
    size_t at_ = 0;
};

std::optional<FieldSelection> FieldSelection::parse(std::string_view text) {
    return FieldSelectionParser(text).parseAll();
}

nlohmann::ordered_json FieldSelection::apply(const nlohmann::ordered_json& value) const {
    // An empty node keeps the whole value, which is how a leaf name keeps everything beneath it.
    if (members_.empty()) return value;
    if (value.is_array()) {
        nlohmann::ordered_json kept = nlohmann::ordered_json::array();
        for (const auto& element : value) kept.push_back(apply(element));
        return kept;
    }
    if (!value.is_object()) return value;
    nlohmann::ordered_json kept = nlohmann::ordered_json::object();
    for (const auto& [name, member] : value.items()) {
        const auto selected = members_.find(name);
        // Members that are not named are dropped, and kept members stay in the order of the input
        // value.
        if (selected != members_.end()) kept[name] = selected->second.apply(member);
    }
    return kept;
}

}  // namespace brisvane::fake
