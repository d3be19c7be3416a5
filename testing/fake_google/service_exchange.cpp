/*
 * Builds and reads the emulator's request and response values. Query text is split into decoded
 * name-value pairs, and headers are looked up without regard to case. Every error answer goes
 * through googleErrorBody, which takes the status name, default message and reason from one table
 * keyed by HTTP status. jsonResponse serializes bodies with indentation unless the request asks
 * prettyPrint=false. The error helpers here pass an empty request, so their bodies come out
 * indented.
 */
#include "testing/fake_google/service_exchange.h"

#include "testing/fake_google/mime_codec.h"

namespace brisvane::fake {
namespace {

struct StatusFacts {
    int http;
    const char* status;
    const char* message;
    const char* reason;
};

// Each HTTP status appears in one row, and statusFacts returns the first row with a matching code.
// 502 and 503 share the name UNAVAILABLE, and several server errors share the reason backendError.
constexpr StatusFacts kStatusFacts[] = {
    {400, "INVALID_ARGUMENT", "Request contains an invalid argument.", "invalidArgument"},
    {401, "UNAUTHENTICATED",
     "Request had invalid authentication credentials. Expected OAuth 2 access token, login "
     "cookie or other valid authentication credential. See "
     "https://developers.google.com/identity/sign-in/web/devconsole-project.",
     "authError"},
    {403, "PERMISSION_DENIED", "The caller does not have permission", "forbidden"},
    {404, "NOT_FOUND", "Requested entity was not found.", "notFound"},
    {409, "ABORTED", "The operation was aborted.", "conflict"},
    {412, "FAILED_PRECONDITION", "Precondition check failed.", "failedPrecondition"},
    {429, "RESOURCE_EXHAUSTED", "Resource has been exhausted (e.g. check quota).",
     "rateLimitExceeded"},
    {499, "CANCELLED", "The operation was cancelled.", "cancelled"},
    {500, "INTERNAL", "Internal error encountered.", "backendError"},
    {501, "UNIMPLEMENTED", "Operation is not implemented, or supported, or enabled.",
     "notImplemented"},
    {502, "UNAVAILABLE", "Bad Gateway", "backendError"},
    {503, "UNAVAILABLE", "The service is currently unavailable.", "backendError"},
    {504, "DEADLINE_EXCEEDED", "Deadline expired before operation could complete.", "backendError"},
};

const StatusFacts* statusFacts(int httpStatus) {
    for (const StatusFacts& facts : kStatusFacts) {
        if (facts.http == httpStatus) return &facts;
    }
    return nullptr;
}

}  // namespace

NameValueList parseQueryText(std::string_view text) {
    NameValueList pairs;
    // Pieces are split on '&' and empty pieces are skipped, so "a=1&&b" gives (a, "1") and (b,
    // ""). A piece without '=' gets an empty value. Splitting happens before percent-decoding, so
    // an encoded '&' or '=' stays inside the text.
    while (!text.empty()) {
        const size_t amp = text.find('&');
        const std::string_view piece = text.substr(0, amp);
        if (!piece.empty()) {
            const size_t equals = piece.find('=');
            pairs.emplace_back(percentDecode(piece.substr(0, equals), true),
                               equals == std::string_view::npos
                                   ? std::string()
                                   : percentDecode(piece.substr(equals + 1), true));
        }
        if (amp == std::string_view::npos) break;
        text.remove_prefix(amp + 1);
    }
    return pairs;
}

std::optional<std::string> firstValue(const NameValueList& pairs, std::string_view name) {
    for (const auto& [key, value] : pairs) {
        // Duplicates keep their request order; this returns the first, while allValues returns
        // every one.
        if (key == name) return value;
    }
    return std::nullopt;
}

std::vector<std::string> allValues(const NameValueList& pairs, std::string_view name) {
    std::vector<std::string> values;
    for (const auto& [key, value] : pairs) {
        if (key == name) values.push_back(value);
    }
    return values;
}

std::optional<std::string> ServiceRequest::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        // Names compare case-insensitively, and the first matching header wins.
        if (equalsIgnoreCase(key, name)) return value;
    }
    return std::nullopt;
}

