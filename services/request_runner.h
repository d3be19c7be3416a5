// The one way an adapter's request reaches its service. The edition chooses
// the runner: the desktop edition lets the service's authorization hand out
// (and refresh) the token; the server edition sends the session's access
// token. In both, when Google refuses the token, it is renewed once and the
// refused request alone is sent again; once an operation's authorization has
// failed, nothing more of it is sent. Adapters build queries and read outcomes; how a request is
// waited for, retried or re-authorized lives behind this seam and nowhere else.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "common/edition.h"
#include "platform/error/platform_error.h"
#include "platform/rest/outcome.h"
#include "platform/rest/query.h"
#include "platform/rest/service.h"
#include "platform/runloop/wait.h"

namespace brisvane {

// The server edition writes lines of its own to the system log around the
// requests of some adapters.
enum class ExchangeLog { none, tasks, contacts };

struct RunOptions {
    // How many wait slices the request is given.
    int maxSlices = runloop::kRequestSlices;
    // The bearer token the server edition sends (the adapter's access token).
    std::string accessToken;
    // Whether the service's own retries apply. A caller that paces its
    // requests itself turns them off and sees every 429 and 5xx.
    bool retries = true;
    ExchangeLog exchangeLog = ExchangeLog::none;
};

// What a runner asks for when Google refuses a token, bounded per operation.
class AuthorizationRenewal {
public:
    virtual ~AuthorizationRenewal() = default;
    // The error that ended the current operation's authorization (a refresh
    // failed, or Google refused the renewed token); none while it holds.
    virtual std::optional<PlatformError> ended() const = 0;
    // Server: a new access token, or the error that ends the operation (the
    // refresh failed, or the operation has used its one renewal).
    virtual std::variant<std::string, PlatformError> renewedToken() = 0;
    // Desktop: takes the operation's one renewal; no when it is used.
    virtual bool claimRenewal() = 0;
    // Desktop: the authorization could not refresh its token; the error
    // that ends the operation.
    virtual PlatformError refreshFailed(const PlatformError& cause) = 0;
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

    // A request started ahead was awaited by an operation for a whole wait
    // in vain: the operation reads it as it reads a run() whose wait ran out.
    virtual void noteAwaitedInVain() {}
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

// The desktop edition's runner: the awaited query, authorized by the
// service's authorization. Without a renewal a refused token is the request's
// failure; with one, the authorization refreshes once and the request is sent
// again, and a failed refresh ends the operation.
std::shared_ptr<RequestRunner> awaitedRunner();
std::shared_ptr<RequestRunner> awaitedRunner(std::shared_ptr<AuthorizationRenewal> renewal);

// The server edition's runner: the awaited query with the given bearer token;
// a request Google answers 401 is sent once more with the renewed token.
std::shared_ptr<RequestRunner> sessionBearerRunner(std::shared_ptr<AuthorizationRenewal> renewal);

// The runner of an edition's request form (`renewal` serves the server's).
std::shared_ptr<RequestRunner> runnerFor(editions::RequestForm form,
                                         std::shared_ptr<AuthorizationRenewal> renewal);

}  // namespace brisvane
