// What the emulator hands each of its services: the one lock over all state,
// the paging settings and a way to record a request the emulator cannot answer
// faithfully.
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "testing/fake_google/service_exchange.h"

namespace brisvane::fake {

struct Paging {
    size_t defaultPageSize = 100;  // a list request without maxResults
    size_t maxPageSize = 500;      // the most one page holds, whatever maxResults says
};

struct ServiceContext {
    std::recursive_mutex& mutex;
    const Paging& paging;
    std::function<void(const std::string&)> recordViolation;
};

// The request's JSON body as an object, or Google's 400 answer.
std::variant<nlohmann::json, ServiceResponse> jsonObjectBody(const ServiceRequest& request);

// Opaque page tokens that carry the offset of the next page.
std::string pageToken(size_t offset);
std::optional<size_t> pageOffset(const std::string& token);

// Where the page of a list request starts: 0, or the offset its pageToken carries;
// a 400 answer for a token the emulator did not issue.
std::variant<size_t, ServiceResponse> pageStart(const ServiceRequest& request);
// Puts the page [offset, offset + size) of the items under `key` (left out when the
// page is empty) and a nextPageToken when items follow.
void addPage(nlohmann::ordered_json& answer, const char* key,
             std::vector<nlohmann::ordered_json> items, size_t offset, size_t size);

// The page size of a list request: maxResults (a positive integer) within the
// paging limits, or the default; a 400 answer for a value that is no such number.
std::variant<size_t, ServiceResponse> pageSize(const ServiceRequest& request, const Paging& paging,
                                               const char* fieldName);

}  // namespace brisvane::fake
