/*
 * Decides whether a URL may be sent. It checks the length first, then reads the scheme and host
 * through libcurl's URL parser, allowing https to any host and http only to a loopback host.
 * refuseUrlValue applies only the length limit, to a piece of text before any URL is built from
 * it.
 */
#include "platform/http/url_policy.h"

#include <curl/curl.h>
#include <strings.h>

#include <memory>
#include <string>

#include "platform/http/curl_global.h"
#include "platform/http/transport_error.h"

namespace brisvane::http {

namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

struct UrlParts {
    std::string scheme;
    std::string host;
};

// A URL that libcurl rejects, or one whose scheme or host part cannot be read, yields none, which
// refuseUrl reports as kUnsupportedUrl.
std::optional<UrlParts> parseUrl(std::string_view url) {
    ensureCurlInitialized();
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), curl_url_cleanup);
    // The view is copied into a std::string because curl_url_set needs NUL-terminated text.
    if (!handle ||
        curl_url_set(handle.get(), CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK) {
        return std::nullopt;
    }
    UrlParts parts;
    for (auto [part, target] :
         {std::pair{CURLUPART_SCHEME, &parts.scheme}, std::pair{CURLUPART_HOST, &parts.host}}) {
        char* text = nullptr;
        if (curl_url_get(handle.get(), part, &text, 0) != CURLUE_OK) return std::nullopt;
        *target = text;
        // curl_url_get hands back text that the caller frees with curl_free, so it is copied into
        // the part first.
        curl_free(text);
    }
    return parts;
}

PlatformError tooLong() {
    return transportFailure(kMalformedRequest,
                            "The request URL is longer than 16 KB; it was not sent.");
}

}  // namespace

// The numeric forms must match exactly, so another 127.x address is not loopback here. Only the
// name is compared ignoring case.
bool isLoopbackHost(std::string_view host) {
    return host == "127.0.0.1" || host == "::1" || host == "[::1]" ||
           equalsIgnoringCase(host, "localhost");
}

std::optional<PlatformError> refuseUrl(std::string_view url) {
    if (url.size() > kMaxUrlBytes) return tooLong();
    const auto parts = parseUrl(url);
    if (!parts || (parts->scheme != "https" && parts->scheme != "http")) {
        return transportFailure(kUnsupportedUrl, "unsupported URL");
    }
    if (parts->scheme == "http" && !isLoopbackHost(parts->host)) {
        return transportFailure(kInsecureConnectionRefused,
                                "Plain http is refused for a host other than loopback; use https.");
    }
    return std::nullopt;
}

std::optional<PlatformError> refuseUrlValue(std::string_view value) {
    if (value.size() > kMaxUrlBytes) return tooLong();
    return std::nullopt;
}

}  // namespace brisvane::http
