#include "engine/token_renewal.h"

namespace brisvane {

namespace {

constexpr char kRefusedAfterRenewal[] = "Google refused the refreshed authorization.";
constexpr int32_t kRefusedAfterRenewalCode = 401;

}  // namespace

TokenRenewal::TokenRenewal(std::shared_ptr<BVAuth> auth, std::function<void()> pushSessionValues)
    : auth_(std::move(auth)), pushSessionValues_(std::move(pushSessionValues)) {}

TokenRenewal::Operation::Operation(TokenRenewal& renewal, std::string_view label)
    : renewal_(renewal) {
    if (renewal_.depth_++ > 0) return;
    renewal_.renewed_ = false;
    renewal_.label_ = std::string(label);
    renewal_.failure_.reset();
}

TokenRenewal::Operation::~Operation() {
    --renewal_.depth_;
}

std::variant<std::string, PlatformError> TokenRenewal::renewedToken() {
    if (renewed_) return refusedAfterRenewal();
    renewed_ = true;
    if (!auth_->refreshToken()) {
        return fail(BVError::initWithBVError(*auth_->lastError()));
    }
    pushSessionValues_();
    return auth_->accessTokenString().value_or("");
}

PlatformError TokenRenewal::refusedAfterRenewal() {
    return fail(BVError::initWithData(kRefusedAfterRenewal, kRefusedAfterRenewalCode, label_));
}

PlatformError TokenRenewal::fail(std::shared_ptr<BVError> record) {
    failure_ = std::move(record);
    return PlatformError{failure_->Message(), failure_->Code(), failure_->Extended()};
}

}  // namespace brisvane
