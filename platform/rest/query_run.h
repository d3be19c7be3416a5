// One started query: authorizes, sends, retries and follows result pages
// until it has its outcome, then hands it to the completion. It holds a
// snapshot of everything it needs, so its service object may go away.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/rest/authorizer.h"
#include "platform/rest/outcome.h"
#include "platform/rest/query.h"
#include "platform/rest/retry.h"

namespace brisvane::rest {

// The most result pages a list follows. A service that hands out a new page
// token with every page is given up on here at the latest.
inline constexpr int kMaxPages = 10'000;

struct RunSettings {
    std::string rootUrl;
    std::string servicePath;
    std::shared_ptr<Authorizer> authorizer;
    bool fetchAllPages = false;
    bool retry = false;
    RetryPolicy retryPolicy;
    std::shared_ptr<Clock> clock;
    RandomSource random;
    // The end of the caller's wait: no retry is scheduled past it and no
    // further result page is asked for after it.
    std::chrono::steady_clock::time_point retryDeadline;
    int maxPages = kMaxPages;
};

// A query under way, as its starter holds it.
class RunningQuery {
public:
    virtual ~RunningQuery() = default;
    // Ends the query where it stands, for a caller that has stopped waiting:
    // no further step of it is taken (the token it waits for, a retry, the
    // next page), so nothing more of it is sent, and its completion never
    // runs. A request already sent is left to end, unread. Answers whether
    // the query was waiting for its token.
    virtual bool abandon() = 0;
};

std::shared_ptr<RunningQuery> runQuery(RunSettings settings, Query query,
                                       std::function<void(Outcome<Json>)> completion);

}  // namespace brisvane::rest
