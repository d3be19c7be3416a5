#include "services/request_runner.h"

#include "platform/rest/service_error.h"

namespace brisvane {

namespace {

class AwaitedRunner final : public RequestRunner {
public:
    rest::Outcome<rest::Json> run(const rest::Service& service, const rest::Query& query,
                                  const RunOptions& options) override {
        return service.awaitJson(query, options.maxSlices);
    }
};

// Google's answer to an access token it no longer accepts: status 401 with
// its JSON error, whose code the error record then carries. A completed
// answer holding an error object is no refusal, whatever its code says.
bool tokenRefused(const rest::Outcome<rest::Json>& outcome) {
    return outcome.isFailed() && !outcome.isErrorAnswer() && outcome.error()->code == 401;
}

class SessionBearerRunner final : public RequestRunner {
public:
    explicit SessionBearerRunner(std::shared_ptr<AuthorizationRenewal> renewal)
        : renewal_(std::move(renewal)) {}

    rest::Outcome<rest::Json> run(const rest::Service& service, const rest::Query& query,
                                  const RunOptions& options) override {
        rest::Outcome<rest::Json> outcome = send(service, query, options, options.accessToken);
        if (!tokenRefused(outcome)) return outcome;
        // Google refused the request, so it was not carried out: sending it
        // again cannot do anything twice.
        auto renewed = renewal_->renewedToken();
        if (auto* error = std::get_if<PlatformError>(&renewed)) {
            return rest::Outcome<rest::Json>::authorizationRefused(std::move(*error));
        }
        outcome = send(service, query, options, std::get<std::string>(renewed));
        if (!tokenRefused(outcome)) return outcome;
        return rest::Outcome<rest::Json>::authorizationRefused(renewal_->refusedAfterRenewal());
    }

private:
    static rest::Outcome<rest::Json> send(const rest::Service& service, const rest::Query& query,
                                          const RunOptions& options, const std::string& token) {
        rest::Outcome<rest::Json> outcome =
            service.awaitJson(query, options.maxSlices, std::make_shared<rest::FixedBearer>(token));
        // The server's synchronous requests report a completed answer that
        // carries an error as -400 with the whole answer as details.
        if (outcome.isErrorAnswer()) {
            return rest::Outcome<rest::Json>::failed(rest::errorAnswerFailure(*outcome.error()));
        }
        return outcome;
    }

    std::shared_ptr<AuthorizationRenewal> renewal_;
};

class TallyingRunner final : public RequestRunner {
public:
    TallyingRunner(std::shared_ptr<RequestRunner> inner, std::shared_ptr<WaitTally> tally)
        : inner_(std::move(inner)), tally_(std::move(tally)) {}

    rest::Outcome<rest::Json> run(const rest::Service& service, const rest::Query& query,
                                  const RunOptions& options) override {
        rest::Outcome<rest::Json> outcome = inner_->run(service, query, options);
        if (outcome.isTimedOut()) tally_->noteTimedOut();
        return outcome;
    }

private:
    std::shared_ptr<RequestRunner> inner_;
    std::shared_ptr<WaitTally> tally_;
};

}  // namespace

std::shared_ptr<RequestRunner> tallyingRunner(std::shared_ptr<RequestRunner> inner,
                                              std::shared_ptr<WaitTally> tally) {
    return std::make_shared<TallyingRunner>(std::move(inner), std::move(tally));
}

std::shared_ptr<RequestRunner> awaitedRunner() {
    static const auto runner = std::make_shared<AwaitedRunner>();
    return runner;
}

std::shared_ptr<RequestRunner> sessionBearerRunner(std::shared_ptr<AuthorizationRenewal> renewal) {
    return std::make_shared<SessionBearerRunner>(std::move(renewal));
}

std::shared_ptr<RequestRunner> runnerFor(editions::RequestForm form,
                                         std::shared_ptr<AuthorizationRenewal> renewal) {
    switch (form) {
        case editions::RequestForm::awaited:
            return awaitedRunner();
        case editions::RequestForm::sessionBearer:
            return sessionBearerRunner(std::move(renewal));
    }
    return awaitedRunner();
}

}  // namespace brisvane
