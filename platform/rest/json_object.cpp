#include "platform/rest/json_object.h"

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <new>
#include <numeric>
#include <optional>
#include <type_traits>
#include <utility>

#include "platform/text/utf.h"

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

namespace {

// The closing quote of the string opened at `open`: one not preceded by an
// odd run of backslashes; none when the text ends first. Long texts (a Base64
// attachment) pass at memchr's pace.
const char* closingQuote(const char* open, const char* end) {
    for (const char* close = open;;) {
        close = static_cast<const char*>(std::memchr(close + 1, '"', end - close - 1));
        if (close == nullptr) return nullptr;
        size_t backslashes = 0;
        for (const char* b = close - 1; b > open && *b == '\\'; --b) ++backslashes;
        if (backslashes % 2 == 0) return close;
    }
}

// Calls `visit(at, end)` on each character of the text outside its strings,
// in order, until it answers false (then false). A string left open ends the
// scan: the text is not JSON anyway.
template <class Visit>
bool everyCharOutsideStrings(std::string_view text, Visit visit) {
    const char* const end = text.data() + text.size();
    for (const char* at = text.data(); at < end; ++at) {
        if (*at == '"') {
            at = closingQuote(at, end);
            if (at == nullptr) return true;
        } else if (!visit(at, end)) {
            return false;
        }
    }
    return true;
}

// Whether the array or object opened at `open` is empty: it holds no first value.
bool opensEmpty(const char* open, const char* end) {
    const char* next = open + 1;
    while (next < end && (*next == ' ' || *next == '\n' || *next == '\r' || *next == '\t')) {
        ++next;
    }
    return next < end && (*next == ']' || *next == '}');
}

}  // namespace

bool nestsWithin(std::string_view text, size_t bound) {
    size_t depth = 0;
    return everyCharOutsideStrings(text, [&](const char* at, const char*) {
        if (*at == '[' || *at == '{') return ++depth <= bound;
        if ((*at == ']' || *at == '}') && depth > 0) --depth;
        return true;
    });
}

