#include "platform/rest/query_run.h"

#include <new>
#include <set>

#include "platform/http/client.h"
#include "platform/rest/answer_shape.h"
#include "platform/rest/large_string.h"
#include "platform/rest/page_join.h"
#include "platform/rest/request_builder.h"
#include "platform/rest/service_error.h"
#include "platform/rest/url_template.h"
#include "platform/runloop/run_loop.h"
#include "platform/text/objc.h"

namespace brisvane::rest {

namespace {

class QueryRun final : public RunningQuery, public std::enable_shared_from_this<QueryRun> {
public:
    QueryRun(RunSettings settings, Query query, std::function<void(Outcome<Json>)> completion)
        : settings_(std::move(settings)),
          query_(std::move(query)),
          completion_(std::move(completion)) {
        if (auto token = query_.parameter("pageToken")) seenTokens_.insert(*token);
    }

    void sendAttempt() {
        if (done_) return;
        if (!settings_.authorizer) {
            send(std::nullopt);
            return;
        }
        awaitingToken_ = true;
        settings_.authorizer->authorizeBy(
            [self = shared_from_this()](BearerToken token) {
                self->awaitingToken_ = false;
                if (auto* failure = std::get_if<PlatformError>(&token)) {
                    // No token: the authorization failed, not the request.
                    self->finish(Outcome<Json>::authorizationRefused(*failure));
                } else {
                    self->send(std::get<std::string>(token));
                }
            },
            settings_.retryDeadline);
    }

    bool abandon() override {
        done_ = true;
        completion_ = nullptr;
        return awaitingToken_;
    }

private:
    void send(const std::optional<std::string>& token) {
        if (done_) return;
        Query page = query_;
        if (pageToken_) page.setParameter("pageToken", *pageToken_);
        http::Request request =
            requestForQuery(buildUrl(settings_.rootUrl, settings_.servicePath, page), page);
        if (token) setBearerToken(request, *token);
        http::TransferGroup::Scope scope(group_);
        http::Client::forCurrentThread().start(
            request,
            [self = shared_from_this()](http::Reply reply) { self->onReply(std::move(reply)); });
    }

    void onReply(http::Reply reply) {
        if (done_) return;
        const bool repeatable = query_.repeatable();
        if (reply.failure) {
            if (settings_.retry && isRetryableFailure(*reply.failure, repeatable) &&
                retryAfter(backoff())) {
                answerLost_ = answerLost_ || mayHaveTakenEffect(*reply.failure);
                return;
            }
            finish(Outcome<Json>::failed(std::move(*reply.failure)));
            return;
        }
        http::Response& response = *reply.response;
        if (response.status >= 200 && response.status < 300) {
            readBody(std::move(response.body));
            return;
        }
        if (goneByAnEarlierAttempt(response.status)) {
            onBody({});
            return;
        }
        if (settings_.retry && isRetryableStatus(response.status, repeatable) &&
            retryAfter(delayAsked(response))) {
            answerLost_ = answerLost_ || mayHaveTakenEffect(response.status);
            return;
        }
        Outcome<Json> failed = Outcome<Json>::failed(errorFromResponse(response));
        // For a caller that paces its own requests.
        if (auto value = response.header("Retry-After"))
            failed.setRetryAfter(retryAfterDelay(*value, settings_.clock->wallNow()));
        finish(std::move(failed));
    }

    // A delete sent again after an attempt whose answer was lost may find the
    // item removed by that attempt: gone is what it asked for. A first 404
    // or 410 stays the failure it is.
    bool goneByAnEarlierAttempt(long status) const {
        return answerLost_ && query_.method() == "DELETE" && (status == 404 || status == 410);
    }

    std::chrono::milliseconds backoff() {
        return backoffDelay(settings_.retryPolicy, retriesMade_, settings_.random());
    }

    std::chrono::milliseconds delayAsked(const http::Response& response) {
        if (auto value = response.header("Retry-After")) {
            if (auto asked = retryAfterDelay(*value, settings_.clock->wallNow())) return *asked;
        }
        return backoff();
    }

    // Schedules another attempt when one is left and it fits in the caller's
    // wait; otherwise the caller gets the error now rather than a time-out.
    bool retryAfter(std::chrono::milliseconds delay) {
        if (retriesMade_ >= settings_.retryPolicy.maxRetries) return false;
        if (settings_.clock->now() + delay > settings_.retryDeadline) return false;
        ++retriesMade_;
        settings_.clock->runAfter(delay, [self = shared_from_this()] { self->sendAttempt(); });
        return true;
    }

