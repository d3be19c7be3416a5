// The filters of calendar.events.list: a time range with Google's overlap
// rule, updatedMin, showDeleted, free-text q, iCalUID, extended properties, and
// the order of the answer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "testing/fake_google/calendar_store.h"
#include "testing/fake_google/service_exchange.h"

namespace brisvane::fake {

struct EventQuery {
    std::optional<int64_t> timeMin;  // events that end after it
    std::optional<int64_t> timeMax;  // events that start before it
    std::optional<int64_t> updatedMin;
    bool showDeleted = false;
    bool singleEvents = false;
    std::string orderBy;             // "", "startTime" or "updated"
    std::vector<std::string> terms;  // folded as search folds text; every one must match
    std::optional<std::string> iCalUID;
    std::vector<std::pair<std::string, std::string>> privateProperties;
    std::vector<std::pair<std::string, std::string>> sharedProperties;

    // The query of an events.list request, or Google's 400 answer.
    static std::variant<EventQuery, ServiceResponse> parse(const ServiceRequest& request);
    bool matches(const StoredEvent& event) const;
    // The matching events in the order asked for (else in order of insertion).
    std::vector<StoredEvent> select(std::vector<StoredEvent> events) const;
};

}  // namespace brisvane::fake