bool valuesWithin(std::string_view text, size_t bound) {
    if (text.size() <= bound) return true;
    size_t values = 1;
    return everyCharOutsideStrings(text, [&](const char* at, const char* end) {
        if (*at == ',') return ++values <= bound;
        if (*at != '[' && *at != '{') return true;
        return opensEmpty(at, end) || ++values <= bound;
    });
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

// The last element or member's value of an array or object; none for an
// empty one or any other value.
template <class Document>
Document* lastInside(Document& value) {
    if (value.is_array()) {
        auto& elements = value.template get_ref<typename Document::array_t&>();
        return elements.empty() ? nullptr : &elements.back();
    }
    if (value.is_object()) {
        auto& members = value.template get_ref<typename Document::object_t&>();
        return members.empty() ? nullptr : &std::prev(members.end())->second;
    }
    return nullptr;
}

template <class Document>
void removeLastInside(Document& value) {
    if (value.is_array()) {
        value.template get_ref<typename Document::array_t&>().pop_back();
    } else {
        auto& members = value.template get_ref<typename Document::object_t&>();
        members.erase(std::prev(members.end()));
    }
}

// Frees a document from its innermost arrays and objects outwards, so that
// none is destroyed while it holds anything. The JSON library's destructor
// gathers what a container holds into a list of its own before freeing it:
// with memory run out, that throws where nothing may, and the process ends.
// The path down is at most kMaxJsonDepth containers deep, as the builder
// makes them, and is kept in a fixed array.
template <class Document>
void dismantle(Document& document) noexcept {
    std::array<Document*, kMaxJsonDepth + 1> path;
    size_t depth = 0;
    path[depth++] = &document;
    while (depth > 0) {
        Document& top = *path[depth - 1];
        Document* last = lastInside(top);
        if (last == nullptr) {
            --depth;
        } else if (lastInside(*last) != nullptr && depth < path.size()) {
            path[depth++] = last;
        } else {
            removeLastInside(top);
        }
    }
}

// Below this many members an object is searched for a repeated name pair by
// pair; from it on its names are sorted.
constexpr size_t kSortedMembers = 16;

template <class Member>
bool fewNamesRepeat(const Member* member, size_t count) {
    for (size_t i = 1; i < count; ++i) {
        for (size_t j = 0; j < i; ++j) {
            if (member[i].first == member[j].first) return true;
        }
    }
    return false;
}

// Moves the members read for an object into it: each name once, in the
// place it first came, holding the value it came with last. Repeated names
// are found by sorting the members' places by name: n log n comparisons
// whatever the names are, where a hash table of them would be quadratic on
// names a server chose to share one hash value. All memory is taken before
// anything moves; what stays behind (a repeated name's earlier values) is
// the caller's to free.
template <class Members, class Member>
void moveMembers(Members& members, Member* member, size_t count) {
    std::vector<size_t> valueAt;  // empty: every place keeps its own value
    size_t names = count;
    if (count >= kSortedMembers || fewNamesRepeat(member, count)) {
        std::vector<size_t> places(count);
        std::iota(places.begin(), places.end(), size_t{0});
        // The places of one name stay in the order they came.
        std::sort(places.begin(), places.end(), [member](size_t a, size_t b) {
            const int order = member[a].first.compare(member[b].first);
            return order < 0 || (order == 0 && a < b);
        });
        const auto sameName = [&](size_t i) {
            return member[places[i]].first == member[places[i - 1]].first;
        };
        size_t repeat = 1;
        while (repeat < count && !sameName(repeat)) ++repeat;
        if (repeat < count) {
            // For a name's first place, where its last value stands; `count`
            // for a place that repeats an earlier name.
            valueAt.assign(count, count);
            names = 0;
            for (size_t run = 0; run < count; ++names) {
                size_t end = run + 1;
                while (end < count && sameName(end)) ++end;
                valueAt[places[run]] = places[end - 1];
                run = end;
            }
        }
    }
    members.reserve(names);
    for (size_t i = 0; i < count; ++i) {
        const size_t from = valueAt.empty() ? i : valueAt[i];
        if (from != count)
            members.emplace_back(std::move(member[i].first), std::move(member[from].second));
    }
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
// does, without recursion, and refuses nesting past kMaxJsonDepth. An
// ordered object's members are gathered as they come and moved into it,
// repeated names merged, when it closes: an object is built in time linear
// in its size, and never grown member by member (its members, whose names
// cannot move, would be copied whole at each growth). The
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
            const Open& top = open_.back();
            moveMembers(*top.members, pending_.data() + top.pendingFrom,
                        pending_.size() - top.pendingFrom);
            for (size_t i = top.pendingFrom; i < pending_.size(); ++i)
                dismantle(pending_[i].second);
            pending_.erase(pending_.begin() + static_cast<ptrdiff_t>(top.pendingFrom),
                           pending_.end());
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

    // What was built and not taken (a refused text, memory run out) is freed
    // without taking more memory.
    ~TreeBuilder() {
        dismantle(root_);
        for (auto& member : pending_) dismantle(member.second);
    }

private:
    // Whether an object keeps its members in order (ordered_json) rather
    // than sorted by name (json).
    static constexpr bool kKeepsOrder = requires(object_t & members) {
        members.emplace_back(string_t(), Document());
    };

    // An array or object being filled: one of the two is set. An ordered
    // object's members wait in pending_ from pendingFrom on.
    struct Open {
        array_t* elements;
        object_t* members;
        size_t pendingFrom;
    };

    // The value made where it belongs, without a temporary: the root, the
    // next element, or the member named last.
    template <class Value>
    Document& place(Value&& value) {
        if (open_.empty()) return root_ = Document(std::forward<Value>(value));
        const Open& top = open_.back();
        if (top.elements != nullptr) return top.elements->emplace_back(std::forward<Value>(value));
        if constexpr (kKeepsOrder) {
            return pending_.emplace_back(std::move(name_), std::forward<Value>(value)).second;
        } else {
            // Sorted by name: the member named before takes the new value.
            return (*top.members)[std::move(name_)] = Document(std::forward<Value>(value));
        }
    }

    bool open(typename Document::value_t type, size_t size) {
        if (open_.size() >= kMaxJsonDepth) return false;
        Document& container = place(type);
        if (type == Document::value_t::object) {
            // An ordered object is sized when it closes.
            open_.push_back({nullptr, &container.template get_ref<object_t&>(), pending_.size()});
        } else {
            auto& elements = container.template get_ref<array_t&>();
            reserveFor(elements, size);
            open_.push_back({&elements, nullptr, 0});
        }
        return true;
    }

    Document root_;
    std::vector<Open> open_;  // the arrays and objects being filled, outermost first
    string_t name_;           // the name of the member whose value comes next
    std::vector<std::pair<string_t, Document>> pending_;  // open ordered objects' members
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

template <class Document>
Document readWithLibrary(std::string_view text) {
    TreeBuilder<Document> builder;
    if (!Document::sax_parse(text, &builder)) return Document(Document::value_t::discarded);
    return builder.take();
}

template <class Document>
Document readWithSimdjson(std::string_view text, size_t readableAfter) {
    thread_local dom::parser kept = boundedParser();
    std::optional<dom::parser> own;
    if (text.size() > kKeptParserBytes) own = boundedParser();
    dom::parser& parser = own ? *own : kept;
    if (parser.max_depth() != kSimdjsonDepth) return readWithLibrary<Document>(text);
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
            return readWithLibrary<Document>(text);
    }
}

}  // namespace