    // Memory running out while the answer is read (or its pages joined)
    // fails this run as an answer that cannot be read; once the run has
    // finished, it ran out in the caller's completion, which is not ours to
    // answer for.
    void readBody(std::string body) {
        try {
            onBody(std::move(body));
        } catch (const std::bad_alloc&) {
            if (done_) throw;
            finish(Outcome<Json>::failed(unreadableAnswer(std::nullopt)));
        }
    }

    void onBody(std::string body) {
        if (text::isBlank(body) && !query_.identifierMember().empty()) {
            finish(Outcome<Json>::failed(unreadableAnswer(std::nullopt)));
            return;
        }
        if (text::isBlank(body)) {
            finish(pages_.empty() ? Outcome<Json>::answered(std::nullopt)
                                  : Outcome<Json>::answered(joinedPages()));
            return;
        }
        Json page = parsed(body);
        if (page.is_discarded()) {
            finish(Outcome<Json>::failed(unreadableAnswer(body)));
            return;
        }
        onPage(std::move(page));
    }

    // A discarded value, with the body as it came, when it is not JSON.
    Json parsed(std::string& body) const {
        const std::string& key = query_.largeStringMember();
        return key.empty() ? parseJson(body, body.capacity() - body.size())
                           : parseWithLargeString(body, key);
    }

    void onPage(Json page) {
        if (isErrorAnswer(page)) {
            finish(Outcome<Json>::errorAnswered(errorFromAnswer(page)));
            return;
        }
        if (!namesItsResource(page)) {
            finish(Outcome<Json>::failed(unreadableAnswer(std::nullopt)));
            return;
        }
        const std::string& key = query_.itemsKey();
        if (!settings_.fetchAllPages || key.empty() || !isListPage(page, key)) {
            finish(Outcome<Json>::answered(std::move(page)));
            return;
        }
        const auto next = unseenNextToken(page);
        pages_.push_back(std::move(page));
        if (!next) {
            finish(Outcome<Json>::answered(joinedPages()));
            return;
        }
        // A list that never ends is given up on as a wait that runs out: at
        // the end of the caller's wait, or after the page limit if sooner.
        // What was gathered goes with the run.
        if (++pagesRead_ >= settings_.maxPages ||
            settings_.clock->now() >= settings_.retryDeadline) {
            finish(Outcome<Json>::timedOut());
            return;
        }
        pageToken_ = next;
        retriesMade_ = 0;
        sendAttempt();
    }

    // The answer to a create, insert or save names the resource it made or
    // changed; one that does not is not that resource.
    bool namesItsResource(const Json& page) const {
        const std::string& key = query_.identifierMember();
        if (key.empty()) return true;
        if (!page.is_object()) return false;
        auto found = page.find(key);
        return found != page.end() && found->is_string() &&
               !found->get_ref<const std::string&>().empty();
    }

    // A missing, empty or repeated token ends the list: a service that hands
    // back a token it gave before would otherwise be asked for ever.
    std::optional<std::string> unseenNextToken(const Json& page) {
        auto found = page.find("nextPageToken");
        if (found == page.end() || !found->is_string()) return std::nullopt;
        std::string token = found->get<std::string>();
        if (token.empty() || !seenTokens_.insert(token).second) return std::nullopt;
        return token;
    }

    Json joinedPages() { return joinPages(std::move(pages_), query_.itemsKey()); }

    void finish(Outcome<Json> outcome) {
        if (done_) return;
        done_ = true;
        auto completion = std::move(completion_);
        completion(std::move(outcome));
    }

    RunSettings settings_;
    Query query_;
    std::function<void(Outcome<Json>)> completion_;
    // The group the query was started in, for every request it sends.
    std::shared_ptr<http::TransferGroup> group_ = http::TransferGroup::current();
    bool done_ = false;
    bool awaitingToken_ = false;
    int retriesMade_ = 0;
    // An attempt made before may have taken effect, its answer lost.
    bool answerLost_ = false;
    int pagesRead_ = 0;
    std::optional<std::string> pageToken_;
    std::set<std::string> seenTokens_;
    std::vector<Json> pages_;
};

}  // namespace

std::shared_ptr<RunningQuery> runQuery(RunSettings settings, Query query,
                                       std::function<void(Outcome<Json>)> completion) {
    auto run =
        std::make_shared<QueryRun>(std::move(settings), std::move(query), std::move(completion));
    // Started from the loop, so no completion ever runs inside the caller's start.
    runloop::RunLoop::current().post([run] { run->sendAttempt(); });
    return run;
}

}  // namespace brisvane::rest
