/*
 * Keeps the per-call renewal state that its callers consult when Google refuses a token. An
 * Operation guard counts nesting in depth_ and, for the outermost operation only, resets the
 * renewed flag, the log flag, the label and the stored failure. renewedToken claims the single
 * renewal, refreshes through the auth object and pushes the new values to the adapters. Any
 * failure is stored in failure_ and returned as the PlatformError that ends the call.
 */
#include "engine/token_renewal.h"

#include "platform/syslog/syslog.h"

namespace brisvane {

namespace {

constexpr char kRefusedAfterRenewal[] = "Google refused the refreshed authorization.";
constexpr int32_t kRefusedAfterRenewalCode = 401;

PlatformError asPlatformError(const BVError& record) {
    return PlatformError{record.Message(), record.Code(), record.Extended()};
}

}  // namespace

TokenRenewal::TokenRenewal(std::shared_ptr<BVAuth> auth, std::function<void()> pushSessionValues)
    : auth_(std::move(auth)), pushSessionValues_(std::move(pushSessionValues)) {}

TokenRenewal::Operation::Operation(TokenRenewal& renewal, std::string_view label)
    : renewal_(renewal) {
    // Post-increment: only an operation entered at depth 0 resets the state; nested ones only add
    // to the count.
    if (renewal_.depth_++ > 0) return;
    renewal_.renewed_ = false;
    renewal_.announced_ = false;
    renewal_.label_ = std::string(label);
    renewal_.failure_.reset();
}

TokenRenewal::Operation::~Operation() {
    --renewal_.depth_;
}

std::optional<PlatformError> TokenRenewal::ended() const {
    // Outside an operation nothing has ended.
    if (!failure_ || depth_ == 0) return std::nullopt;
    return asPlatformError(*failure_);
}

std::variant<std::string, PlatformError> TokenRenewal::renewedToken() {
    if (!claimRenewal()) return refusedAfterRenewal();
    // The lines are written only after announceRefreshes in the current operation.
    if (announced_) systemlog::syslogLine("Refresh is needed, performing refresh...");
    if (!auth_->refreshToken()) {
        return fail(BVError::initWithBVError(*auth_->lastError()));
    }
    if (announced_) systemlog::syslogLine("Refresh successful");
    pushSessionValues_();
    // If the auth object has no token string after a successful refresh, the answer is an empty
    // token.
    return auth_->accessTokenString().value_or("");
}

bool TokenRenewal::claimRenewal() {
    // Outside any operation a renewal is always granted; inside one, only the first claim is
    // granted.
    if (renewed_ && depth_ > 0) return false;
    renewed_ = true;
    return true;
}

PlatformError TokenRenewal::refreshFailed(const PlatformError& cause) {
    auth_->recordRefreshFailure(cause);
    return fail(BVError::initWithBVError(*auth_->lastError()));
}

PlatformError TokenRenewal::refusedAfterRenewal() {
    // A refresh that failed already ended the operation with its own record.
    if (failure_) return asPlatformError(*failure_);
    return fail(BVError::initWithData(kRefusedAfterRenewal, kRefusedAfterRenewalCode, label_));
}

PlatformError TokenRenewal::fail(std::shared_ptr<BVError> record) {
    // The stored record is what ended() reports and what a later refusedAfterRenewal repeats.
    failure_ = std::move(record);
    return asPlatformError(*failure_);
}

}  // namespace brisvane
