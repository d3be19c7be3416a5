/*
 * Builds either an asynchronous client on the current thread's run loop or a synchronous one, and
 * sends each request through whichever was built, so one test body runs against both. The
 * asynchronous path keeps the reply in shared state that the completion fills, and runs the loop
 * until it is there or the wait gives up.
 */
#include "tests/http/exchanger.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/runloop/wait.h"

namespace brisvane::testing {

std::string clientKindName(ClientKind kind) {
    return kind == ClientKind::async ? "Async" : "Sync";
}

Exchanger::Exchanger(ClientKind kind, http::Limits limits) {
    if (kind == ClientKind::async) {
        async_ = std::make_unique<http::Client>(runloop::RunLoop::current(), limits);
    } else {
        sync_ = std::make_unique<http::SyncClient>(limits);
    }
}

http::Reply Exchanger::send(const http::Request& request) {
    if (sync_) return sync_->perform(request);
    // Shared with the completion, which could outlive a wait that gives up.
    auto reply = std::make_shared<std::optional<http::Reply>>();
    async_->start(request, [reply](http::Reply r) { *reply = std::move(r); });
    const bool done = runloop::waitUntil([&] { return reply->has_value(); }, 600, 0.05);
    EXPECT_TRUE(done) << "the exchange did not complete";
    // On a timeout the test is already marked failed, and an empty Reply is returned so the caller
    // can go on.
    return done ? std::move(**reply) : http::Reply{};
}

void drain(http::Client& client) {
    runloop::waitUntil([&] { return client.activeCount() == 0; }, 200, 0.05);
}

}  // namespace brisvane::testing
