#include "platform/rest/service_error.h"

namespace brisvane::rest {

namespace {

std::string statusDescription(long status) {
    return "The service answered with HTTP status " + std::to_string(status) + ".";
}

void readGoogleError(const Json& error, PlatformError& out) {
    if (auto message = error.find("message"); message != error.end() && message->is_string()) {
        out.description = message->get<std::string>();
    }
    if (auto code = error.find("code"); code != error.end() && code->is_number_integer()) {
        out.code = code->get<int64_t>();
    }
}

void readOAuthError(const Json& body, PlatformError& out) {
    auto description = body.find("error_description");
    if (description != body.end() && description->is_string()) {
        out.description = description->get<std::string>();
    } else {
        out.description = body.at("error").get<std::string>();
    }
}

}  // namespace

PlatformError errorFromResponse(const http::Response& response) {
    PlatformError out{statusDescription(response.status), response.status, std::nullopt};
    if (!response.body.empty()) out.details = response.body;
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
    PlatformError out{kErrorAnswerDescription, kErrorAnswer, serializeJson(answer)};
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
