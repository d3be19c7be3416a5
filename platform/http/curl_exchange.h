// One exchange on a libcurl easy handle: sets the handle up for a request
// (the settings every request of the system gets) and collects the answer.
// Shared by the asynchronous and the synchronous client.
#pragma once

#include <curl/curl.h>

#include <optional>
#include <string>

#include "platform/http/message.h"

namespace brisvane::http {

class CurlExchange {
public:
    CurlExchange() = default;
    ~CurlExchange();
    // The handle keeps pointers into this object until the exchange ends.
    CurlExchange(const CurlExchange&) = delete;
    CurlExchange& operator=(const CurlExchange&) = delete;

    // Sets `easy` up for `request`. Answers the failure when the request may
    // not be sent (refused URL, malformed method or header field).
    std::optional<PlatformError> prepare(CURL* easy, const Request& request, const Limits& limits);

    // The reply once libcurl is done with the transfer.
    Reply finish(CURLcode result);

private:
    static size_t onBody(char* data, size_t size, size_t count, void* self);
    static size_t onHeader(char* data, size_t size, size_t count, void* self);
    void sizeBodyFromContentLength();
    std::optional<PlatformError> setMethodAndBody(const Request& request);
    std::optional<PlatformError> setHeaders(const Headers& headers);
    PlatformError failureFor(CURLcode result) const;

    CURL* easy_ = nullptr;
    curl_slist* headerList_ = nullptr;
    std::string requestBody_;
    Response response_;
    std::size_t maxBodyBytes_ = 0;
    bool bodyTooLarge_ = false;
    bool outOfMemory_ = false;  // the answer could not be held
    char errorBuffer_[CURL_ERROR_SIZE] = {};
};

}  // namespace brisvane::http
