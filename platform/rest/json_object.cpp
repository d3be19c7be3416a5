#include "platform/rest/json_object.h"

#include <simdjson.h>

#include <charconv>
#include <cstring>
#include <optional>
#include <type_traits>

namespace brisvane::rest {

namespace {

std::optional<int64_t> parseDecimal(const std::string& text) {
    int64_t value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
    return value;
}

}  // namespace

JsonObject::JsonObject() : node_(std::make_shared<Json>(Json::object())) {}

JsonObject::JsonObject(Json json) : node_(std::make_shared<Json>(std::move(json))) {}

JsonObject::JsonObject(std::shared_ptr<Json> node)
    : node_(node ? std::move(node) : std::make_shared<Json>(Json::object())) {}

const Json* JsonObject::member(std::string_view key) const {
    if (!node_->is_object()) return nullptr;
    auto found = node_->find(key);
    return found == node_->end() ? nullptr : &*found;
}

std::optional<std::string> JsonObject::stringValue(std::string_view key) const {
    const Json* found = member(key);
    if (found == nullptr || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

std::optional<int64_t> JsonObject::int64Value(std::string_view key) const {
    const Json* found = member(key);
    if (found == nullptr) return std::nullopt;
    return int64Of(*found);
}

std::optional<bool> JsonObject::boolValue(std::string_view key) const {
    const Json* found = member(key);
    if (found == nullptr || !found->is_boolean()) return std::nullopt;
    return found->get<bool>();
}

std::vector<std::string> JsonObject::stringValues(std::string_view key) const {
    std::vector<std::string> texts;
    const Json* found = member(key);
    if (found == nullptr || !found->is_array()) return texts;
    for (const Json& element : *found) {
        if (element.is_string()) texts.push_back(element.get<std::string>());
    }
    return texts;
}

void JsonObject::setValue(std::string_view key, Json value) {
    (*node_)[std::string(key)] = std::move(value);
}

void JsonObject::removeValue(std::string_view key) {
    if (node_->is_object()) node_->erase(std::string(key));
}

std::string JsonObject::serialized() const {
    return serializeJson(*node_);
}

std::optional<int64_t> int64Of(const Json& value) {
    if (value.is_number_integer()) {
        if (value.is_number_unsigned() && value.get<uint64_t>() > uint64_t(INT64_MAX)) {
            return std::nullopt;
        }
        return value.get<int64_t>();
    }
    if (value.is_string()) return parseDecimal(value.get_ref<const std::string&>());
    return std::nullopt;
}

bool nestsWithin(std::string_view text, size_t bound) {
    size_t depth = 0;
    const char* at = text.data();
    const char* const end = at + text.size();
    while (at < end) {
        switch (*at) {
            case '"': {
                // To the closing quote: one not preceded by an odd run of
                // backslashes. Long texts (a Base64 attachment) pass at memchr's pace.
                const char* close = at;
                for (;;) {
                    close = static_cast<const char*>(std::memchr(close + 1, '"', end - close - 1));
                    if (close == nullptr) return true;  // unterminated: not JSON anyway
                    size_t backslashes = 0;
                    for (const char* b = close - 1; b > at && *b == '\\'; --b) ++backslashes;
                    if (backslashes % 2 == 0) break;
                }
                at = close + 1;
                continue;
            }
            case '[':
            case '{':
                if (++depth > bound) return false;
                break;
            case ']':
            case '}':
                if (depth > 0) --depth;
                break;
            default:
                break;
        }
        ++at;
    }
    return true;
}

namespace {

namespace dom = simdjson::dom;

// Texts up to this size are read by one parser kept per thread; a larger one
// gets a parser of its own, so no thread holds a large one's buffers for good.
constexpr size_t kKeptParserBytes = size_t{1} << 20;

// An array or object being filled, and where its elements stand in the text.
template <class Document>
struct Open {
    Document* node;
    bool isObject;
    dom::array::iterator element, elementsEnd;
    dom::object::iterator member, membersEnd;
};

// The slot that a member named `key` of `object` takes: its first place when
// the name came before, else a new last member.
template <class Document>
Document& memberSlot(Document& object, std::string_view key) {
    auto& members = object.template get_ref<typename Document::object_t&>();
    if constexpr (requires { members.emplace_back(std::string(key), Document()); }) {
        for (auto& [name, value] : members) {
            if (name == key) return value;
        }
        return members.emplace_back(std::string(key), Document()).second;
    } else {
        return members[std::string(key)];
    }
}

template <class Container>
void reserveFor(Container& container, size_t size) {
    // A saturated count says only "at least this many".
    if constexpr (requires { container.reserve(size); }) {
        if (size < 0xFFFFFF) container.reserve(size);
    }
}

// Sets `slot` to the element's value. An array or object is set empty, at
// its size, and opened on `open` to be filled.
template <class Document>
void place(Document& slot, dom::element element, std::vector<Open<Document>>& open) {
    switch (element.type()) {
        case dom::element_type::ARRAY: {
            const dom::array array = element.get_array().value_unsafe();
            slot = Document::array();
            reserveFor(slot.template get_ref<typename Document::array_t&>(), array.size());
            open.push_back({&slot, false, array.begin(), array.end(), {}, {}});
            return;
        }
        case dom::element_type::OBJECT: {
            const dom::object object = element.get_object().value_unsafe();
            slot = Document::object();
            reserveFor(slot.template get_ref<typename Document::object_t&>(), object.size());
            open.push_back({&slot, true, {}, {}, object.begin(), object.end()});
            return;
        }
        case dom::element_type::INT64: {
            // The library reads a number without a sign as unsigned.
            const int64_t value = element.get_int64().value_unsafe();
            if (value >= 0) {
                slot = static_cast<uint64_t>(value);
            } else {
                slot = value;
            }
            return;
        }
        case dom::element_type::UINT64:
            slot = element.get_uint64().value_unsafe();
            return;
        case dom::element_type::DOUBLE:
            slot = element.get_double().value_unsafe();
            return;
        case dom::element_type::STRING:
            slot = typename Document::string_t(element.get_string().value_unsafe());
            return;
        case dom::element_type::BOOL:
            slot = element.get_bool().value_unsafe();
            return;
        case dom::element_type::NULL_VALUE:
            slot = nullptr;
            return;
    }
}

// The tree of a parsed document, built without recursion: each array or
// object is filled in turn from an explicit stack of the open ones.
template <class Document>
Document treeOf(dom::element root) {
    Document document;
    std::vector<Open<Document>> open;
    place(document, root, open);
    while (!open.empty()) {
        Open<Document>& top = open.back();
        if (top.isObject) {
            if (top.member == top.membersEnd) {
                open.pop_back();
                continue;
            }
            const dom::key_value_pair entry = *top.member;
            ++top.member;
            // `top` may move as `open` grows: nothing of it is used after this.
            place(memberSlot(*top.node, entry.key), entry.value, open);
        } else {
            if (top.element == top.elementsEnd) {
                open.pop_back();
                continue;
            }
            const dom::element element = *top.element;
            ++top.element;
            auto& elements = top.node->template get_ref<typename Document::array_t&>();
            place(elements.emplace_back(), element, open);
        }
    }
    return document;
}

// A parser that refuses nesting past kMaxJsonDepth, as nestsWithin() does.
// Should it fail to allocate, its bound differs and it is not used.
dom::parser boundedParser() {
    dom::parser parser;
    if (parser.allocate(4096, kMaxJsonDepth) != simdjson::SUCCESS) return dom::parser();
    return parser;
}

// The library's own reading of the text, for what simdjson does not read.
template <class Document>
Document libraryParse(std::string_view text) {
    if (!nestsWithin(text)) return Document(Document::value_t::discarded);
    return Document::parse(text, nullptr, false);
}

}  // namespace

template <class Document>
Document parseJson(std::string_view text) {
    // An empty text may have no buffer at all, which simdjson must not be given.
    if (text.empty()) return Document(Document::value_t::discarded);
    thread_local dom::parser kept = boundedParser();
    std::optional<dom::parser> own;
    if (text.size() > kKeptParserBytes) own = boundedParser();
    dom::parser& parser = own ? *own : kept;
    if (parser.max_depth() != kMaxJsonDepth) return libraryParse<Document>(text);
    dom::element root;
    switch (parser.parse(text.data(), text.size()).get(root)) {
        case simdjson::SUCCESS:
            return treeOf<Document>(root);
        case simdjson::DEPTH_ERROR:
            return Document(Document::value_t::discarded);
        default:
            // Not JSON, or JSON simdjson does not take (a number beyond 64
            // bits, a byte order mark): the library's parser has the last word.
            return libraryParse<Document>(text);
    }
}

template Json parseJson<Json>(std::string_view text);
template nlohmann::json parseJson<nlohmann::json>(std::string_view text);

std::string serializeJson(const Json& json) {
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace brisvane::rest
