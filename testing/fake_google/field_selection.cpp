/*
 * Parses a partial-response field selection into a tree of FieldSelection nodes and prunes JSON
 * values by that tree. parse drives parseList and parseItem, which walk the text with one shared
 * index; each name creates or reuses a child in members_, and a name with nothing after it marks
 * that child whole_. apply walks a JSON value alongside the tree: a whole node or one holding "*"
 * keeps the value, arrays are pruned element by element, and objects keep only the members that
 * are named.
 */
#include "testing/fake_google/field_selection.h"

namespace brisvane::fake {
namespace {

bool isDelimiter(char c) {
    return c == ',' || c == '(' || c == ')' || c == '/';
}

std::string_view trimSpaces(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

}  // namespace

std::optional<FieldSelection> FieldSelection::parse(std::string_view text) {
    FieldSelection selection;
    size_t at = 0;
    // The check at != text.size() rejects text the grammar left unread: for "a)b", parseList stops
    // at ')' after "a", so the result is none.
    if (!selection.parseList(text, at) || at != text.size()) return std::nullopt;
    return selection;
}

// item ("," item)*, up to a closing bracket or the end.
bool FieldSelection::parseList(std::string_view text, size_t& at) {
    if (!parseItem(text, at)) return false;
    while (at < text.size() && text[at] == ',') {
        if (!parseItem(text, ++at)) return false;
    }
    return true;
}

// name ("/" item | "(" list ")")?
bool FieldSelection::parseItem(std::string_view text, size_t& at) {
    const size_t start = at;
    while (at < text.size() && !isDelimiter(text[at])) ++at;
    const std::string_view name = trimSpaces(text.substr(start, at - start));
    if (name.empty()) return false;
    // Repeated names share one child, so "items(id),items(title)" gives a single items node that
    // has both id and title.
    FieldSelection& member = members_[std::string(name)];
    // "a/b/c" recurses into nested single items, and ++at steps over the slash before the next
    // name.
    if (at < text.size() && text[at] == '/') return member.parseItem(text, ++at);
    if (at < text.size() && text[at] == '(') {
        if (!member.parseList(text, ++at) || at >= text.size() || text[at] != ')') return false;
        ++at;
        return true;
    }
    // A name with no "/" or "(" after it is a leaf, which keeps its whole value.
    member.whole_ = true;
    return true;
}

nlohmann::ordered_json FieldSelection::apply(const nlohmann::ordered_json& value) const {
    // A "*" member keeps the entire value, whatever its sibling members are.
    if (whole_ || members_.count("*")) return value;
    if (value.is_array()) {
        nlohmann::ordered_json selected = nlohmann::ordered_json::array();
        for (const auto& element : value) selected.push_back(apply(element));
        return selected;
    }
    if (!value.is_object()) return value;
    nlohmann::ordered_json selected = nlohmann::ordered_json::object();
    for (const auto& [name, member] : value.items()) {
        const auto wanted = members_.find(name);
        if (wanted != members_.end()) selected[name] = wanted->second.apply(member);
    }
    return selected;
}

}  // namespace brisvane::fake
