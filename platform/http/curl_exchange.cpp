/*
 * Sets up one libcurl easy handle for a request and collects the answer it produces. prepare
 * records the handle and the body limit, checks the URL, applies the fixed settings, then the
 * method, body and header fields, and returns the first refusal it meets. While the transfer runs,
 * libcurl calls onHeader and onBody with this object as their data. finish turns libcurl's result
 * into a Reply, and failureFor puts the flags the callbacks set ahead of the result code.
 */
#include "platform/http/curl_exchange.h"

#include <algorithm>
#include <cctype>
#include <new>
#include <string_view>

#include "platform/http/transport_error.h"
#include "platform/http/url_policy.h"

namespace brisvane::http {

namespace {

// A method or field name must be a non-empty run of letters, digits and the listed symbols: "GET"
// passes, "" or "X Y" fails.
bool isToken(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) {
        return std::isalnum(c) ||
               std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
    });
}

// A line break in a field would let the text start a field of its own.
bool isSafeFieldValue(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

// Leading space and tab are dropped, and the end also loses CR and LF, so a raw field value
// "text/html\r\n" comes out as "text/html".
std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() &&
           std::string_view(" \t\r\n").find(text.back()) != std::string_view::npos) {
        text.remove_suffix(1);
    }
    return text;
}

// Any code not listed, such as the write error a callback's refusal causes, becomes
// kUnknownFailure; failureFor catches the callbacks' cases before calling this.
int64_t codeFor(CURLcode result) {
    switch (result) {
        case CURLE_OPERATION_TIMEDOUT:
            return kTimedOut;
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT:
            return kUnsupportedUrl;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return kCannotFindHost;
        case CURLE_COULDNT_CONNECT:
            return kCannotConnectToHost;
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
            return kConnectionLost;
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_BAD_CONTENT_ENCODING:
            return kBadServerResponse;
        case CURLE_FILESIZE_EXCEEDED:
            return kResponseTooLarge;
        case CURLE_SSL_CONNECT_ERROR:
            return kSecureConnectionFailed;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
            return kServerCertificateUntrusted;
        case CURLE_ABORTED_BY_CALLBACK:
            return kCancelled;
        default:
            return kUnknownFailure;
    }
}

}  // namespace

CurlExchange::~CurlExchange() {
    curl_slist_free_all(headerList_);
}

std::optional<PlatformError> CurlExchange::prepare(CURL* easy, const Request& request,
                                                   const Limits& limits) {
    easy_ = easy;
    maxBodyBytes_ = limits.maxBodyBytes;
    // An empty URL fails here; any other URL goes to refuseUrl, and its refusal is returned
    // unchanged.
    if (request.url.empty()) return transportFailure(kUnsupportedUrl, "unsupported URL");
    if (auto refused = refuseUrl(request.url)) return refused;

    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, request.freshConnection ? 1L : 0L);
    // Only http and https may be used, and a redirect comes back as the answer itself because none
    // is followed.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    // Identifiers go into paths percent-encoded; what arrives here is sent as it is.
    curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "gzip");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Brisvane");
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(limits.connectTimeout.count()));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.totalTimeout.count()));
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBodyBytes));
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer_);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CurlExchange::onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &CurlExchange::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    if (auto refused = setMethodAndBody(request)) return refused;
    return setHeaders(request.headers);
}

std::optional<PlatformError> CurlExchange::setMethodAndBody(const Request& request) {
    const std::string& method = request.method;
    if (!isToken(method))
        return transportFailure(kMalformedRequest, "The request method is malformed.");
    // A POST, PUT or PATCH without a body sends an empty one of length zero; a method of any name
    // that is given a body sends it.
    const bool sendsBody = request.body || method == "POST" || method == "PUT" || method == "PATCH";
    if (sendsBody) {
        // The body is kept in the exchange because libcurl reads from the POSTFIELDS pointer
        // during the transfer rather than copying it.
        requestBody_ = request.body.value_or("");
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(requestBody_.size()));
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, requestBody_.data());
    } else {
        curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
    }
    // The two branches above already produce GET and POST; any other name, such as DELETE,
    // replaces the verb on the request line.
    if (method != "GET" && method != "POST") {
        curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
    return std::nullopt;
}

