// What the engine pushes into every service adapter and reads back from it:
// the REST service object, the access-token text, the adapter's error record
// and the server edition's refresh-needed flag (Google refused the token).
// Every adapter sends its requests through runQuery, the transport seam.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "common/bv_error.h"
#include "platform/rest/service.h"
#include "services/request_runner.h"

namespace brisvane {

class AdapterSession {
public:
    const std::shared_ptr<BVError>& lastError() const { return lastError_; }
    const std::shared_ptr<rest::Service>& service() const { return service_; }

    // "" until the engine sets it; none after sign-out.
    const std::optional<std::string>& accessTokenString() const { return accessTokenString_; }
    void setAccessTokenString(std::optional<std::string> token) {
        accessTokenString_ = std::move(token);
    }

    bool refreshNeeded() const { return refreshNeeded_; }
    void setRefreshNeeded(bool needed) { refreshNeeded_ = needed; }

    void setRequestRunner(std::shared_ptr<RequestRunner> runner) { runner_ = std::move(runner); }
    // The edition's request form, for the few requests whose parameters differ.
    editions::RequestForm requestForm() const { return requestForm_; }
    void setRequestForm(editions::RequestForm form) { requestForm_ = form; }

protected:
    // The lines the server edition logs around this adapter's requests.
    void setExchangeLog(ExchangeLog log) { exchangeLog_ = log; }
    void setServiceObject(std::shared_ptr<rest::Service> service) { service_ = std::move(service); }

    // Runs the query on the service through the edition's runner, with the
    // adapter's access token as the server edition's bearer; a failure
    // becomes the adapter's error record. A time-out sets nothing here: the
    // adapter answers its empty value, and the engine, whose runner counts
    // the waits that ran out, says so in its own record. refreshNeeded
    // tells, after each request, whether the operation's authorization
    // failed: a refresh failed, or Google refused the renewed token.
    template <class Result>
    rest::Outcome<Result> runQuery(const rest::TypedQuery<Result>& query, RunOptions options = {}) {
        refreshNeeded_ = false;
        options.accessToken = accessTokenString_.value_or("");
        options.exchangeLog = exchangeLog_;
        rest::Outcome<Result> outcome =
            runner_->run(*service_, query, options).template as<Result>();
        refreshNeeded_ = outcome.isAuthorizationRefused();
        if (outcome.isFailed()) lastError_->setErrorWithNSError(*outcome.error());
        return outcome;
    }

    using QueryStarter =
        std::function<void(const rest::Query&, std::function<void(rest::Outcome<rest::Json>)>)>;

    // What starts a query through the edition's runner without waiting for
    // it, with the adapter's current access token and the service's own
    // retries as `options` say. Nothing of the adapter changes: the caller
    // reads each outcome in its completion. It holds what it needs, so it and
    // its completions may outlive the adapter.
    QueryStarter queryStarter(RunOptions options) const {
        options.accessToken = accessTokenString_.value_or("");
        return [service = service_, runner = runner_, options](
                   const rest::Query& query,
                   std::function<void(rest::Outcome<rest::Json>)> completion) {
            runner->start(*service, query, options, std::move(completion));
        };
    }

    // The adapter waited a whole wait in vain for a request it started ahead
    // through queryStarter: the engine reads it as it reads a runQuery whose
    // wait ran out.
    void noteAwaitedInVain() const { runner_->noteAwaitedInVain(); }

private:
    std::shared_ptr<BVError> lastError_ = BVError::init();
    std::shared_ptr<rest::Service> service_;
    std::shared_ptr<RequestRunner> runner_ = awaitedRunner();
    std::optional<std::string> accessTokenString_ = std::string();
    editions::RequestForm requestForm_ = editions::RequestForm::awaited;
    ExchangeLog exchangeLog_ = ExchangeLog::none;
    bool refreshNeeded_ = false;
};

}  // namespace brisvane
