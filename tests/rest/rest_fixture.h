// What the REST tests share: a service aimed at a loopback server, a clock
// that never sleeps, and an authorizer that hands out scripted tokens.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "platform/rest/service.h"
#include "tests/http/loopback_server.h"

namespace brisvane::testing {

// Time that moves only when a retry waits: the wait is recorded, the clock
// jumps by it, and the retry is posted to the loop at once.
class FakeClock : public rest::Clock {
public:
    std::chrono::steady_clock::time_point now() override { return steadyStart_ + elapsed_; }
    std::chrono::system_clock::time_point wallNow() override { return wallStart_ + elapsed_; }
    void runAfter(std::chrono::milliseconds delay, std::function<void()> fn) override;

    std::vector<std::chrono::milliseconds> waits;

private:
    std::chrono::steady_clock::time_point steadyStart_ = std::chrono::steady_clock::now();
    // A whole second, so an HTTP date (whole seconds) is an exact distance away.
    std::chrono::system_clock::time_point wallStart_ =
        std::chrono::system_clock::from_time_t(1'700'000'000);
    std::chrono::milliseconds elapsed_{0};
};

class StubAuthorizer : public rest::Authorizer {
public:
    explicit StubAuthorizer(std::vector<rest::BearerToken> tokens, bool answerLater = false)
        : tokens_(std::move(tokens)), answerLater_(answerLater) {}
    void authorize(std::function<void(rest::BearerToken)> done) override;
    int calls() const { return calls_; }

private:
    std::vector<rest::BearerToken> tokens_;  // in turn; the last repeats
    bool answerLater_;
    int calls_ = 0;
};

// A service at the server's root with paging and retry on, and a fake clock.
struct ServiceAt {
    explicit ServiceAt(const LoopbackServer& server);
    std::shared_ptr<rest::Service> service;
    std::shared_ptr<FakeClock> clock;
};

// Runs the loop until no exchange of this thread is left (bounded), so a test
// leaves nothing running behind it.
void drainRequests();

}  // namespace brisvane::testing
