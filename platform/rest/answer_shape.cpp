/*
 * Checks a parsed answer against the shape a typed view declares, and builds the error for an
 * answer that cannot be read. conformsTo keeps a stack of object and shape pairs. membersFit
 * checks one object's members, and through fits pushes each nested object that has an inner shape,
 * so the walk needs no recursion.
 */
#include "platform/rest/answer_shape.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/rest/service_error.h"
#include "platform/text/utf.h"

namespace brisvane::rest {

namespace {

using Pending = std::vector<std::pair<const Json*, const AnswerShape*>>;

bool allOf(const Json& array, bool (Json::*test)() const noexcept) {
    return std::all_of(array.begin(), array.end(),
                       [test](const Json& element) { return (element.*test)(); });
}

// Whether the value has the member's type; objects of an inner shape are
// left to the caller's walk.
bool fits(const Json& value, const ShapeMember& member, Pending& pending) {
    switch (member.type) {
        case MemberType::text:
            return value.is_string();
        case MemberType::integer:
            return int64Of(value).has_value();
        case MemberType::flag:
            return value.is_boolean();
        case MemberType::texts:
            return value.is_array() && allOf(value, &Json::is_string);
        case MemberType::object:
            if (!value.is_object()) return false;
            // Only pushed here; the object's own members are checked when conformsTo pops it.
            if (member.inner) pending.emplace_back(&value, member.inner);
            return true;
        case MemberType::objects:
            if (!value.is_array() || !allOf(value, &Json::is_object)) return false;
            if (member.inner) {
                for (const Json& element : value) pending.emplace_back(&element, member.inner);
            }
            return true;
    }
    // Reached only for a type outside the enumerators, which then fails.
    return false;
}

bool membersFit(const Json& object, const AnswerShape& shape, Pending& pending) {
    for (const ShapeMember& member : shape.members) {
        auto found = object.find(member.key);
        // Missing and null members both pass, so an answer that lacks them still conforms.
        if (found == object.end() || found->is_null()) continue;
        if (!fits(*found, member, pending)) return false;
    }
    return true;
}

}  // namespace

bool conformsTo(const Json& document, const AnswerShape& shape) {
    if (!document.is_object()) return false;
    Pending pending{{&document, &shape}};
    while (!pending.empty()) {
        // The stack pops the pair pushed last, so the walk is depth-first. The pointers stay valid
        // because the document is not changed during the walk.
        const auto [object, objectShape] = pending.back();
        pending.pop_back();
        if (!membersFit(*object, *objectShape, pending)) return false;
    }
    return true;
}

PlatformError unreadableAnswer(std::optional<std::string_view> answer) {
    PlatformError error = http::transportFailure(
        kCannotParseResponse, std::string(http::kCannotParseResponseDescription));
    // Without an answer the error carries no details.
    if (answer) error.details = text::excerpt(*answer);
    return error;
}

}  // namespace brisvane::rest
