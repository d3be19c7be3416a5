/*
 * Runs a query as one blocking HTTP exchange and sorts the reply into the four SyncOutcome kinds.
 * runSynchronously picks how the request is built by method: a GET by its service, a media upload
 * by requestForQuery, anything else by requestWithBody at the override URL. sendSynchronously sets
 * the bearer token last and performs the request. classifySynchronousReply then reads the
 * transport failure, the status and the body, in that order. Nothing here retries or pages; on
 * refreshNeeded, the caller refreshes the token and asks again.
 */
#include "platform/rest/synchronous.h"

#include "platform/rest/request_builder.h"
#include "platform/rest/service_error.h"

namespace brisvane::rest {

namespace {

SyncOutcome failedWith(PlatformError error) {
    return SyncOutcome{SyncOutcomeKind::error, Json(), std::move(error)};
}

// "error"."code" that reads as the integer 401, as a number or a decimal text.
bool saysUnauthenticated(const Json& body) {
    if (!body.is_object()) return false;
    auto error = body.find("error");
    if (error == body.end() || !error->is_object()) return false;
    auto code = error->find("code");
    if (code == error->end()) return false;
    // A number compares as a double, so 401.0 counts; a string must be exactly "401", with no
    // blanks or sign.
    if (code->is_number()) return code->get<double>() == 401;
    return code->is_string() && code->get<std::string>() == "401";
}

SyncOutcome classifyFailureStatus(const http::Response& response) {
    // Parsing with exceptions off turns bad JSON into a discarded value, which is no object, so a
    // non-JSON 401 becomes an ordinary error.
    if (response.status == 401 && saysUnauthenticated(Json::parse(response.body, nullptr, false))) {
        return SyncOutcome{SyncOutcomeKind::refreshNeeded, Json(), std::nullopt};
    }
    return failedWith(errorFromResponse(response));
}

SyncOutcome classifyCompleted(const http::Response& response) {
    // An empty or non-JSON body lands in neither, while a body of JSON null, a number or an array
    // is a result.
    Json answer = Json::parse(response.body, nullptr, false);
    if (answer.is_discarded()) return SyncOutcome{SyncOutcomeKind::neither, Json(), std::nullopt};
    if (answer.is_object() && answer.contains("error")) {
        // Built directly rather than through errorFromAnswer, so the answer's own message and code
        // are not read. The details hold the whole answer serialized.
        return failedWith(PlatformError{"The operation couldn't be completed. (URL error -400.)",
                                        kErrorInAnswer, serializeJson(answer)});
    }
    return SyncOutcome{SyncOutcomeKind::result, std::move(answer), std::nullopt};
}

}  // namespace

http::Request requestForGet(const Service& service, const Query& query) {
    http::Request request = requestForQuery(service.urlFor(query), query);
    // Forces GET and drops any body, whatever the query carries.
    request.method = "GET";
    request.body.reset();
    return request;
}

http::Request requestWithBody(const Query& query, std::string url) {
    http::Request request;
    request.method = query.method();
    request.url = std::move(url);
    request.headers = query.headers();
    if (query.body()) request.body = serializeJson(*query.body());
    addHeaderValue(request.headers, "Accept", "application/json");
    // Content-Type is added even when the query has no body.
    addHeaderValue(request.headers, "Content-Type", "application/json");
    return request;
}

SyncOutcome sendSynchronously(http::Request request, std::string_view accessToken,
                              http::SyncClient& client) {
    // Set after everything else, so it replaces any Authorization field that the query's own
    // headers brought.
    setBearerToken(request, accessToken);
    return classifySynchronousReply(client.perform(request));
}

SyncOutcome runSynchronously(const Service& service, const Query& query,
                             std::string_view urlOverride, std::string_view accessToken,
                             http::SyncClient& client) {
    // An upload goes to the service's upload endpoint, never to the override.
    http::Request request = query.method() == "GET" ? requestForGet(service, query)
                            : query.mediaUpload()
                                ? requestForQuery(service.urlFor(query), query)
                                : requestWithBody(query, std::string(urlOverride));
    return sendSynchronously(std::move(request), accessToken, client);
}

SyncOutcome classifySynchronousReply(const http::Reply& reply) {
    // A transport failure passes through unchanged; with none, the reply is taken to carry a
    // response.
    if (reply.failure) return failedWith(*reply.failure);
    const http::Response& response = *reply.response;
    // Every status from 400 up, 401 included, takes the failure path; anything below it, 3xx too,
    // is read as a completed answer.
    if (response.status >= 400) return classifyFailureStatus(response);
    return classifyCompleted(response);
}

}  // namespace brisvane::rest
