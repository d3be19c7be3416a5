/*
 * Drives HTTP the way a browser would, for the tests. `get` sends one GET through httplib with a 5
 * s connect time-out and a 10 s read time-out, and records the status, the Location header and the
 * body. `open` repeats `get` along each 3xx Location header. `operator()` lets the object act as
 * the sign-in flow's launcher, keeping the URL and every visit. `queryParameter` decodes one
 * parameter from a URL's query.
 */
#include "tests/oauth/scripted_browser.h"

#include <httplib.h>

namespace brisvane::testing {

namespace {

// "http://host:port/path?query" → ("http://host:port", "/path?query").
std::pair<std::string, std::string> splitOrigin(const std::string& url) {
    const size_t scheme = url.find("://");
    const size_t path = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    if (path == std::string::npos) return {url, "/"};
    return {url.substr(0, path), url.substr(path)};
}

}  // namespace

Visit ScriptedBrowser::get(const std::string& url) {
    const auto [origin, target] = splitOrigin(url);
    httplib::Client client(origin);
    client.set_connection_timeout(5);
    client.set_read_timeout(10);
    // Status stays 0 and the other fields stay empty when no answer arrives, for instance when the
    // connection is refused or times out.
    Visit visit{url, 0, "", ""};
    if (auto answer = client.Get(target)) {
        visit.status = answer->status;
        visit.location = answer->get_header_value("Location");
        visit.body = answer->body;
    }
    return visit;
}

std::vector<Visit> ScriptedBrowser::open(const std::string& url, int maxHops) {
    std::vector<Visit> seen;
    std::string next = url;
    // Because of `<=`, a chain of redirects yields at most maxHops + 1 visits.
    for (int hop = 0; hop <= maxHops; ++hop) {
        seen.push_back(get(next));
        const Visit& visit = seen.back();
        // The walk stops at the first answer that is not a 3xx, including status 0, or at a 3xx
        // without a Location header.
        if (visit.status < 300 || visit.status >= 400 || visit.location.empty()) break;
        next = visit.location;
    }
    return seen;
}

std::optional<PlatformError> ScriptedBrowser::operator()(const std::string& url) {
    opened_ = url;
    visits_ = open(url);
    // The launch is never reported as failed, whatever the visits were.
    return std::nullopt;
}

std::optional<std::string> queryParameter(const std::string& url, const std::string& name) {
    const size_t question = url.find('?');
    if (question == std::string::npos) return std::nullopt;
    httplib::Params params;
    // Parsing the query with httplib percent-decodes each value, so "4%2F0Ab" comes back as
    // "4/0Ab".
    httplib::detail::parse_query_text(url.substr(question + 1), params);
    const auto found = params.find(name);
    if (found == params.end()) return std::nullopt;
    return found->second;
}

}  // namespace brisvane::testing
