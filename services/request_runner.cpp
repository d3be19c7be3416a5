#include "services/request_runner.h"

#include "platform/rest/service_error.h"
#include "platform/syslog/syslog.h"

namespace brisvane {

namespace {

using rest::Json;
using rest::Outcome;
using systemlog::syslogLine;

// The service as the options want it: its own retries off when asked.
void startOn(const rest::Service& service, const rest::Query& query, const RunOptions& options,
             std::function<void(Outcome<Json>)> completion,
             std::shared_ptr<rest::Authorizer> authorizer) {
    if (options.retries) {
        service.startJson(query, std::move(completion), std::nullopt, std::move(authorizer));
        return;
    }
    rest::Service unretried = service;
    unretried.setRetriesAutomatically(false);
    unretried.startJson(query, std::move(completion), std::nullopt, std::move(authorizer));
}

// Google's answer to an access token it no longer accepts: status 401 with
// its JSON error, whose code the error record then carries. A completed
// answer holding an error object is no refusal, whatever its code says.
bool tokenRefused(const Outcome<Json>& outcome) {
    return outcome.isFailed() && !outcome.isErrorAnswer() && outcome.error()->code == 401;
}

// An answer as the server edition's log shows it: its kind and size, never
// what it holds. Tasks and people carry titles, notes, e-mail and street
// addresses, and an error body may quote them; no token is ever in either.
std::string answerSummary(const Outcome<Json>& outcome) {
    if (outcome.isFailed()) {
        const PlatformError& error = *outcome.error();
        return "error " + std::to_string(error.code) + ", " +
               std::to_string(error.details.value_or("").size()) + " bytes";
    }
    if (!outcome.result()) return "empty";
    const Json& answer = *outcome.result();
    const auto kind = answer.is_object() ? answer.find("kind") : answer.end();
    const std::string what =
        kind != answer.end() && kind->is_string() ? kind->get<std::string>() : answer.type_name();
    return what + ", " + std::to_string(rest::serializedSize(answer)) + " bytes";
}

void logExchange(ExchangeLog log, const Outcome<Json>& outcome) {
    if (log == ExchangeLog::none || outcome.isTimedOut()) return;
    const bool failed = outcome.isFailed();
    if (log == ExchangeLog::contacts) {
        syslogLine((failed ? "Value at 1: " : "Value at 2: ") + answerSummary(outcome));
        return;
    }
    if (!failed) {
        syslogLine("Response Dictionary 2: " + answerSummary(outcome));
        return;
    }
    syslogLine("Error is not nil, checking error.");
    syslogLine("Response Dictionary: " + answerSummary(outcome));
    syslogLine(tokenRefused(outcome) ? "401 error" : "Other error");
}

class AwaitedRunner final : public RequestRunner {
public:
    explicit AwaitedRunner(std::shared_ptr<AuthorizationRenewal> renewal)
        : renewal_(std::move(renewal)) {}

    Outcome<Json> run(const rest::Service& service, const rest::Query& query,
                      const RunOptions& options) override {
        if (!renewal_) return service.awaitJson(query, options.maxSlices);
        if (auto ended = renewal_->ended()) return Outcome<Json>::authorizationRefused(*ended);
        Outcome<Json> outcome = send(service, query, options);
        if (!tokenRefused(outcome)) return outcome;
        // Google refused the request, so it was not carried out: sending it
        // again cannot do anything twice. The authorization refreshes before
        // the next use and keeps the new token, as after its own refreshes.
        const std::shared_ptr<rest::Authorizer>& authorizer = service.authorizer();
        if (!renewal_->claimRenewal() || !authorizer || !authorizer->renewBeforeNextUse()) {
            return Outcome<Json>::authorizationRefused(renewal_->refusedAfterRenewal());
        }
        outcome = send(service, query, options);
        if (!tokenRefused(outcome)) return outcome;
        return Outcome<Json>::authorizationRefused(renewal_->refusedAfterRenewal());
    }

    void start(const rest::Service& service, const rest::Query& query, const RunOptions& options,
               std::function<void(Outcome<Json>)> completion) override {
        startOn(service, query, options, std::move(completion), nullptr);
    }

private:
    // One awaited exchange; a token the authorization could not get ends the operation.
    Outcome<Json> send(const rest::Service& service, const rest::Query& query,
                       const RunOptions& options) {
        Outcome<Json> outcome = service.awaitJson(query, options.maxSlices);
        if (!outcome.isAuthorizationRefused()) return outcome;
        return Outcome<Json>::authorizationRefused(renewal_->refreshFailed(*outcome.error()));
    }

