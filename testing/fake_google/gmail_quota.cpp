/*
 * Keeps Gmail's per-user quota as a bucket of units. kCosts maps method ids to their units. Before
 * spending, admit refills the bucket from the time elapsed on the clock, capped at one second's
 * worth. The clock can be passed in, and a new quota starts with a full bucket.
 */
#include "testing/fake_google/gmail_quota.h"

#include <algorithm>
#include <utility>

namespace brisvane::fake {

namespace {

struct MethodCost {
    std::string_view methodId;
    int units;
};

// The units of Gmail's quota table for the methods the emulator serves.
constexpr MethodCost kCosts[] = {
    {"gmail.users.labels.list", 1},           {"gmail.users.labels.get", 1},
    {"gmail.users.labels.create", 5},         {"gmail.users.messages.list", 5},
    {"gmail.users.messages.get", 5},          {"gmail.users.messages.attachments.get", 5},
    {"gmail.users.messages.modify", 5},       {"gmail.users.messages.insert", 25},
    {"gmail.users.messages.batchDelete", 50}, {"gmail.users.messages.send", 100},
};

}  // namespace

GmailQuota::GmailQuota(Clock clock)
    : clock_(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); })),
      filledAt_(clock_()) {}

int GmailQuota::unitsOf(std::string_view methodId) {
    for (const MethodCost& cost : kCosts) {
        if (cost.methodId == methodId) return cost.units;
    }
    return 0;
}

bool GmailQuota::admit(std::string_view methodId) {
    const int cost = unitsOf(methodId);
    // Methods missing from kCosts cost 0 and pass without reading the clock or touching the
    // bucket.
    if (cost == 0) return true;
    const auto now = clock_();
    const double elapsed = std::chrono::duration<double>(now - filledAt_).count();
    if (elapsed > 0) {
        // For example, a bucket at 100 units after 0.2 seconds refills to min(250, 100 + 50) =
        // 150.
        units_ = std::min(kUnitsPerSecond, units_ + elapsed * kUnitsPerSecond);
        filledAt_ = now;
    }
    // A refused call keeps the refill it just received and spends nothing.
    if (units_ < cost) return false;
    units_ -= cost;
    return true;
}

ServiceResponse rateLimitExceeded() {
    // As Gmail documents it: the usageLimits domain and its short message.
    nlohmann::ordered_json body = googleErrorBody(429, "Rate Limit Exceeded", "rateLimitExceeded");
    // Overrides the domain of the first entry in the errors list that googleErrorBody built.
    body["error"]["errors"][0]["domain"] = "usageLimits";
    return jsonResponse(ServiceRequest{}, body, 429);
}

}  // namespace brisvane::fake
