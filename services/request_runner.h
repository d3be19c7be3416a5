// The one way an adapter's request reaches its service. The edition chooses
// the runner: the desktop edition lets the service's authorization hand out
// (and refresh) the token; the server edition sends the session's access token
// and, when Google refuses it, has it renewed and sends the refused request
// once more. Adapters build queries and read outcomes; how a request is
// waited for, retried or re-authorized lives behind this seam and nowhere else.
#pragma once

#include <cstdint>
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
};

// Counts the requests whose wait ran out. An operation that answers its empty
// value after one of them reads it to tell a dead network from an empty answer.
class WaitTally {
public:
    void noteTimedOut() { ++timeOuts_; }
    uint64_t timeOuts() const { return timeOuts_; }

private:
    uint64_t timeOuts_ = 0;
};

// `inner`, with every request whose wait ran out noted in `tally`.
std::shared_ptr<RequestRunner> tallyingRunner(std::shared_ptr<RequestRunner> inner,
                                              std::shared_ptr<WaitTally> tally);

// The desktop edition's runner: the awaited query.
std::shared_ptr<RequestRunner> awaitedRunner();

// The server edition's runner: the awaited query with the given bearer token;
// a request Google answers 401 is sent once more with the renewed token.
std::shared_ptr<RequestRunner> sessionBearerRunner(std::shared_ptr<AuthorizationRenewal> renewal);

// The runner of an edition's request form (`renewal` serves the server's).
std::shared_ptr<RequestRunner> runnerFor(editions::RequestForm form,
                                         std::shared_ptr<AuthorizationRenewal> renewal);

}  // namespace brisvane
