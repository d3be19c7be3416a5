// When a failed request is sent again, and after how long. Google asks
// clients to retry 429 and 5xx answers with exponential backoff and jitter,
// honouring Retry-After. A request that may not be repeated (a send, an
// insert) is sent again only after 429, which says it was not processed:
// re-sending it after a 500 could duplicate it. Time and chance are injectable so tests never
// sleep.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/error/platform_error.h"

namespace brisvane::rest {

struct RetryPolicy {
    int maxRetries = 4;  // attempts after the first
    std::chrono::milliseconds initialDelay{1000};
    std::chrono::milliseconds maxDelay{16000};
};

// The clocks a retry reads and the way it waits.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::chrono::steady_clock::time_point now() = 0;
    // For Retry-After given as an HTTP date.
    virtual std::chrono::system_clock::time_point wallNow() = 0;
    // Runs fn after delay, on the calling thread's run loop.
    virtual void runAfter(std::chrono::milliseconds delay, std::function<void()> fn) = 0;
};

// The real clocks, waiting with a timer of the current thread's loop.
std::shared_ptr<Clock> runLoopClock();

// Uniform in [0, 1).
using RandomSource = std::function<double()>;
RandomSource defaultRandomSource();

// 429 for any request (the service did not process it); 500, 502, 503 and
// 504 only for a request that may be repeated.
bool isRetryableStatus(long status, bool repeatable);

// A transport failure (no answer came back) worth another attempt, for a
// request that may be repeated only.
bool isRetryableFailure(const PlatformError& failure, bool repeatable);

// Whether a request that failed this way may have reached the service and
// taken effect although its answer was lost: after a time-out, a lost
// connection or a server error it may; after a refused connection, a failed
// name look-up or a 429 (the service says it did not process it) it has not.
bool mayHaveTakenEffect(const PlatformError& failure);
bool mayHaveTakenEffect(long status);

// The wait before retry number `retryIndex` (0 for the first): initialDelay
// doubled for each retry made, capped at maxDelay, then jittered into its
// upper half by `random` in [0, 1).
std::chrono::milliseconds backoffDelay(const RetryPolicy& policy, int retryIndex, double random);

// The wait a Retry-After value asks for: delay-seconds or an HTTP date
// (a date in the past asks for none). None when the value is neither.
std::optional<std::chrono::milliseconds> retryAfterDelay(std::string_view value,
                                                         std::chrono::system_clock::time_point now);

}  // namespace brisvane::rest
