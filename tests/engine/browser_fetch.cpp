/*
 * Fetches a URL with libcurl the way a browser would if the user approved at once: it follows up
 * to ten redirects, throws every body away, and reports whether the whole transfer ended without a
 * curl error.
 */
#include "tests/engine/browser_fetch.h"

#include <curl/curl.h>

#include <memory>

namespace brisvane::testing {

namespace {

// Claims every byte as handled so curl keeps reading; returning less than size times count would
// end the transfer with a write error.
size_t discardBody(char*, size_t size, size_t count, void*) {
    return size * count;
}

}  // namespace

bool fetchFollowingRedirects(const std::string& url, long timeoutSeconds) {
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) return false;
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, timeoutSeconds);
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, discardBody);
    return curl_easy_perform(curl.get()) == CURLE_OK;
}

}  // namespace brisvane::testing
