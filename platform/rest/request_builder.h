// The HTTP request of a REST query, shared by the awaited and the
// synchronous ways of sending it.
#pragma once

#include <string>
#include <string_view>

#include "platform/http/message.h"
#include "platform/rest/query.h"

namespace brisvane::rest {

// Adds a value to a field the way the platform's requests do: after a comma
// when the field is already there.
void addHeaderValue(http::Headers& headers, std::string_view name, std::string_view value);

// Replaces every field of that name by one.
void setHeader(http::Headers& headers, std::string_view name, std::string value);

// The query's method, its header fields, its body as UTF-8 JSON text, and
// "application/json" added to Accept and (with a body) to Content-Type.
http::Request requestForQuery(std::string url, const Query& query);

// "Authorization: Bearer <token>", replacing any earlier value: set last.
void setBearerToken(http::Request& request, std::string_view token);

}  // namespace brisvane::rest
