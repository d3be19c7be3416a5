/*
 * Decides whether a failed REST request is sent again and how long to wait before it does. The
 * status and transport-failure tests turn on whether the request may be repeated. The wait is
 * either a doubling backoff with jitter or whatever a Retry-After value asks for. The real Clock
 * and RandomSource are made here, but the decision functions read no clock or generator
 * themselves: the caller passes in the current wall time and a random number, so tests can fix
 * both.
 */
#include "platform/rest/retry.h"

#include <algorithm>
#include <charconv>
#include <random>

#include "platform/http/http_date.h"
#include "platform/http/transport_error.h"
#include "platform/runloop/run_loop.h"

namespace brisvane::rest {

namespace {

class RunLoopClock : public Clock {
public:
    std::chrono::steady_clock::time_point now() override {
        return std::chrono::steady_clock::now();
    }
    std::chrono::system_clock::time_point wallNow() override {
        return std::chrono::system_clock::now();
    }
    // The timer goes to the loop of whichever thread calls runAfter, so fn later runs on that
    // thread.
    void runAfter(std::chrono::milliseconds delay, std::function<void()> fn) override {
        runloop::RunLoop::current().addTimer(delay, std::move(fn));
    }
};

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

}  // namespace

std::shared_ptr<Clock> runLoopClock() {
    return std::make_shared<RunLoopClock>();
}

RandomSource defaultRandomSource() {
    return [] {
        // One engine per thread, seeded on its first use there, so concurrent callers share no
        // generator state.
        thread_local std::mt19937_64 engine{std::random_device{}()};
        return std::uniform_real_distribution<double>(0.0, 1.0)(engine);
    };
}

// 429 is retried even for a request that may not be repeated; 501, 505 and every 4xx but 429 never
// are.
bool isRetryableStatus(long status, bool repeatable) {
    if (status == 429) return true;
    const bool serverError = status == 500 || status == 502 || status == 503 || status == 504;
    return serverError && repeatable;
}

bool isRetryableFailure(const PlatformError& failure, bool repeatable) {
    return repeatable && http::isTransientFailure(failure.code);
}

// A failed name look-up or refused connection reached nothing; any other failure
// isTransientFailure accepts may have. A non-transient failure counts as not having taken effect.
bool mayHaveTakenEffect(const PlatformError& failure) {
    return failure.code != http::kCannotFindHost && failure.code != http::kCannotConnectToHost &&
           http::isTransientFailure(failure.code);
}

// Only 5xx; a 429 or any other 4xx says the service did not act.
bool mayHaveTakenEffect(long status) {
    return status >= 500;
}

std::chrono::milliseconds backoffDelay(const RetryPolicy& policy, int retryIndex, double random) {
    auto delay = policy.initialDelay;
    // Stops doubling once the cap is reached, so a large index cannot overflow. With the defaults,
    // retry 0 starts from 1000 ms, retry 3 from 8000 ms and retry 5 from 16000 ms.
    for (int i = 0; i < retryIndex && delay < policy.maxDelay; ++i) delay *= 2;
    delay = std::min(delay, policy.maxDelay);
    // With random 0.5 the factor is 0.75, so 8000 ms becomes 6000 ms; clamping keeps any input
    // within 0.5 to 1.0.
    const double jitter = 0.5 + 0.5 * std::clamp(random, 0.0, 1.0);
    return std::chrono::milliseconds(
        static_cast<int64_t>(static_cast<double>(delay.count()) * jitter));
}

std::optional<std::chrono::milliseconds> retryAfterDelay(
    std::string_view value, std::chrono::system_clock::time_point now) {
    value = trimBlanks(value);
    if (value.empty()) return std::nullopt;
    // Only all-digit text is delay-seconds; a sign, a fraction or an inner blank sends the value
    // to the date parser.
    if (std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        int64_t seconds = 0;
        auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
        // An overflowing or huge count is capped at 2^40 seconds, which keeps the later conversion
        // to milliseconds in range.
        if (error != std::errc() || seconds > int64_t(1) << 40) seconds = int64_t(1) << 40;
        return std::chrono::seconds(seconds);
    }
    const auto date = http::parseHttpDate(value);
    if (!date) return std::nullopt;
    // A date already past gives a zero wait, never a negative one.
    return std::max(std::chrono::milliseconds(0),
                    std::chrono::duration_cast<std::chrono::milliseconds>(*date - now));
}

}  // namespace brisvane::rest
