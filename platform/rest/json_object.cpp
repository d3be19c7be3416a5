#include "platform/rest/json_object.h"

#include <charconv>
#include <cstring>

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

std::string serializeJson(const Json& json) {
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace brisvane::rest
