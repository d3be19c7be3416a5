/*
 * Converts session text to and from its parts: Base64 that also rejects bytes that are not UTF-8,
 * the persistence string built from two tokens and a scope, and the reading of a decoded session
 * text. readSessionText picks the form by looking for the MAC marker anywhere in the text.
 * Otherwise readWinForm strips the WIN prefix, limits the nesting depth, parses the JSON and
 * rebuilds a persistence string from its two token members. A JSON failure becomes a PlatformError
 * whose details give only a byte position.
 */
#include "engine/session_strings.h"

#include <nlohmann/json.hpp>

#include "platform/oauth/scopes.h"
#include "platform/rest/json_object.h"
#include "platform/text/base64.h"
#include "platform/text/percent.h"
#include "platform/text/utf.h"

namespace brisvane {

namespace {

using Json = nlohmann::json;

// One pass from left to right: what the removal joins together is not looked
// at again.
std::string removingEvery(std::string_view text, std::string_view piece) {
    std::string kept;
    size_t from = 0;
    // The search resumes just past each removal. Removing "ab" from "aabb" keeps "a", resumes at
    // index 3, keeps "b" and answers "ab".
    for (size_t at = text.find(piece); at != std::string_view::npos; at = text.find(piece, from)) {
        kept.append(text.substr(from, at - from));
        from = at + piece.size();
    }
    kept.append(text.substr(from));
    return kept;
}

// A missing text and an empty one count the same, so a token that is present but empty still gives
// no persistence string.
bool isEmpty(const std::optional<std::string>& text) {
    return !text || text->empty();
}

PlatformError jsonReadError(std::string details) {
    return PlatformError{"The session data could not be read as JSON.", kJsonReadError,
                         std::move(details)};
}

// A document that is not an object, or a member that is absent or not a string, reads as none.
// generatePersistenceString then answers none instead of failing.
std::optional<std::string> stringMember(const Json& object, const char* name) {
    if (!object.is_object()) return std::nullopt;
    const auto found = object.find(name);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

// Where the JSON reader stops on text it cannot read, whatever the fault (a
// syntax error, a number out of range such as 1E400).
class ErrorPosition final : public nlohmann::json_sax<Json> {
public:
    size_t byte = 0;
    // Every event is accepted and nothing is kept, so the reader runs on until its first fault.
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(size_t position, const std::string&,
                     const nlohmann::detail::exception&) override {
        // Returning false stops the parse at the first fault, so byte holds where that fault was
        // found; it stays 0 if parse_error never runs.
        byte = position;
        return false;
    }
};

std::variant<SessionContent, PlatformError> readWinForm(const std::string& decoded) {
    // Every occurrence of the WIN prefix is removed, not only a leading one, before the rest is
    // read as JSON.
    const std::string text = removingEvery(decoded, kWinSessionPrefix);
    // The depth is checked before parsing, so a text that nests too deeply is refused before the
    // parser sees it.
    if (!rest::nestsWithin(text)) {
        return jsonReadError("The JSON nests deeper than " + std::to_string(rest::kMaxJsonDepth) +
                             " levels.");
    }
    // The parse that does not throw: a failure gives a discarded value instead of an exception.
    Json object = Json::parse(text, nullptr, false);
    if (object.is_discarded()) {
        // The reader's own message quotes the text it read: only the position is kept.
        ErrorPosition stop;
        // A second pass only to learn the position; the text is parsed again through the SAX
        // interface and nothing else is taken from it.
        Json::sax_parse(text, &stop);
        return jsonReadError("Invalid JSON at byte " + std::to_string(stop.byte) + ".");
    }
    // macForm is false here, and the scope of none makes the default scope apply.
    return SessionContent{
        false, generatePersistenceString(stringMember(object, "access_token"),
                                         stringMember(object, "refresh_token"), std::nullopt)};
}

}  // namespace

std::string base64Encode(std::string_view text) {
    return text::base64Encode(text);
}

std::optional<std::string> base64Decode(std::string_view text) {
    std::optional<std::string> bytes = text::base64Decode(text);
    // Decoding succeeds only when the bytes are also valid UTF-8, so Base64 of arbitrary binary
    // content gives none.
    if (!bytes || !text::isValidUtf8(*bytes)) return std::nullopt;
    return bytes;
}

std::optional<std::string> generatePersistenceString(const std::optional<std::string>& accessToken,
                                                     const std::optional<std::string>& refreshToken,
                                                     const std::optional<std::string>& scope) {
    if (isEmpty(accessToken) || isEmpty(refreshToken)) return std::nullopt;
    // Both tokens are known to be non-empty at this point, so only the scope needs a fallback.
    const std::string scopeText = isEmpty(scope) ? std::string(oauth::kDefaultScope) : *scope;
    return "access_token=" + text::percentEncodeFragment(*accessToken) +
           "&refresh_token=" + text::percentEncodeFragment(*refreshToken) +
           "&scope=" + text::percentEncodeFragment(scopeText);
}

std::variant<SessionContent, PlatformError> readSessionText(
    const std::optional<std::string>& decoded) {
    if (!decoded) {
        return PlatformError{"The session string is not Base64 text of UTF-8 bytes.",
                             kJsonReadError, std::nullopt};
    }
    // The marker is searched for anywhere and before any WIN reading, so a text that holds it is
    // MAC form even if it also carries the WIN prefix.
    if (decoded->find(kMacSessionSource) != std::string::npos) {
        // Only the marker with its ampersand is removed, so "session_source=MAC&a" becomes "a".
        return SessionContent{true, removingEvery(*decoded, kMacSessionPrefix)};
    }
    return readWinForm(*decoded);
}

}  // namespace brisvane
