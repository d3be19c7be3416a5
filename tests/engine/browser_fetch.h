// What a browser does when the user approves at once: GET the URL and follow
// every redirect, down to the last page. Used by the scripted browsers of the
// engine and function-level suites.
#pragma once

#include <string>

namespace brisvane::testing {

// True when the last page answered. Gives up after `timeoutSeconds`.
bool fetchFollowingRedirects(const std::string& url, long timeoutSeconds = 30);

}  // namespace brisvane::testing
