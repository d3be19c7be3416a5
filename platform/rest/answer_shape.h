// What the typed views read of an answer: each member by its key and the JSON
// type its reader takes. A reader takes a member of another type as absent,
// so an answer that is not the resource would pass for one without those
// members; reading it as the view fails instead. Members no view reads, and
// missing ones, are fine, as they are for the service.
#pragma once

#include <concepts>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>

#include "platform/error/platform_error.h"
#include "platform/rest/json_object.h"

namespace brisvane::rest {

enum class MemberType {
    text,     // a string
    integer,  // an integer of 64 bits, or its decimal text, as Google writes 64-bit numbers
    flag,     // true or false
    object,   // an object, of the inner shape when one is given
    objects,  // an array of objects, each of the inner shape when one is given
    texts,    // an array of strings
};

struct AnswerShape;

struct ShapeMember {
    std::string_view key;
    MemberType type;
    const AnswerShape* inner = nullptr;
};

struct AnswerShape {
    std::span<const ShapeMember> members;
};

// Whether the document is an object whose members, down through the inner
// shapes, have the shape's types; null counts as absent. Nested objects are
// walked without recursion, so a deep part tree cannot exhaust the stack.
bool conformsTo(const Json& document, const AnswerShape& shape);

// The answer of a method that answers nothing: a deletion, a batch deletion,
// a method whose answer is the members-less "Empty". Its body, empty or not,
// is never read.
class Empty : public JsonObject {
public:
    using JsonObject::JsonObject;
};

// A view that says what it reads of an answer.
template <class View>
concept ShapedView = requires {
    { View::kShape } -> std::convertible_to<const AnswerShape&>;
};

// The error the platform reports for a 2xx answer it cannot read; its
// details, an excerpt of the answer (text::excerpt).
PlatformError unreadableAnswer(std::optional<std::string_view> answer);

// Why the answer of a query typed View cannot be read as one: an empty answer
// to a method that answers a resource, or members of the wrong type. None
// when it can, and always for untyped JSON.
template <class View>
std::optional<PlatformError> unreadableAs(const std::optional<Json>& answer) {
    if constexpr (std::is_same_v<View, Json> || std::is_base_of_v<Empty, View>) {
        return std::nullopt;
    } else {
        if (!answer) return unreadableAnswer(std::nullopt);
        if constexpr (ShapedView<View>) {
            // No details: the answer may be huge, or nested too deep to write out.
            if (!conformsTo(*answer, View::kShape)) return unreadableAnswer(std::nullopt);
        }
        return std::nullopt;
    }
}

}  // namespace brisvane::rest
