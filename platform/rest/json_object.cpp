#include "platform/rest/json_object.h"

#include <simdjson.h>

#include <charconv>
#include <cstring>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <utility>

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

// simdjson's bound: its count leaves out an empty innermost container, so one
// level more lets every document of kMaxJsonDepth levels through, and what
// it still lets past the bound the builder refuses.
constexpr size_t kSimdjsonDepth = kMaxJsonDepth + 1;

// Below this many members an object is searched for a repeated name pair by
// pair; from it on by a hash of the names, so the search stays linear.
constexpr size_t kHashedMembers = 16;

template <class Members>
bool namesRepeat(const Members& members) {
    const size_t count = members.size();
    if (count < kHashedMembers) {
        const auto* member = members.data();  // ordered_map hides the vector's []
        for (size_t i = 1; i < count; ++i) {
            for (size_t j = 0; j < i; ++j) {
                if (member[i].first == member[j].first) return true;
            }
        }
        return false;
    }
    // Open addressing over the members' places: one allocation, whatever the
    // count. A slot holds a place plus one; 0 is free.
    size_t slots = 1;
    while (slots < 2 * count) slots <<= 1;
    std::vector<size_t> table(slots, 0);
    const auto* member = members.data();
    const std::hash<std::string_view> hash;
    for (size_t i = 0; i < count; ++i) {
        const std::string_view name = member[i].first;
        for (size_t at = hash(name) & (slots - 1);; at = (at + 1) & (slots - 1)) {
            if (table[at] == 0) {
                table[at] = i + 1;
                break;
            }
            if (member[table[at] - 1].first == name) return true;
        }
    }
    return false;
}

// Each name once, in the place it first came, holding the value it came with
// last.
template <class Members>
void mergeRepeatedNames(Members& members) {
    const size_t count = members.size();
    auto* member = members.data();  // ordered_map hides the vector's []
    std::unordered_map<std::string_view, size_t> firstPlace;
    firstPlace.reserve(count);
    // For a name's first place, where its last value stands; `count` for a
    // place that repeats an earlier name.
    std::vector<size_t> valueAt(count, count);
    for (size_t i = 0; i < count; ++i) {
        valueAt[firstPlace.try_emplace(member[i].first, i).first->second] = i;
    }
    Members kept;
    kept.reserve(firstPlace.size());
    for (size_t i = 0; i < count; ++i) {
        if (valueAt[i] != count)
            kept.emplace_back(member[i].first, std::move(member[valueAt[i]].second));
    }
    members.swap(kept);
}

template <class Container>
void reserveFor(Container& container, size_t size) {
    // A saturated count says only "at least this many"; the library's parser
    // gives no count at all (the largest size_t).
    if constexpr (requires { container.reserve(size); }) {
        if (size < 0xFFFFFF) container.reserve(size);
    }
}

// Builds a document from a reading's events as the library's own parser
// does, without recursion, and refuses nesting past kMaxJsonDepth. Each
// member is appended as it comes and an object's repeated names are merged
// when it closes, so an object is built in time linear in its size. The
// library's parser drives it as its SAX handler, the simdjson walk below by
// the same calls.
template <class Document>
class TreeBuilder {
public:
    using number_integer_t = typename Document::number_integer_t;
    using number_unsigned_t = typename Document::number_unsigned_t;
    using number_float_t = typename Document::number_float_t;
    using string_t = typename Document::string_t;
    using binary_t = typename Document::binary_t;
    using array_t = typename Document::array_t;
    using object_t = typename Document::object_t;

    template <class Value>
    bool value(Value&& value) {
        place(std::forward<Value>(value));
        return true;
    }

    bool null() { return value(nullptr); }
    bool boolean(bool b) { return value(b); }
    bool number_integer(number_integer_t n) { return value(n); }
    bool number_unsigned(number_unsigned_t n) { return value(n); }
    bool number_float(number_float_t n, const string_t&) { return value(n); }
    bool string(string_t& text) { return value(std::move(text)); }
    bool binary(binary_t&) { return false; }  // never in JSON text

    bool start_object(size_t size) { return open(Document::value_t::object, size); }
    bool key(string_t& name) {
        name_ = std::move(name);
        return true;
    }
    bool key(std::string_view name) {
        name_.assign(name);
        return true;
    }
    bool end_object() {
        if constexpr (kKeepsOrder) {
            auto& members = *open_.back().members;
            if (namesRepeat(members)) mergeRepeatedNames(members);
        }
        open_.pop_back();
        return true;
    }

    bool start_array(size_t size) { return open(Document::value_t::array, size); }
    bool end_array() {
        open_.pop_back();
        return true;
    }

    bool parse_error(size_t, const std::string&, const typename Document::exception&) {
        return false;
    }

    Document take() { return std::move(root_); }

private:
    // Whether an object keeps its members in order (ordered_json) rather
    // than sorted by name (json).
    static constexpr bool kKeepsOrder = requires(object_t & members) {
        members.emplace_back(string_t(), Document());
    };

    // An array or object being filled: one of the two is set.
    struct Open {
        array_t* elements;
        object_t* members;
    };

    // The value made where it belongs, without a temporary: the root, the
    // next element, or the member named last.
    template <class Value>
    Document& place(Value&& value) {
        if (open_.empty()) return root_ = Document(std::forward<Value>(value));
        const Open& top = open_.back();
        if (top.elements != nullptr) return top.elements->emplace_back(std::forward<Value>(value));
        if constexpr (kKeepsOrder) {
            return top.members->emplace_back(std::move(name_), std::forward<Value>(value)).second;
        } else {
            // Sorted by name: the member named before takes the new value.
            return (*top.members)[std::move(name_)] = Document(std::forward<Value>(value));
        }
    }

