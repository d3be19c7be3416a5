// The server edition's way of running a query: one HTTP exchange on the
// calling thread with the access token it is given, no paging and no retry.
// The answer is classified into four outcomes:
//   result          a 2xx answer whose JSON holds no "error" member;
//   error           no answer came back; an error status (>= 400) other than
//                   the one below; or a 2xx answer whose JSON has an "error"
//                   member (code -400, details = the whole answer);
//   refresh needed  status 401 whose JSON "error"."code" reads 401: the token
//                   is stale, the caller refreshes and asks again;
//   neither         a 2xx answer that is not JSON (an empty one, say).
#pragma once

#include <optional>
#include <string_view>

#include "platform/http/sync_client.h"
#include "platform/rest/query.h"
#include "platform/rest/service.h"

namespace brisvane::rest {

// The code of a 2xx answer that carries an "error" member.
inline constexpr int64_t kErrorInAnswer = -400;

enum class SyncOutcomeKind { result, error, refreshNeeded, neither };

struct SyncOutcome {
    SyncOutcomeKind kind = SyncOutcomeKind::neither;
    Json result;                         // set for result
    std::optional<PlatformError> error;  // set for error
};

// The request of a GET query as its service builds it: the service's URL for
// the query with its parameters, and the query's header fields.
http::Request requestForGet(const Service& service, const Query& query);

// The request of a query of another method as the executors build it: the
// query's body as UTF-8 JSON text, its method, its header fields, then
// "application/json" added to Accept and Content-Type; `url` is the explicit
// URL ("" gives a request without a URL, which fails unsent).
http::Request requestWithBody(const Query& query, std::string url);

// Sets "Authorization" to "Bearer <accessToken>" (replacing any value the
// request had), sends it once and classifies the answer.
SyncOutcome sendSynchronously(http::Request request, std::string_view accessToken,
                              http::SyncClient& client = http::SyncClient::forCurrentThread());

// A GET query goes to its service's URL (the override is ignored); any other
// method to `urlOverride`.
SyncOutcome runSynchronously(const Service& service, const Query& query,
                             std::string_view urlOverride, std::string_view accessToken,
                             http::SyncClient& client = http::SyncClient::forCurrentThread());

// The classification alone.
SyncOutcome classifySynchronousReply(const http::Reply& reply);

}  // namespace brisvane::rest
