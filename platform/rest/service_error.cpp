#include "platform/rest/service_error.h"

#include "platform/text/objc.h"
#include "platform/text/utf.h"

namespace brisvane::rest {

namespace {

// The status's reason phrase ("Bad Gateway"); only a status without one is
// named by its number.
std::string statusDescription(long status) {
    if (const auto phrase = http::reasonPhrase(status)) return std::string(*phrase);
    return "The service answered with HTTP status " + std::to_string(status) + ".";
}

// Whether Google's text tells anything: an empty one, or one of white space
// only (no-break and ideographic spaces too), does not.
bool saysSomething(const Json& text) {
    return text.is_string() && !text::isWhiteSpaceOnly(text.get_ref<const std::string&>());
}

// Google's text as an error quotes it.
std::string quoted(const Json& text) {
    return text::excerpt(text.get_ref<const std::string&>());
}

// Where the body gives no text, the reason phrase of the error's code (the
// HTTP status unless the body names another) tells more than an empty line.
// A success code, or one without a phrase, keeps the description already
// there.
void describeByCode(PlatformError& out) {
    if (const auto phrase = http::reasonPhrase(out.code)) out.description = std::string(*phrase);
}

void readGoogleError(const Json& error, PlatformError& out) {
    if (auto code = error.find("code"); code != error.end() && code->is_number_integer()) {
        out.code = code->get<int64_t>();
    }
    if (auto message = error.find("message"); message != error.end() && saysSomething(*message)) {
        out.description = quoted(*message);
    } else {
        describeByCode(out);
    }
}

void readOAuthError(const Json& body, PlatformError& out) {
    auto description = body.find("error_description");
    if (description != body.end() && saysSomething(*description)) {
        out.description = quoted(*description);
    } else if (const Json& error = body.at("error"); saysSomething(error)) {
        out.description = quoted(error);
    } else {
        describeByCode(out);
    }
}

}  // namespace

PlatformError errorFromResponse(const http::Response& response) {
    PlatformError out{statusDescription(response.status), response.status, std::nullopt};
    if (!response.body.empty()) out.details = text::excerpt(response.body);
    const Json body = parseJson(response.body);
    if (!body.is_object()) return out;
    auto error = body.find("error");
    if (error == body.end()) return out;
    if (error->is_object()) readGoogleError(*error, out);
    if (error->is_string()) readOAuthError(body, out);
    return out;
}

bool isErrorAnswer(const Json& answer) {
    return answer.is_object() && answer.contains("error");
}

PlatformError errorFromAnswer(const Json& answer) {
    PlatformError out{kErrorAnswerDescription, kErrorAnswer, serializedExcerpt(answer)};
    const auto error = answer.find("error");
    if (error->is_object()) readGoogleError(*error, out);
    if (error->is_string()) readOAuthError(answer, out);
    if (out.code == 0) out.code = kErrorAnswer;  // a code 0 would read as success
    return out;
}

PlatformError errorAnswerFailure(const PlatformError& fromAnswer) {
    return PlatformError{kErrorAnswerDescription, kErrorAnswer, fromAnswer.details};
}

}  // namespace brisvane::rest
