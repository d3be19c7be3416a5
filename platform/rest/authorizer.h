// What authorizes the requests of a service: the OAuth layer implements it.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <variant>

#include "platform/error/platform_error.h"

namespace brisvane::rest {

// The access token to send as "Authorization: Bearer <token>", or why there is none.
using BearerToken = std::variant<std::string, PlatformError>;

class Authorizer {
public:
    virtual ~Authorizer() = default;

    // Hands the token for the next request to `done`, refreshing it first
    // when it needs to (asynchronously, on the calling thread's run loop).
    // `done` runs on that thread: inside this call when the token is at
    // hand, or during a later run of the loop.
    virtual void authorize(std::function<void(BearerToken)> done) = 0;

    // The same for a caller that needs the token by `deadline`: a refresh
    // that would have to wait past it for another attempt answers its error
    // instead. An authorizer that never waits may ignore it.
    virtual void authorizeBy(std::function<void(BearerToken)> done,
                             std::chrono::steady_clock::time_point deadline) {
        (void)deadline;
        authorize(std::move(done));
    }

    // Google refused the token handed out last: the next authorize() gets
    // a fresh one first. No when this authorizer cannot renew its token.
    virtual bool renewBeforeNextUse() { return false; }
};

// Hands out one given token as it is, never refreshing it: the server
// edition renews tokens itself when Google refuses one.
class FixedBearer final : public Authorizer {
public:
    explicit FixedBearer(std::string token) : token_(std::move(token)) {}
    void authorize(std::function<void(BearerToken)> done) override { done(token_); }

private:
    std::string token_;
};

}  // namespace brisvane::rest