    bool open(typename Document::value_t type, size_t size) {
        if (open_.size() >= kMaxJsonDepth) return false;
        Document& container = place(type);
        if (type == Document::value_t::object) {
            auto& members = container.template get_ref<object_t&>();
            reserveFor(members, size);
            open_.push_back({nullptr, &members});
        } else {
            auto& elements = container.template get_ref<array_t&>();
            reserveFor(elements, size);
            open_.push_back({&elements, nullptr});
        }
        return true;
    }

    Document root_;
    std::vector<Open> open_;  // the arrays and objects being filled, outermost first
    string_t name_;           // the name of the member whose value comes next
};

// Hands a document simdjson has read to the builder, without recursion:
// an explicit stack holds where each open array and object stands.
template <class Document>
bool walk(dom::element root, TreeBuilder<Document>& builder) {
    struct Open {
        bool isObject;
        dom::array::iterator element, elementsEnd;
        dom::object::iterator member, membersEnd;
    };
    std::vector<Open> open;
    auto enter = [&](dom::element element) {
        switch (element.type()) {
            case dom::element_type::ARRAY: {
                const dom::array array = element.get_array().value_unsafe();
                if (!builder.start_array(array.size())) return false;
                open.push_back({false, array.begin(), array.end(), {}, {}});
                return true;
            }
            case dom::element_type::OBJECT: {
                const dom::object object = element.get_object().value_unsafe();
                if (!builder.start_object(object.size())) return false;
                open.push_back({true, {}, {}, object.begin(), object.end()});
                return true;
            }
            case dom::element_type::INT64: {
                // The library reads a number without a sign as unsigned.
                const int64_t value = element.get_int64().value_unsafe();
                if (value >= 0) return builder.value(static_cast<uint64_t>(value));
                return builder.value(value);
            }
            case dom::element_type::UINT64:
                return builder.value(element.get_uint64().value_unsafe());
            case dom::element_type::DOUBLE:
                return builder.value(element.get_double().value_unsafe());
            case dom::element_type::STRING:
                return builder.value(
                    typename Document::string_t(element.get_string().value_unsafe()));
            case dom::element_type::BOOL:
                return builder.value(element.get_bool().value_unsafe());
            case dom::element_type::NULL_VALUE:
                return builder.value(nullptr);
        }
        return false;
    };
    if (!enter(root)) return false;
    while (!open.empty()) {
        // `top` may move as `open` grows: nothing of it is used after enter().
        Open& top = open.back();
        if (top.isObject) {
            if (top.member == top.membersEnd) {
                open.pop_back();
                builder.end_object();
                continue;
            }
            const dom::key_value_pair entry = *top.member;
            ++top.member;
            builder.key(entry.key);
            if (!enter(entry.value)) return false;
        } else {
            if (top.element == top.elementsEnd) {
                open.pop_back();
                builder.end_array();
                continue;
            }
            const dom::element element = *top.element;
            ++top.element;
            if (!enter(element)) return false;
        }
    }
    return true;
}

// A parser whose bound is kSimdjsonDepth. Should it fail to allocate, its
// bound differs and it is not used.
dom::parser boundedParser() {
    dom::parser parser;
    if (parser.allocate(4096, kSimdjsonDepth) != simdjson::SUCCESS) return dom::parser();
    return parser;
}

}  // namespace

template <class Document>
Document parseJsonWithLibrary(std::string_view text) {
    TreeBuilder<Document> builder;
    if (!Document::sax_parse(text, &builder)) return Document(Document::value_t::discarded);
    return builder.take();
}

template <class Document>
Document parseJson(std::string_view text, size_t readableAfter) {
    // An empty text may have no buffer at all, which simdjson must not be given.
    if (text.empty()) return Document(Document::value_t::discarded);
    thread_local dom::parser kept = boundedParser();
    std::optional<dom::parser> own;
    if (text.size() > kKeptParserBytes) own = boundedParser();
    dom::parser& parser = own ? *own : kept;
    if (parser.max_depth() != kSimdjsonDepth) return parseJsonWithLibrary<Document>(text);
    dom::element root;
    const bool padded = readableAfter >= simdjson::SIMDJSON_PADDING;
    switch (parser.parse(text.data(), text.size(), !padded).get(root)) {
        case simdjson::SUCCESS: {
            TreeBuilder<Document> builder;
            if (!walk(root, builder)) return Document(Document::value_t::discarded);
            return builder.take();
        }
        case simdjson::DEPTH_ERROR:
            return Document(Document::value_t::discarded);
        default:
            // Not JSON, or JSON simdjson does not take (a number beyond 64
            // bits, a byte order mark): the library's parser has the last word.
            return parseJsonWithLibrary<Document>(text);
    }
}

template Json parseJson<Json>(std::string_view text, size_t readableAfter);
template nlohmann::json parseJson<nlohmann::json>(std::string_view text, size_t readableAfter);
template Json parseJsonWithLibrary<Json>(std::string_view text);
template nlohmann::json parseJsonWithLibrary<nlohmann::json>(std::string_view text);

std::string serializeJson(const Json& json) {
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace brisvane::rest
