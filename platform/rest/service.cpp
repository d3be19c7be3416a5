/*
 * Builds query URLs and starts or awaits queries on the run loop. Each start resolves the
 * endpoint, which is the upload endpoint for a media upload. It then copies the service's
 * authorizer, paging and retry settings, clock and random source into RunSettings and hands those
 * to runQuery. awaitJson starts a run with a deadline matching its own wait, then turns the loop
 * in slices until the completion stores an outcome or the slices run out. The factory functions
 * make one Service per Google endpoint, with paging and retry on.
 */
#include "platform/rest/service.h"

#include <stdexcept>

#include "platform/http/transport_error.h"
#include "platform/http/url_policy.h"
#include "platform/rest/query_run.h"
#include "platform/rest/url_template.h"
#include "platform/runloop/wait.h"

namespace brisvane::rest {

namespace {

// A Service starts with paging and automatic retry off; every factory turns both on.
std::shared_ptr<Service> makeService(const http::ApiEndpoint& endpoint) {
    auto service = std::make_shared<Service>(endpoint);
    service->setFetchesAllPages(true);
    service->setRetriesAutomatically(true);
    return service;
}

}  // namespace

// Only pageLimit_ is set here, to kMaxPages; the other settings keep their defaults from the
// class.
Service::Service(std::string rootUrl, std::string servicePath)
    : rootUrl_(std::move(rootUrl)), servicePath_(std::move(servicePath)), pageLimit_(kMaxPages) {}

// Both urlFor and startRun call this, so a media upload without an upload endpoint raises in the
// caller before anything is sent.
http::ApiEndpoint Service::endpointFor(const Query& query) const {
    if (!query.mediaUpload()) return {rootUrl_, servicePath_};
    if (!uploadEndpoint_) throw std::logic_error("This service takes no media uploads.");
    return *uploadEndpoint_;
}

std::string Service::urlFor(const Query& query) const {
    const http::ApiEndpoint endpoint = endpointFor(query);
    return buildUrl(endpoint.rootUrl, endpoint.servicePath, query);
}

std::optional<PlatformError> Service::refusalOf(const Query& query) const {
    return http::refuseUrl(urlFor(query));
}

void Service::startJson(const Query& query, JsonCompletion completion,
                        std::optional<std::chrono::steady_clock::time_point> retryDeadline,
                        std::shared_ptr<Authorizer> authorizer) const {
    startRun(query, std::move(completion), retryDeadline, std::move(authorizer));
}

std::shared_ptr<RunningQuery> Service::startRun(
    const Query& query, JsonCompletion completion,
    std::optional<std::chrono::steady_clock::time_point> retryDeadline,
    std::shared_ptr<Authorizer> authorizer) const {
    urlFor(query);  // a template missing a value raises here, in the caller
    // The endpoint is resolved again to move its parts into the settings; the call above has
    // already raised for any query that cannot go.
    http::ApiEndpoint endpoint = endpointFor(query);
    // An authorizer passed for this one query wins over the service's. Without a set clock or
    // random source, real ones are made fresh for each run.
    RunSettings settings{std::move(endpoint.rootUrl),
                         std::move(endpoint.servicePath),
                         authorizer ? std::move(authorizer) : authorizer_,
                         fetchAllPages_,
                         retry_,
                         retryPolicy_,
                         clock_ ? clock_ : runLoopClock(),
                         random_ ? random_ : defaultRandomSource(),
                         {},
                         pageLimit_};
    // Without a caller's deadline, retries end one full default wait (kRequestSlices slices) from
    // now, measured on the run's own clock.
    settings.retryDeadline = retryDeadline.value_or(settings.clock->now() +
                                                    runloop::kRequestSlices * runloop::waitSlice());
    return runQuery(std::move(settings), query, std::move(completion));
}

Outcome<Json> Service::awaitJson(const Query& query, int maxSlices,
                                 std::shared_ptr<Authorizer> authorizer) const {
    // Shared with the completion, which may run after this wait has given up.
    auto outcome = std::make_shared<std::optional<Outcome<Json>>>();
    // Reads the injected clock when one is set, so the deadline below agrees with a test clock.
    const auto now = clock_ ? clock_->now() : std::chrono::steady_clock::now();
    // Retries get the same end as this wait: now plus maxSlices slices. With 60 slices, both end
    // together.
    const std::shared_ptr<RunningQuery> run = startRun(
        query, [outcome](Outcome<Json> o) { *outcome = std::move(o); },
        now + maxSlices * runloop::waitSlice(), std::move(authorizer));
    // waitUntil returns false once maxSlices slices have passed without the outcome being stored.
    if (!runloop::waitUntil([&] { return outcome->has_value(); }, maxSlices)) {
        // Given up: what the query had yet to send is never sent. Still
        // waiting for its token, it failed for want of one: the refresh did
        // not answer within the wait.
        if (run->abandon()) {
            return Outcome<Json>::authorizationRefused(
                http::transportFailure(http::kTimedOut, std::string(http::kTimedOutDescription)));
        }
        // Any other unfinished run, such as one whose request is still out, ends as a plain
        // time-out.
        return Outcome<Json>::timedOut();
    }
    // The completion has run, so the optional holds a value; nothing reads it again, so it is
    // moved out.
    return std::move(**outcome);
}

// Gmail alone gets an upload endpoint; a media-upload query on any of the other services raises
// std::logic_error.
std::shared_ptr<Service> makeGmailService() {
    const http::GoogleEndpoints endpoints = http::googleEndpoints();
    auto service = makeService(endpoints.gmail);
    service->setUploadEndpoint(endpoints.gmailUpload);
    return service;
}
std::shared_ptr<Service> makeCalendarService() {
    return makeService(http::googleEndpoints().calendar);
}
std::shared_ptr<Service> makePeopleService() {
    return makeService(http::googleEndpoints().people);
}
std::shared_ptr<Service> makeTasksService() {
    return makeService(http::googleEndpoints().tasks);
}
std::shared_ptr<Service> makeDriveService() {
    return makeService(http::googleEndpoints().drive);
}

}  // namespace brisvane::rest
