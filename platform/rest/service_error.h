// The platform error for an HTTP answer that reports a failure.
#pragma once

#include "platform/error/platform_error.h"
#include "platform/http/message.h"
#include "platform/http/transport_error.h"
#include "platform/rest/json_object.h"

namespace brisvane::rest {

// Code for a 2xx answer whose body is not JSON.
inline constexpr int64_t kCannotParseResponse = http::kCannotParseResponse;

// The synchronous requests' code for a completed answer carrying an "error"
// member, and the platform's description of a failure of that code.
inline constexpr int64_t kErrorAnswer = -400;
inline constexpr const char* kErrorAnswerDescription = "The service answered with an error.";

// From Google's error body {"error":{"code","message",...}}: description =
// its message, code = its code; from an OAuth error body {"error": "...",
// "error_description": "..."} the description. An error body whose text is
// missing, empty or blank is described by its code's reason phrase ("Bad
// Request"); where the body says nothing at all, the HTTP status stands in.
// Details = an excerpt of the body as received (none when empty; texts taken
// from the body are excerpts too, text::excerpt). Header fields are never
// looked at, so no token can leak in.
PlatformError errorFromResponse(const http::Response& response);

// Whether a completed answer is an error object: an object with an "error" member.
bool isErrorAnswer(const Json& answer);

// The error a completed answer carries, read as errorFromResponse reads a
// body; where it names no code, kErrorAnswer stands in, and where it gives no
// text and its code has no reason phrase, kErrorAnswerDescription. Details =
// an excerpt of the answer written out.
PlatformError errorFromAnswer(const Json& answer);

// The same error in the synchronous requests' form: kErrorAnswer with its
// description, whatever the error's own code, and the answer as details.
PlatformError errorAnswerFailure(const PlatformError& fromAnswer);

}  // namespace brisvane::rest
