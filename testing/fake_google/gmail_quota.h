// Gmail's per-user usage limit: 250 quota units a second, as a moving average
// that allows short bursts, each method costing the units Google lists for it.
// Modelled as a bucket of one second's units that refills continuously; a call
// whose units the bucket does not hold is refused, and a refused call spends
// nothing.
#pragma once

#include <chrono>
#include <functional>
#include <string_view>

#include "testing/fake_google/service_exchange.h"

namespace brisvane::fake {

class GmailQuota {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr double kUnitsPerSecond = 250;

    // `clock` defaults to the steady clock; tests pass their own.
    explicit GmailQuota(Clock clock = {});

    // The units a call of the method costs; 0 for methods outside Gmail.
    static int unitsOf(std::string_view methodId);

    // Spends the call's units and answers true, or answers false when they are
    // not left. Not locked: the emulator calls it under its own lock.
    bool admit(std::string_view methodId);

private:
    Clock clock_;
    double units_ = kUnitsPerSecond;
    std::chrono::steady_clock::time_point filledAt_;
};

// Google's answer to a call over the limit: 429 with the usageLimits reason.
ServiceResponse rateLimitExceeded();

}  // namespace brisvane::fake
