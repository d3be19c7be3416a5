// What authorizes the requests of a service: the OAuth layer implements it.
#pragma once

#include <functional>
#include <memory>
#include <string>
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