ServiceResponse jsonResponse(const ServiceRequest& request, const nlohmann::ordered_json& body,
                             int status) {
    // Only the exact text "false" turns indentation off. Any other value, or none, gives two-space
    // indentation and a trailing newline.
    const bool pretty = request.queryValue("prettyPrint").value_or("true") != "false";
    return ServiceResponse{status,
                           body.dump(pretty ? 2 : -1) + (pretty ? "\n" : ""),
                           "application/json; charset=UTF-8",
                           {}};
}

ServiceResponse noContent() {
    return ServiceResponse{204, "", "", {}};
}

std::string canonicalStatus(int httpStatus) {
    const StatusFacts* facts = statusFacts(httpStatus);
    // A status missing from the table maps to INTERNAL from 500 upward and to UNKNOWN below that.
    // For example, 418 gives UNKNOWN and 505 gives INTERNAL.
    return facts ? facts->status : (httpStatus >= 500 ? "INTERNAL" : "UNKNOWN");
}

std::string defaultErrorMessage(int httpStatus) {
    const StatusFacts* facts = statusFacts(httpStatus);
    return facts ? facts->message : "Unknown error.";
}

nlohmann::ordered_json googleErrorBody(int httpStatus, const std::string& message,
                                       const std::string& reason) {
    const StatusFacts* facts = statusFacts(httpStatus);
    const std::string text = message.empty() ? defaultErrorMessage(httpStatus) : message;
    nlohmann::ordered_json detail;
    detail["message"] = text;
    detail["domain"] = "global";
    // An empty reason falls back to the table's reason for the status, or to "unknown" for a
    // status outside the table.
    detail["reason"] = !reason.empty() ? reason : (facts ? facts->reason : "unknown");
    nlohmann::ordered_json error;
    error["code"] = httpStatus;
    error["message"] = text;
    error["errors"] = nlohmann::ordered_json::array({detail});
    error["status"] = canonicalStatus(httpStatus);
    return nlohmann::ordered_json{{"error", error}};
}

ServiceResponse googleError(int httpStatus, const std::string& message, const std::string& reason) {
    // A default-constructed request carries no prettyPrint, so error bodies come out indented
    // whatever the client asked.
    ServiceRequest pretty;
    return jsonResponse(pretty, googleErrorBody(httpStatus, message, reason), httpStatus);
}

namespace {

// The host Google serves an API from, as ErrorInfo names it.
std::string serviceHost(std::string_view methodId) {
    const std::string api(methodId.substr(0, methodId.find('.')));
    // The API name is the text before the first dot of the method id. "calendar.events.list" gives
    // calendar-json.googleapis.com, and any other prefix is used as it stands.
    return (api == "calendar" ? "calendar-json" : api) + ".googleapis.com";
}

}  // namespace

ServiceResponse insufficientScopes(const std::string& methodId,
                                   const std::vector<std::string>& scopes) {
    nlohmann::ordered_json body = googleErrorBody(
        403, "Request had insufficient authentication scopes.", "insufficientPermissions");
    nlohmann::ordered_json& error = body["error"];
    // The inner error entry gets its own message, while the outer message keeps the one passed to
    // googleErrorBody above.
    error["errors"][0]["message"] = "Insufficient Permission";
    nlohmann::ordered_json info;
    info["@type"] = "type.googleapis.com/google.rpc.ErrorInfo";
    info["reason"] = "ACCESS_TOKEN_SCOPE_INSUFFICIENT";
    info["domain"] = "googleapis.com";
    info["metadata"] = {{"service", serviceHost(methodId)}, {"method", methodId}};
    error["details"] = nlohmann::ordered_json::array({info});
    ServiceResponse response = jsonResponse(ServiceRequest{}, body, 403);
    std::string names;
    // Scopes are joined by single spaces in the order given; an empty list leaves scope="".
    for (const std::string& scope : scopes) names += (names.empty() ? "" : " ") + scope;
    response.headers.emplace_back("WWW-Authenticate",
                                  "Bearer realm=\"https://accounts.google.com/\", "
                                  "error=\"insufficient_scope\", scope=\"" +
                                      names + "\"");
    return response;
}

ServiceResponse notFound() {
    return googleError(404);
}

ServiceResponse invalidArgument(const std::string& message) {
    return googleError(400, message, "invalidArgument");
}

}  // namespace brisvane::fake
