// The answer of both editions to an access token Google refuses: the token is
// refreshed (server: by the sign-in object, every adapter then gets the new
// one; desktop: by the services' authorization) and the refused request is
// sent once more. One renewal per external function call: a refresh that fails
// or a service that keeps refusing fresh tokens ends the call at once with its
// failure value, and nothing more of it is sent.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "common/bv_error.h"
#include "engine/bv_auth.h"
#include "services/request_runner.h"

namespace brisvane {

class TokenRenewal final : public AuthorizationRenewal {
public:
    // `pushSessionValues` hands the sign-in object's new token to the adapters.
    TokenRenewal(std::shared_ptr<BVAuth> auth, std::function<void()> pushSessionValues);

    // Marks one operation, the outermost of those nested: it may renew once,
    // and what ended it is forgotten when it begins. `announced` writes the
    // server's refresh lines to the system log.
    class Operation {
    public:
        Operation(TokenRenewal& renewal, std::string_view label);
        ~Operation();
        Operation(const Operation&) = delete;
        Operation& operator=(const Operation&) = delete;

    private:
        TokenRenewal& renewal_;
    };

    // The record of an authorization that ended the current operation, or none.
    const std::shared_ptr<BVError>& failure() const { return failure_; }

    // The current operation's refreshes are written to the system log.
    void announceRefreshes() { announced_ = true; }

    std::optional<PlatformError> ended() const override;
    std::variant<std::string, PlatformError> renewedToken() override;
    bool claimRenewal() override;
    PlatformError refreshFailed(const PlatformError& cause) override;
    PlatformError refusedAfterRenewal() override;

private:
    PlatformError fail(std::shared_ptr<BVError> record);

    std::shared_ptr<BVAuth> auth_;
    std::function<void()> pushSessionValues_;
    int depth_ = 0;
    bool renewed_ = false;
    bool announced_ = false;
    std::string label_;
    std::shared_ptr<BVError> failure_;
};

}  // namespace brisvane
