// The server edition's answer to an access token Google refuses: the sign-in
// object refreshes it, every adapter gets the new one, and the refused request
// is sent once more. One renewal per external function call: a service that
// keeps refusing fresh tokens ends the call at once with its failure value.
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
    // and what ended it is forgotten when it begins.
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

    std::variant<std::string, PlatformError> renewedToken() override;
    PlatformError refusedAfterRenewal() override;

private:
    PlatformError fail(std::shared_ptr<BVError> record);

    std::shared_ptr<BVAuth> auth_;
    std::function<void()> pushSessionValues_;
    int depth_ = 0;
    bool renewed_ = false;
    std::string label_;
    std::shared_ptr<BVError> failure_;
};

}  // namespace brisvane
