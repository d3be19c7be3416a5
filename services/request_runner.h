// The one way an adapter's request reaches its service. The edition chooses
// the runner: the desktop edition awaits each query on the current run loop;
// the server edition sends it synchronously on the calling thread. Adapters
// build queries and read outcomes; how a request is waited for, retried or
// refreshed lives behind this seam and nowhere else.
#pragma once

#include <memory>
#include <string>

#include "common/edition.h"
#include "platform/rest/outcome.h"
#include "platform/rest/query.h"
#include "platform/rest/service.h"
#include "platform/runloop/wait.h"

namespace brisvane {

struct RunOptions {
    // How many wait slices the desktop edition gives the request.
    int maxSlices = runloop::kRequestSlices;
    // The explicit URL the server edition sends a request other than GET to;
    // "" builds it from the service and the query.
    std::string explicitUrl;
};

class RequestRunner {
public:
    virtual ~RequestRunner() = default;
    // The query's outcome: an answer, an error, or no end within the wait.
    virtual rest::Outcome<rest::Json> run(const rest::Service& service, const rest::Query& query,
                                          const RunOptions& options) = 0;
};

// The desktop edition's runner: the awaited query.
std::shared_ptr<RequestRunner> awaitedRunner();

// The runner of an edition's request form.
std::shared_ptr<RequestRunner> runnerFor(editions::RequestForm form);

}  // namespace brisvane