// Running out of memory fails this one reading: what the builder made is
// freed as the exception leaves it, and the caller gets a refusal.
template <class Document>
Document parseJsonWithLibrary(std::string_view text) {
    if (!valuesWithin(text)) return Document(Document::value_t::discarded);
    try {
        return readWithLibrary<Document>(text);
    } catch (const std::bad_alloc&) {
        return Document(Document::value_t::discarded);
    }
}

template <class Document>
Document parseJson(std::string_view text, size_t readableAfter) {
    // An empty text may have no buffer at all, which simdjson must not be given.
    if (text.empty() || !valuesWithin(text)) return Document(Document::value_t::discarded);
    try {
        return readWithSimdjson<Document>(text, readableAfter);
    } catch (const std::bad_alloc&) {
        return Document(Document::value_t::discarded);
    }
}

template Json parseJson<Json>(std::string_view text, size_t readableAfter);
template nlohmann::json parseJson<nlohmann::json>(std::string_view text, size_t readableAfter);
template Json parseJsonWithLibrary<Json>(std::string_view text);
template nlohmann::json parseJsonWithLibrary<nlohmann::json>(std::string_view text);

std::string serializeJson(const Json& json) {
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

namespace {

// Counts the bytes the library's writer hands it, keeps the first `keep` of
// them and lets the rest go.
class Tally final : public nlohmann::detail::output_adapter_protocol<char> {
public:
    explicit Tally(size_t keep) : keep_(keep) {}
    void write_character(char c) override { write_characters(&c, 1); }
    void write_characters(const char* s, std::size_t length) override {
        written_ += length;
        if (kept_.size() < keep_) kept_.append(s, std::min(length, keep_ - kept_.size()));
    }
    size_t written() const { return written_; }
    const std::string& kept() const { return kept_; }

private:
    const size_t keep_;
    size_t written_ = 0;
    std::string kept_;
};

// The document written as serializeJson writes it, into a tally.
std::shared_ptr<Tally> tallied(const Json& json, size_t keep) {
    auto tally = std::make_shared<Tally>(keep);
    nlohmann::detail::serializer<Json>(tally, ' ', Json::error_handler_t::replace)
        .dump(json, false, false, 0);
    return tally;
}

}  // namespace

std::string serializedExcerpt(const Json& json) {
    // One byte past the bound tells the excerpt that the text goes on.
    return text::excerpt(tallied(json, text::kExcerptBytes + 1)->kept());
}

size_t serializedSize(const Json& json) {
    return tallied(json, 0)->written();
}

}  // namespace brisvane::rest
