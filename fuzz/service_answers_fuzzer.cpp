// The answers every request may meet before a view reads them: a service's
// error body, the token endpoint's answer and a Retry-After value, from any
// status and any bytes. The input is three lines: the HTTP status, the
// Retry-After value, then the body. Nothing may crash; the error has a
// description that is more than blanks (also when the body is answered as a
// success), keeps the body's excerpt as its details and never takes a word from a
// request header; a token answer taken as tokens has an access token; a wait
// asked for is never negative.
#include <charconv>
#include <chrono>
#include <string>
#include <variant>

#include "fuzz/fuzz_input.h"
#include "platform/http/message.h"
#include "platform/oauth/token_endpoint.h"
#include "platform/rest/retry.h"
#include "platform/rest/service_error.h"
#include "platform/text/utf.h"

using namespace brisvane;

namespace {

constexpr std::string_view kHeaderSecret = "ya29.header-secret";

long statusOf(std::string_view text) {
    long status = 0;
    std::from_chars(text.data(), text.data() + text.size(), status);
    return status;
}

http::Response responseOf(long status, std::string_view retryAfter, std::string_view body) {
    http::Response response;
    response.status = status;
    response.body = std::string(body);
    response.headers.push_back({"Retry-After", std::string(retryAfter)});
    response.headers.push_back({"WWW-Authenticate", "Bearer " + std::string(kHeaderSecret)});
    return response;
}

bool hasDescription(const PlatformError& error) {
    return error.description.find_first_not_of(" \t\r\n") != std::string::npos;
}

bool mentionsHeaderSecret(const PlatformError& error) {
    return error.description.find(kHeaderSecret) != std::string::npos ||
           (error.details && error.details->find(kHeaderSecret) != std::string::npos);
}

void readServiceError(const http::Response& response) {
    const PlatformError error = rest::errorFromResponse(response);
    fuzz::require(hasDescription(error), "a service error has a description");
    fuzz::require(
        response.body.empty() ? !error.details : error.details == text::excerpt(response.body),
        "a service error's details are the excerpt of the body as received");
    if (response.body.find(kHeaderSecret) == std::string::npos)
        fuzz::require(!mentionsHeaderSecret(error), "a service error never quotes a header");
}

// The same body answered as a success (the desktop reads a completed answer
// holding an error object as that error).
void readErrorAnswer(const http::Response& response) {
    const rest::Json answer = rest::parseJson(response.body);
    if (!rest::isErrorAnswer(answer)) return;
    const PlatformError error = rest::errorFromAnswer(answer);
    fuzz::require(hasDescription(error), "a service error has a description");
    fuzz::require(error.code != 0, "a service error never reads as success");
}

void readTokenAnswer(const http::Response& response) {
    const oauth::TokenResult result = oauth::readTokenAnswer(response);
    if (const auto* tokens = std::get_if<oauth::TokenResponse>(&result)) {
        fuzz::require(!tokens->accessToken.empty(), "tokens taken hold an access token");
        fuzz::require(response.status >= 200 && response.status < 300,
                      "tokens are taken from a 2xx answer only");
    } else if (response.body.find(kHeaderSecret) == std::string::npos) {
        fuzz::require(!mentionsHeaderSecret(std::get<PlatformError>(result)),
                      "a token endpoint error never quotes a header");
    }
}

void readRetryAfter(std::string_view value) {
    const auto now = std::chrono::system_clock::now();
    if (const auto delay = rest::retryAfterDelay(value, now))
        fuzz::require(delay->count() >= 0, "a Retry-After wait is never negative");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto fields = fuzz::fields(fuzz::asText(data, size), 3);
    const http::Response response = responseOf(statusOf(fields[0]), fields[1], fields[2]);
    readServiceError(response);
    readErrorAnswer(response);
    readTokenAnswer(response);
    readRetryAfter(fields[1]);
    return 0;
}