std::optional<PlatformError> CurlExchange::setHeaders(const Headers& headers) {
    for (const auto& h : headers) {
        // The first bad field ends the whole request; fields appended before it remain in
        // headerList_ until the destructor frees them.
        if (!isToken(h.name) || !isSafeFieldValue(h.value)) {
            return transportFailure(kMalformedRequest,
                                    "A header field of the request is malformed; it was not sent.");
        }
        headerList_ = curl_slist_append(headerList_, (h.name + ": " + h.value).c_str());
    }
    // A body is sent at once rather than after a 100-continue round trip.
    headerList_ = curl_slist_append(headerList_, "Expect:");
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headerList_);
    return std::nullopt;
}

// A large answer grown by appends would be copied each time its buffer
// doubles, and end in one up to twice its size: take its announced size at
// once. A compressed answer announces the size it travels in, not the body's.
void CurlExchange::sizeBodyFromContentLength() {
    // Nothing is reserved when the length is unknown (-1), zero or above the limit, or when a
    // coding other than identity is named. Example: 1000 bytes announced, no Content-Encoding, so
    // 1064 bytes are reserved.
    curl_off_t announced = -1;
    if (curl_easy_getinfo(easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) != CURLE_OK ||
        announced <= 0 || static_cast<size_t>(announced) > maxBodyBytes_) {
        return;
    }
    const auto encoding = response_.header("Content-Encoding");
    if (encoding && *encoding != "identity") return;
    response_.body.reserve(static_cast<size_t>(announced) + kBodyReadAheadBytes);
}

// An exception must not unwind through libcurl: memory running out while the
// answer is held ends the transfer, and the exchange fails as an answer that
// cannot be read.
size_t CurlExchange::onBody(char* data, size_t size, size_t count, void* self) {
    auto* exchange = static_cast<CurlExchange*>(self);
    const size_t length = size * count;
    try {
        // The reservation is tried only while nothing has been kept; the Content-Encoding field it
        // checks has arrived before the body.
        if (exchange->response_.body.empty()) exchange->sizeBodyFromContentLength();
        // With a 64 MiB limit, 60 MiB already held plus a 5 MiB chunk goes over it, so the flag is
        // set and the chunk refused. A return value other than the length makes libcurl abort the
        // transfer with a write error.
        if (exchange->response_.body.size() + length > exchange->maxBodyBytes_) {
            exchange->bodyTooLarge_ = true;
            return 0;  // ends the transfer
        }
        exchange->response_.body.append(data, length);
    } catch (const std::bad_alloc&) {
        exchange->outOfMemory_ = true;
        return 0;
    }
    return length;
}

size_t CurlExchange::onHeader(char* data, size_t size, size_t count, void* self) {
    auto* exchange = static_cast<CurlExchange*>(self);
    const std::string_view line(data, size * count);
    try {
        if (line.starts_with("HTTP/")) {
            // A status line starts a new answer, so only the final answer's fields are kept; the
            // blank line that ends the block has no colon and is skipped.
            exchange->response_.headers.clear();  // a new answer (after 100 Continue, say)
        } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
            exchange->response_.headers.push_back({std::string(trim(line.substr(0, colon))),
                                                   std::string(trim(line.substr(colon + 1)))});
        }
    } catch (const std::bad_alloc&) {
        exchange->outOfMemory_ = true;
        return 0;
    }
    return line.size();
}

PlatformError CurlExchange::failureFor(CURLcode result) const {
    // The flags are checked before the code, because a refused chunk only shows up in the result
    // as a generic write error.
    if (bodyTooLarge_ || result == CURLE_FILESIZE_EXCEEDED) {
        return transportFailure(kResponseTooLarge,
                                "The response body exceeds the largest size accepted.");
    }
    // libcurl's own buffers (the gzip inflation's among them) count as ours.
    if (outOfMemory_ || result == CURLE_OUT_OF_MEMORY) {
        return transportFailure(kCannotParseResponse, std::string(kCannotParseResponseDescription));
    }
    // errorBuffer_ starts zeroed, so a non-zero first byte means libcurl wrote its own more
    // specific text; otherwise the code's generic text is used.
    std::string text = errorBuffer_[0] != '\0' ? errorBuffer_ : curl_easy_strerror(result);
    return transportFailure(codeFor(result), std::move(text));
}

Reply CurlExchange::finish(CURLcode result) {
    // Only a transport failure gives no Response; a 404 or a 500 still comes back as an answer
    // carrying its status.
    if (result != CURLE_OK) return Reply{std::nullopt, failureFor(result)};
    long status = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
    response_.status = status;
    return Reply{std::move(response_), std::nullopt};
}

}  // namespace brisvane::http
