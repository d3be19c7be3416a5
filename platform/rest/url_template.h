// Filling a path template and writing the query string of a REST query.
// Every value is percent-encoded, so an identifier such as "a/b?c#d" or ".."
// stays one segment and can never reach another resource.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error/platform_error.h"
#include "platform/rest/query.h"

namespace brisvane::rest {

// One path segment: everything but the unreserved characters encoded, and a
// segment made only of dots written as %2E so no one reads it as "." or "..".
std::string encodePathSegment(std::string_view value);

// Why no URL that holds `identifier` may be fetched: the fewest bytes it
// takes in a path ({+name}, slashes kept) are already more than the longest
// URL. None when some URL may hold it.
std::optional<PlatformError> refuseIdentifier(std::string_view identifier);

// The template with every {name} and {+name} filled (see query.h). A name
// without a value raises std::invalid_argument.
std::string expandPathTemplate(std::string_view pathTemplate,
                               const std::map<std::string, std::string>& values);

// "name=value&..." in order, both percent-encoded; "" without parameters.
std::string encodeParameters(const Parameters& parameters);

// Google's standard parameter that every request sets to false.
inline constexpr char kPrettyPrint[] = "prettyPrint";

// rootUrl + servicePath + the filled template + "?prettyPrint=false" + "&"
// and the parameters.
std::string buildUrl(std::string_view rootUrl, std::string_view servicePath, const Query& query);

}  // namespace brisvane::rest
