#include "services/request_runner.h"

namespace brisvane {

namespace {

class AwaitedRunner final : public RequestRunner {
public:
    rest::Outcome<rest::Json> run(const rest::Service& service, const rest::Query& query,
                                  const RunOptions& options) override {
        return service.awaitJson(query, options.maxSlices);
    }
};

}  // namespace

std::shared_ptr<RequestRunner> awaitedRunner() {
    static const auto runner = std::make_shared<AwaitedRunner>();
    return runner;
}

std::shared_ptr<RequestRunner> runnerFor(editions::RequestForm form) {
    switch (form) {
        case editions::RequestForm::awaited:
            return awaitedRunner();
    }
    return awaitedRunner();
}

}  // namespace brisvane