    std::shared_ptr<AuthorizationRenewal> renewal_;
};

class SessionBearerRunner final : public RequestRunner {
public:
    explicit SessionBearerRunner(std::shared_ptr<AuthorizationRenewal> renewal)
        : renewal_(std::move(renewal)) {}

    Outcome<Json> run(const rest::Service& service, const rest::Query& query,
                      const RunOptions& options) override {
        // An operation whose refresh failed sends nothing more: its token is refused.
        if (auto ended = renewal_->ended()) return Outcome<Json>::authorizationRefused(*ended);
        Outcome<Json> outcome = send(service, query, options, options.accessToken);
        if (!tokenRefused(outcome)) return outcome;
        // Google refused the request, so it was not carried out: sending it
        // again cannot do anything twice.
        auto renewed = renewal_->renewedToken();
        if (auto* error = std::get_if<PlatformError>(&renewed)) {
            return Outcome<Json>::authorizationRefused(std::move(*error));
        }
        outcome = send(service, query, options, std::get<std::string>(renewed));
        if (!tokenRefused(outcome)) return outcome;
        return Outcome<Json>::authorizationRefused(renewal_->refusedAfterRenewal());
    }

    void start(const rest::Service& service, const rest::Query& query, const RunOptions& options,
               std::function<void(Outcome<Json>)> completion) override {
        // An answer read ahead reads as the awaited one would.
        auto asAwaited = [completion = std::move(completion)](Outcome<Json> outcome) {
            completion(outcome.isErrorAnswer() ? Outcome<Json>::errorAnswered(
                                                     rest::errorAnswerFailure(*outcome.error()))
                                               : std::move(outcome));
        };
        startOn(service, query, options, std::move(asAwaited),
                std::make_shared<rest::FixedBearer>(options.accessToken));
    }

private:
    static Outcome<Json> send(const rest::Service& service, const rest::Query& query,
                              const RunOptions& options, const std::string& token) {
        if (options.exchangeLog == ExchangeLog::tasks) syslogLine("Issuing command");
        Outcome<Json> outcome =
            service.awaitJson(query, options.maxSlices, std::make_shared<rest::FixedBearer>(token));
        logExchange(options.exchangeLog, outcome);
        // The server's synchronous requests report a completed answer that
        // carries an error as -400 with the whole answer as details.
        if (outcome.isErrorAnswer()) {
            return Outcome<Json>::failed(rest::errorAnswerFailure(*outcome.error()));
        }
        return outcome;
    }

    std::shared_ptr<AuthorizationRenewal> renewal_;
};

class TallyingRunner final : public RequestRunner {
public:
    TallyingRunner(std::shared_ptr<RequestRunner> inner, std::shared_ptr<WaitTally> tally)
        : inner_(std::move(inner)), tally_(std::move(tally)) {}

    Outcome<Json> run(const rest::Service& service, const rest::Query& query,
                      const RunOptions& options) override {
        Outcome<Json> outcome = inner_->run(service, query, options);
        if (outcome.isTimedOut()) tally_->noteTimedOut();
        return outcome;
    }

    // A request started ahead answers no operation: its wait is not tallied
    // unless an operation awaited it in vain.
    void start(const rest::Service& service, const rest::Query& query, const RunOptions& options,
               std::function<void(Outcome<Json>)> completion) override {
        inner_->start(service, query, options, std::move(completion));
    }

    void noteAwaitedInVain() override {
        tally_->noteTimedOut();
        inner_->noteAwaitedInVain();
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
    static const auto runner = std::make_shared<AwaitedRunner>(nullptr);
    return runner;
}

std::shared_ptr<RequestRunner> awaitedRunner(std::shared_ptr<AuthorizationRenewal> renewal) {
    return std::make_shared<AwaitedRunner>(std::move(renewal));
}

std::shared_ptr<RequestRunner> sessionBearerRunner(std::shared_ptr<AuthorizationRenewal> renewal) {
    return std::make_shared<SessionBearerRunner>(std::move(renewal));
}

std::shared_ptr<RequestRunner> runnerFor(editions::RequestForm form,
                                         std::shared_ptr<AuthorizationRenewal> renewal) {
    switch (form) {
        case editions::RequestForm::awaited:
            return awaitedRunner(std::move(renewal));
        case editions::RequestForm::sessionBearer:
            return sessionBearerRunner(std::move(renewal));
    }
    return awaitedRunner();
}

}  // namespace brisvane
