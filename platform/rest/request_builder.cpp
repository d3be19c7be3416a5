#include "platform/rest/request_builder.h"

#include <strings.h>

#include <algorithm>

namespace brisvane::rest {

namespace {

bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

void addHeaderValue(http::Headers& headers, std::string_view name, std::string_view value) {
    for (auto& h : headers) {
        if (sameName(h.name, name)) {
            h.value += ',';
            h.value += value;
            return;
        }
    }
    headers.push_back({std::string(name), std::string(value)});
}

void setHeader(http::Headers& headers, std::string_view name, std::string value) {
    std::erase_if(headers, [&](const http::Header& h) { return sameName(h.name, name); });
    headers.push_back({std::string(name), std::move(value)});
}

http::Request requestForQuery(std::string url, const Query& query) {
    http::Request request;
    request.method = query.method();
    request.url = std::move(url);
    request.headers = query.headers();
    request.freshConnection = !query.repeatable();
    addHeaderValue(request.headers, "Accept", "application/json");
    if (query.body()) {
        request.body = serializeJson(*query.body());
        addHeaderValue(request.headers, "Content-Type", "application/json");
    }
    return request;
}

void setBearerToken(http::Request& request, std::string_view token) {
    setHeader(request.headers, "Authorization", "Bearer " + std::string(token));
}

}  // namespace brisvane::rest
