// One request as the emulator's services see it, their answer, and the error
// bodies Google writes.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brisvane::fake {

using NameValueList = std::vector<std::pair<std::string, std::string>>;

// Query text ("a=1&b=x%20y") as decoded pairs in their order.
NameValueList parseQueryText(std::string_view text);
std::optional<std::string> firstValue(const NameValueList& pairs, std::string_view name);
std::vector<std::string> allValues(const NameValueList& pairs, std::string_view name);

struct ServiceRequest {
    std::string method;
    std::string rawPath;  // as sent, percent-encoding kept
    NameValueList query;
    NameValueList headers;
    std::string body;
    std::map<std::string, std::string> pathParams;  // decoded, from the route's template

    std::optional<std::string> queryValue(std::string_view name) const {
        return firstValue(query, name);
    }
    std::vector<std::string> queryValues(std::string_view name) const {
        return allValues(query, name);
    }
    std::optional<std::string> header(std::string_view name) const;
    const std::string& param(const std::string& name) const { return pathParams.at(name); }
};

struct ServiceResponse {
    int status = 200;
    std::string body;
    std::string contentType;
    NameValueList headers;
};

// A JSON answer, indented as Google indents it unless the request asked prettyPrint=false.
ServiceResponse jsonResponse(const ServiceRequest& request, const nlohmann::ordered_json& body,
                             int status = 200);
ServiceResponse noContent();

// Google's canonical status name ("NOT_FOUND") and default message of an HTTP status.
std::string canonicalStatus(int httpStatus);
std::string defaultErrorMessage(int httpStatus);
// {"error":{"code","message","errors":[{"message","domain":"global","reason"}],"status"}}
nlohmann::ordered_json googleErrorBody(int httpStatus, const std::string& message,
                                       const std::string& reason = "");
ServiceResponse googleError(int httpStatus, const std::string& message = "",
                            const std::string& reason = "");
// Google's 403 for a token granted none of the method's scopes, with the
// WWW-Authenticate challenge naming them.
ServiceResponse insufficientScopes(const std::string& methodId,
                                   const std::vector<std::string>& scopes);
ServiceResponse notFound();
ServiceResponse invalidArgument(const std::string& message);

}  // namespace brisvane::fake
