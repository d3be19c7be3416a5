/*
 * Builds each Fault through a named constructor that sets its kind and only the fields that kind
 * uses, then lets rvalue modifiers add a target, headers, a release wait or serve-first. FaultPlan
 * keeps, per method ID, an ordered list of planned faults with the calls each has left. take()
 * hands out the first one that fits the call's path, counts it down and drops it at zero. unhit()
 * and describe() turn what is left into readable lines for a test's final check.
 */
#include "testing/fake_google/fault.h"

#include <algorithm>

namespace brisvane::fake {

Fault Fault::httpStatus(int status, std::string message) {
    Fault fault;
    fault.kind = Kind::Status;
    fault.status = status;
    fault.message = std::move(message);
    return fault;
}

Fault Fault::delayed(std::chrono::milliseconds delay) {
    Fault fault;
    fault.kind = Kind::Delay;
    fault.delay = delay;
    return fault;
}

Fault Fault::unanswered() {
    Fault fault;
    fault.kind = Kind::Unanswered;
    return fault;
}

Fault Fault::emptyBody(int status) {
    Fault fault;
    fault.kind = Kind::EmptyBody;
    fault.status = status;
    return fault;
}

Fault Fault::malformedBody(int status) {
    Fault fault;
    fault.kind = Kind::MalformedBody;
    fault.status = status;
    return fault;
}

Fault Fault::drop() {
    Fault fault;
    fault.kind = Kind::Drop;
    return fault;
}

Fault Fault::cutOff() {
    Fault fault;
    fault.kind = Kind::CutOff;
    return fault;
}

Fault Fault::body(std::string json, int status) {
    Fault fault;
    fault.kind = Kind::Body;
    fault.status = status;
    fault.message = std::move(json);
    return fault;
}

Fault Fault::endlessPages() {
    Fault fault;
    fault.kind = Kind::EndlessPages;
    return fault;
}

Fault Fault::drip(std::chrono::milliseconds interval) {
    Fault fault;
    fault.kind = Kind::Drip;
    fault.delay = interval;
    return fault;
}

// The modifiers bind only to rvalues so they chain on a fresh fault, as in
// Fault::drip(interval).untilRelease(), moving the fault out each time.
Fault Fault::untilRelease() && {
    untilReleased = true;
    return std::move(*this);
}

Fault Fault::forResource(std::string id) && {
    target = std::move(id);
    return std::move(*this);
}

Fault Fault::withHeader(std::string name, std::string value) && {
    headers.emplace_back(std::move(name), std::move(value));
    return std::move(*this);
}

Fault Fault::afterTheWork() && {
    servedFirst = true;
    return std::move(*this);
}

// For example, Fault::httpStatus(503).forResource("abc").afterTheWork() reads "status 503 after
// the work for abc".
std::string Fault::describe() const {
    const std::string when = servedFirst ? what() + " after the work" : what();
    return target.empty() ? when : when + " for " + target;
}

std::string Fault::what() const {
    switch (kind) {
        case Kind::Status:
            return "status " + std::to_string(status);
        case Kind::Delay:
            return "delay of " + std::to_string(delay.count()) + " ms";
        case Kind::Unanswered:
            return "answer held until released";
        case Kind::EmptyBody:
            return "empty body with status " + std::to_string(status);
        case Kind::MalformedBody:
            return "malformed body with status " + std::to_string(status);
        case Kind::Drop:
            return "dropped connection";
        case Kind::CutOff:
            return "connection cut off mid-body";
        case Kind::Body:
            return "written body with status " + std::to_string(status);
        case Kind::EndlessPages:
            return "endless pages";
        case Kind::Drip:
            return "body dripped a byte every " + std::to_string(delay.count()) + " ms" +
                   (untilReleased ? " until released" : "");
    }
    return "fault";
}

void FaultPlan::add(const std::string& methodId, Fault fault, int times) {
    // A count of zero or less plans nothing, so such a fault never shows in unhit().
    if (times > 0) planned_[methodId].push_back(Planned{std::move(fault), times});
}

std::optional<Fault> FaultPlan::take(const std::string& methodId, std::string_view rawPath) {
    auto found = planned_.find(methodId);
    if (found == planned_.end()) return std::nullopt;
    // "/gmail/v1/users/me/messages/abc" gives "abc". With no slash, rfind's npos plus one wraps to
    // 0 and the whole path is the segment. The default empty path matches only untargeted faults.
    const std::string_view segment = rawPath.substr(rawPath.rfind('/') + 1);
    auto& faults = found->second;
    // Faults aimed at another resource are skipped, not spent, so they wait for their own call
    // while later untargeted ones are served.
    const auto next = std::find_if(faults.begin(), faults.end(), [&](const Planned& planned) {
        return planned.fault.target.empty() || planned.fault.target == segment;
    });
    if (next == faults.end()) return std::nullopt;
    Fault fault = next->fault;
    // The fault is copied before the erase, because erasing invalidates `next`.
    if (--next->remaining == 0) faults.erase(next);
    return fault;
}

std::vector<std::string> FaultPlan::unhit() const {
    std::vector<std::string> descriptions;
    for (const auto& [methodId, faults] : planned_) {
        for (const Planned& planned : faults) {
            // For example, "gmail.users.messages.list: status 503 (2 call(s) left)".
            descriptions.push_back(methodId + ": " + planned.fault.describe() + " (" +
                                   std::to_string(planned.remaining) + " call(s) left)");
        }
    }
    return descriptions;
}

}  // namespace brisvane::fake
