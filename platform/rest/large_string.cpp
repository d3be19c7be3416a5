#include "platform/rest/large_string.h"

#include <simdjson.h>

#include <cstring>
#include <new>
#include <optional>

#include "platform/http/message.h"

namespace brisvane::rest {

namespace {

namespace ondemand = simdjson::ondemand;

static_assert(http::kBodyReadAheadBytes >= simdjson::SIMDJSON_PADDING,
              "a body sized from its Content-Length is read without a padded copy");

// Where a member's text stands in the answer, between its quotes.
struct Span {
    size_t offset = 0;
    size_t length = 0;
};

// A string token whose text is printable ASCII without escapes: its bytes are
// its value, and any JSON reader reads it so. None for any other token.
std::optional<Span> plainString(std::string_view answer, std::string_view token) {
    while (!token.empty() &&
           std::string_view(" \t\r\n").find(token.back()) != std::string_view::npos) {
        token.remove_suffix(1);
    }
    if (token.size() < 2 || token.front() != '"' || token.back() != '"') return std::nullopt;
    const std::string_view text = token.substr(1, token.size() - 2);
    for (const unsigned char c : text) {
        if (c < 0x20 || c >= 0x80 || c == '\\') return std::nullopt;
    }
    return Span{static_cast<size_t>(text.data() - answer.data()), text.size()};
}

// The text of the last top-level member named `key` when it is a plain
// string; none when there is no such member, when the answer is no object or
// when the reader stumbles: the caller then reads the answer whole.
std::optional<Span> findPlainMember(const std::string& answer, std::string_view key) {
    ondemand::parser parser;
    ondemand::document document;
    ondemand::object object;
    if (parser.iterate(answer.data(), answer.size(), answer.capacity()).get(document) ||
        document.get_object().get(object)) {
        return std::nullopt;
    }
    std::optional<Span> found;
    for (auto field : object) {
        std::string_view name;
        if (field.unescaped_key().get(name)) return std::nullopt;
        if (name != key) continue;
        std::string_view token;
        if (field.value().raw_json_token().get(token)) return std::nullopt;
        found = plainString(answer, token);
        if (!found) return std::nullopt;
    }
    return found;
}

}  // namespace

Json parseWithLargeString(std::string& answer, std::string_view key) {
    if (!nestsWithin(answer) || !valuesWithin(answer)) return Json(Json::value_t::discarded);
    std::optional<Span> member;
    Json document;
    try {
        if (answer.capacity() - answer.size() < simdjson::SIMDJSON_PADDING) {
            answer.reserve(answer.size() + simdjson::SIMDJSON_PADDING);
        }
        member = findPlainMember(answer, key);
        if (!member) return parseJson(answer);
        // The rest, with the member's text left out, is small: read it as before.
        std::string rest = answer.substr(0, member->offset);
        rest.append(answer, member->offset + member->length);
        document = parseJson(rest);
    } catch (const std::bad_alloc&) {
        return Json(Json::value_t::discarded);  // out of memory: this answer is not read
    }
    if (document.is_discarded()) return document;
    // The member stands in the rest as "" (its last value, as a name named
    // twice keeps): its text takes that string's place, with nothing
    // allocated once the answer is given up.
    const auto found = document.find(key);
    if (found == document.end() || !found->is_string()) return Json(Json::value_t::discarded);
    std::string text = std::move(answer);
    answer.clear();
    std::memmove(text.data(), text.data() + member->offset, member->length);
    text.resize(member->length);
    found->get_ref<std::string&>().swap(text);
    return document;
}

}  // namespace brisvane::rest
