// A REST service object: one per Google API (root URL and service path, the
// authorizer, and the paging and retry settings), and the two ways a query
// runs on it: started, with a completion, or awaited on the current run loop
// (both editions await; the server edition gives each query its own bearer
// token). Both follow every result page of a list query and retry by
// themselves when the settings say so.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/http/google_endpoints.h"
#include "platform/rest/authorizer.h"
#include "platform/rest/outcome.h"
#include "platform/rest/query.h"
#include "platform/rest/retry.h"
#include "platform/runloop/wait.h"

namespace brisvane::rest {

class RunningQuery;

class Service {
public:
    using JsonCompletion = std::function<void(Outcome<Json>)>;

    Service(std::string rootUrl, std::string servicePath);
    explicit Service(const http::ApiEndpoint& endpoint)
        : Service(endpoint.rootUrl, endpoint.servicePath) {}

    const std::string& rootUrl() const { return rootUrl_; }
    const std::string& servicePath() const { return servicePath_; }
    // The URL of a query: root, service path, filled path, parameters; for
    // a query with a media upload the upload endpoint's root and path. A
    // media upload on a service without an upload endpoint raises
    // std::logic_error.
    std::string urlFor(const Query& query) const;
    // Why the query would be refused before anything is sent (a URL no server
    // takes); none when it may go. Sending it answers the same.
    std::optional<PlatformError> refusalOf(const Query& query) const;

    const std::optional<http::ApiEndpoint>& uploadEndpoint() const { return uploadEndpoint_; }
    void setUploadEndpoint(http::ApiEndpoint endpoint) { uploadEndpoint_ = std::move(endpoint); }

    const std::shared_ptr<Authorizer>& authorizer() const { return authorizer_; }
    void setAuthorizer(std::shared_ptr<Authorizer> authorizer) {
        authorizer_ = std::move(authorizer);
    }

    bool fetchesAllPages() const { return fetchAllPages_; }
    void setFetchesAllPages(bool on) { fetchAllPages_ = on; }
    bool retriesAutomatically() const { return retry_; }
    void setRetriesAutomatically(bool on) { retry_ = on; }
    const RetryPolicy& retryPolicy() const { return retryPolicy_; }
    void setRetryPolicy(RetryPolicy policy) { retryPolicy_ = policy; }
    // The most result pages a list query follows before it ends as a time-out.
    int pageLimit() const { return pageLimit_; }
    void setPageLimit(int pages) { pageLimit_ = pages; }
    void setClock(std::shared_ptr<Clock> clock) { clock_ = std::move(clock); }
    void setRandomSource(RandomSource random) { random_ = std::move(random); }

    // Starts the query on the calling thread's run loop. The completion runs
    // on that loop once the query has its answer or its error; retries end
    // by `retryDeadline` (by default the end of a full wait of 60 slices).
    // The service object may go away meanwhile: the query holds what it needs.
    // `authorizer`, when given, authorizes this query in place of the service's.
    void startJson(const Query& query, JsonCompletion completion,
                   std::optional<std::chrono::steady_clock::time_point> retryDeadline = {},
                   std::shared_ptr<Authorizer> authorizer = nullptr) const;

    // Starts the query and runs the loop in slices until its completion has
    // run, at most maxSlices slices: the awaited query. A query that has not
    // ended by then is given up: a request of it already sent goes on during
    // later runs of the loop, unread, but nothing more of it is sent (no
    // retry, no further page, no request still waiting for its token). One
    // still waiting for its token fails as its authorization would, with
    // the platform's time-out (an authorization refusal); any other wait
    // that runs out is a time-out.
    Outcome<Json> awaitJson(const Query& query, int maxSlices = runloop::kRequestSlices,
                            std::shared_ptr<Authorizer> authorizer = nullptr) const;

    // `completion` is called with an Outcome<Result>.
    template <class Result, class Completion>
    void start(const TypedQuery<Result>& query, Completion completion) const {
        startJson(query, [completion = std::move(completion)](Outcome<Json> outcome) {
            completion(std::move(outcome).template as<Result>());
        });
    }

    template <class Result>
    Outcome<Result> await(const TypedQuery<Result>& query,
                          int maxSlices = runloop::kRequestSlices) const {
        return awaitJson(query, maxSlices).template as<Result>();
    }

private:
    std::shared_ptr<RunningQuery> startRun(
        const Query& query, JsonCompletion completion,
        std::optional<std::chrono::steady_clock::time_point> retryDeadline,
        std::shared_ptr<Authorizer> authorizer) const;
    // The root URL and service path the query goes to.
    http::ApiEndpoint endpointFor(const Query& query) const;

    std::string rootUrl_;
    std::string servicePath_;
    std::optional<http::ApiEndpoint> uploadEndpoint_;
    std::shared_ptr<Authorizer> authorizer_;
    bool fetchAllPages_ = false;
    bool retry_ = false;
    RetryPolicy retryPolicy_;
    int pageLimit_;
    std::shared_ptr<Clock> clock_;
    RandomSource random_;
};

// The five services of the system, at the endpoints of http/google_endpoints.h
// (read when each is made; Gmail with its upload endpoint), each with fetching
// of all result pages and automatic retry on, and no authorizer yet.
std::shared_ptr<Service> makeGmailService();
std::shared_ptr<Service> makeCalendarService();
std::shared_ptr<Service> makePeopleService();
std::shared_ptr<Service> makeTasksService();
std::shared_ptr<Service> makeDriveService();

}  // namespace brisvane::rest
