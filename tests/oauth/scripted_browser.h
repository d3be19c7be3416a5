// A browser for the sign-in tests: an in-process HTTP client that opens a URL
// and follows its redirects, as a browser would, recording every page.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/error/platform_error.h"

namespace brisvane::testing {

struct Visit {
    std::string url;
    int status = 0;  // 0: no answer
    std::string location;
    std::string body;
};

class ScriptedBrowser {
public:
    // Opens `url` and follows up to `maxHops` redirects. Answers the pages seen.
    std::vector<Visit> open(const std::string& url, int maxHops = 5);

    // A plain GET of one URL, no redirect followed.
    static Visit get(const std::string& url);

    // What the launcher hands the sign-in flow: it opens the URL and keeps the visits.
    std::optional<PlatformError> operator()(const std::string& url);

    const std::vector<Visit>& visits() const { return visits_; }
    std::optional<std::string> openedUrl() const { return opened_; }

private:
    std::vector<Visit> visits_;
    std::optional<std::string> opened_;
};

// The decoded value of a query parameter of a URL.
std::optional<std::string> queryParameter(const std::string& url, const std::string& name);

}  // namespace brisvane::testing
