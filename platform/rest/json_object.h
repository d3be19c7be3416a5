// Typed views over the JSON documents of Google's REST APIs. A view holds a
// shared reference to its document (or to a node inside it) and reads and
// writes it in place: nothing is copied into fields, so members this system
// does not know survive a read-modify-write untouched. Element views of an
// array stay valid while that array keeps its size.
#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brisvane::rest {

using Json = nlohmann::ordered_json;

class JsonObject {
public:
    JsonObject();  // a new document holding {}
    explicit JsonObject(Json json);
    explicit JsonObject(std::shared_ptr<Json> node);

    Json& json() { return *node_; }
    const Json& json() const { return *node_; }
    const std::shared_ptr<Json>& node() const { return node_; }

    // "id", the identifier of most Google resources.
    std::optional<std::string> identifier() const { return stringValue("id"); }
    void setIdentifier(std::string id) { setValue("id", std::move(id)); }

    bool has(std::string_view key) const { return member(key) != nullptr; }
    std::optional<std::string> stringValue(std::string_view key) const;
    // A number, or a decimal text as Google writes 64-bit numbers.
    std::optional<int64_t> int64Value(std::string_view key) const;
    std::optional<bool> boolValue(std::string_view key) const;
    // The texts of an array member; none when absent.
    std::vector<std::string> stringValues(std::string_view key) const;

    void setValue(std::string_view key, Json value);
    void removeValue(std::string_view key);

    // A view of an object member, sharing this document.
    template <class View>
    std::optional<View> objectValue(std::string_view key) const {
        const Json* found = member(key);
        if (found == nullptr || !found->is_object()) return std::nullopt;
        return View(alias(*found));
    }

    // Views of the objects of an array member, in order, sharing this document.
    template <class View>
    std::vector<View> objectValues(std::string_view key) const {
        std::vector<View> views;
        const Json* found = member(key);
        if (found == nullptr || !found->is_array()) return views;
        views.reserve(found->size());
        for (const Json& element : *found) {
            if (element.is_object()) views.emplace_back(alias(element));
        }
        return views;
    }

    // The same node seen through another view.
    template <class View>
    View as() const {
        return View(node_);
    }

    // A view of a deep copy: a document of its own.
    template <class View = JsonObject>
    View copy() const {
        return View(Json(*node_));
    }

    std::string serialized() const;

protected:
    const Json* member(std::string_view key) const;

private:
    std::shared_ptr<Json> alias(const Json& inside) const {
        return std::shared_ptr<Json>(node_, const_cast<Json*>(&inside));
    }

    std::shared_ptr<Json> node_;
};

// A number, or a decimal text as Google writes 64-bit numbers; none for
// anything else and for what does not fit in 64 bits.
std::optional<int64_t> int64Of(const Json& value);

// How deep arrays and objects may nest in a document this system reads: far
// beyond anything Google answers (a message's part tree is a few levels), and
// shallow enough that the JSON library's recursive copies, comparisons and
// writes of a document stay small on any thread's stack.
inline constexpr size_t kMaxJsonDepth = 512;

// Whether the text nests arrays and objects no deeper than `bound`, by a scan
// of its brackets outside strings, without building anything. Up to the first
// place the text stops being JSON, the scan sees the nesting a parser sees.
bool nestsWithin(std::string_view text, size_t bound = kMaxJsonDepth);

// How many values (each number, text, true, false, null, array and object)
// a document this system reads may hold. Google's largest answers hold some
// 10^5: a page of 2,500 events or of 1,000 people with their fields, a
// contact group's 25,000 member names; a 10 MB message or a 25 MB attachment
// is a few values, one of them long. Twenty times the largest still reads,
// while a body packed with "[]" is refused before its tree (some 50 bytes a
// value) takes gigabytes and tens of seconds to build.
inline constexpr size_t kMaxJsonValues = size_t{1} << 21;

// Whether the text holds no more than `bound` values, by a count of the
// commas and of the brackets that open a non-empty array or object, outside
// strings (every value is the first of its text, array or object, or follows
// a comma), without building anything.
// A value takes a byte of the text at least, so a text no longer than the
// bound passes unscanned.
bool valuesWithin(std::string_view text, size_t bound = kMaxJsonValues);

// The document a text holds, or a discarded value when it is not JSON,
// nests deeper than kMaxJsonDepth (whatever the innermost level holds), holds
// more than kMaxJsonValues values, or when memory runs out while it is read
// (what was built is freed without taking more). Every
// answer, error body and session text is read through here, so no document
// too deep to handle is ever built. The document is the one the JSON
// library's own parser builds (members in the order sent, a member named
// twice keeps its first place and its last value), but the text is scanned by
// simdjson and the tree built in one pass, each array and object made at its
// final size, in time linear in the text however wide an object is; what
// simdjson refuses is left to parseJsonWithLibrary(). `readableAfter` says how
// many bytes past the text's end may be read (a body's spare capacity): with
// enough of them simdjson reads the text where it lies instead of a padded
// copy. Defined for Json and nlohmann::json.
template <class Document = Json>
Document parseJson(std::string_view text, size_t readableAfter = 0);

// The same reading by the JSON library's own parser: the same document or
// the same refusal, also linear in the text, only slower. parseJson() falls
// back to it for what simdjson does not take (a number beyond 64 bits, a
// byte order mark, text that is not JSON).
template <class Document = Json>
Document parseJsonWithLibrary(std::string_view text);

extern template Json parseJson<Json>(std::string_view text, size_t readableAfter);
extern template nlohmann::json parseJson<nlohmann::json>(std::string_view text,
                                                         size_t readableAfter);
extern template Json parseJsonWithLibrary<Json>(std::string_view text);
extern template nlohmann::json parseJsonWithLibrary<nlohmann::json>(std::string_view text);

// The JSON text of a document. Text that is not valid UTF-8 is written with
// U+FFFD in place of the bad bytes rather than failing.
std::string serializeJson(const Json& json);

// An error's quote of a document: its JSON text as text::excerpt cuts it,
// written without ever holding more than the excerpt, however large the
// document.
std::string serializedExcerpt(const Json& json);

// The length of the document's JSON text, counted without writing it out.
size_t serializedSize(const Json& json);

}  // namespace brisvane::rest
