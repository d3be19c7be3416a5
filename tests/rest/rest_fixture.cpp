/*
 * Implements the shared test doubles: a clock whose waits finish at once through the current run
 * loop, an authorizer that hands out scripted tokens either now or after a short timer, and a
 * service set up for paging and retry against a loopback server.
 */
#include "tests/rest/rest_fixture.h"

#include "platform/http/client.h"
#include "platform/runloop/run_loop.h"
#include "platform/runloop/wait.h"

namespace brisvane::testing {

void FakeClock::runAfter(std::chrono::milliseconds delay, std::function<void()> fn) {
    waits.push_back(delay);
    elapsed_ += delay;
    runloop::RunLoop::current().post(std::move(fn));
}

void StubAuthorizer::authorize(std::function<void(rest::BearerToken)> done) {
    // Picks this call's token, using the last one once the list runs out, so tokens_ must not be
    // empty; with tokens {a, b}, calls get a, b, b and so on.
    const rest::BearerToken token = tokens_.at(std::min<std::size_t>(calls_, tokens_.size() - 1));
    ++calls_;
    if (answerLater_) {
        runloop::RunLoop::current().addTimer(std::chrono::milliseconds(20),
                                             [done = std::move(done), token] { done(token); });
    } else {
        done(token);
    }
}

ServiceAt::ServiceAt(const LoopbackServer& server)
    : service(std::make_shared<rest::Service>(server.root() + "/", "")),
      clock(std::make_shared<FakeClock>()) {
    service->setFetchesAllPages(true);
    service->setRetriesAutomatically(true);
    service->setClock(clock);
    service->setRandomSource([] { return 0.0; });
}

void drainRequests() {
    auto& client = http::Client::forCurrentThread();
    runloop::waitUntil([&] { return client.activeCount() == 0; }, 200);
}

}  // namespace brisvane::testing
