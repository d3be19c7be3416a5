// The one way an adapter's request reaches its service. The edition chooses
// the runner: the desktop edition lets the service's authorization hand out
// (and refresh) the token; the server edition sends the session's access token
// and, when Google refuses it, has it renewed and sends the refused request
// once more. Adapters build queries and read outcomes; how a request is
// waited for, retried or re-authorized lives behind this seam and nowhere else.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <variant>

#include "common/edition.h"
#include "platform/error/platform_error.h"
#include "platform/rest/outcome.h"
#include "platform/rest/query.h"
#include "platform/rest/service.h"
#include "platform/runloop/wait.h"

namespace brisvane {

struct RunOptions {
    // How many wait slices the request is given.
    int maxSlices = runloop::kRequestSlices;
    // The bearer token the server edition sends (the adapter's access token).
    std::string accessToken;
    // Whether the service's own retries apply. A caller that paces its
    // requests itself turns them off and sees every 429 and 5xx.
    bool retries = true;
};

// What the server edition's runner asks for when Google refuses a token.
class AuthorizationRenewal {
public:
    virtual ~AuthorizationRenewal() = default;
    // A new access token, or the error that ends the operation (the refresh
    // failed, or the operation has used its one renewal).
    virtual std::variant<std::string, PlatformError> renewedToken() = 0;
    // Google refused the renewed token too: the error that ends the operation.
    virtual PlatformError refusedAfterRenewal() = 0;
};

class RequestRunner {
public:
    virtual ~RequestRunner() = default;
    // The query's outcome: an answer, an error, or no end within the wait.
    virtual rest::Outcome<rest::Json> run(const rest::Service& service, const rest::Query& query,
                                          const RunOptions& options) = 0;

    // Starts the query on the current run loop without waiting for it, for a
    // caller that keeps several requests going; the completion runs on the
    // loop. The request carries the edition's bearer as run() sends it; a
    // refused token is not renewed here but answered as the error it is, so
    // the caller sends the request again through run(), where renewal lives.
    virtual void start(const rest::Service& service, const rest::Query& query,
                       const RunOptions& options,
                       std::function<void(rest::Outcome<rest::Json>)> completion) = 0;
};

// The desktop edition's runner: the awaited query.
std::shared_ptr<RequestRunner> awaitedRunner();

// The server edition's runner: the awaited query with the given bearer token;
// a request Google answers 401 is sent once more with the renewed token.
std::shared_ptr<RequestRunner> sessionBearerRunner(std::shared_ptr<AuthorizationRenewal> renewal);

// The runner of an edition's request form (`renewal` serves the server's).
std::shared_ptr<RequestRunner> runnerFor(editions::RequestForm form,
                                         std::shared_ptr<AuthorizationRenewal> renewal);

}  // namespace brisvane
