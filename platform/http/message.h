// The request and the answer of one HTTP exchange, and the limits it runs under.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error/platform_error.h"

namespace brisvane::http {

struct Header {
    std::string name;
    std::string value;
};
using Headers = std::vector<Header>;

// The value of the first field named `name` (compared without regard to case).
std::optional<std::string> findHeader(const Headers& headers, std::string_view name);

// The registered reason phrase of a status an answer can fail with ("Found"
// for 302, "Bad Request" for 400); none for a success or a status without
// a registered phrase.
std::optional<std::string_view> reasonPhrase(int64_t status);

struct Request {
    std::string method = "GET";
    std::string url;
    Headers headers;
    std::optional<std::string> body;  // none: no body is sent
    // A request that may not reach the server twice (a send, an insert) goes
    // out on a new connection: the transfer library re-sends a request by
    // itself when a reused connection dies before the answer, which the server
    // may already have acted on.
    bool freshConnection = false;
};

struct Response {
    long status = 0;
    Headers headers;
    std::string body;  // decoded (gzip undone)

    std::optional<std::string> header(std::string_view name) const {
        return findHeader(headers, name);
    }
};

// What an exchange gives: the server's answer, whatever its status, or the
// failure that kept an answer from coming back. Exactly one is set.
struct Reply {
    std::optional<Response> response;
    std::optional<PlatformError> failure;
};

// The largest response body accepted, after decompression. A 25 MB attachment
// comes back as Base64 inside JSON (about 33.4 MB), and a message fetched in
// raw form with such an attachment as web-safe Base64 of the Base64 MIME text
// (about 46 MB); 64 MiB lets both through and still bounds a hostile answer.
inline constexpr std::size_t kMaxResponseBodyBytes = 64u << 20;

// Room left after a body sized from its Content-Length, so that a reader
// which scans in wide blocks may read past the body's end without copying it.
inline constexpr std::size_t kBodyReadAheadBytes = 64;

struct Limits {
    std::chrono::milliseconds connectTimeout;
    std::chrono::milliseconds totalTimeout;  // zero: the exchange may take any time
    std::size_t maxBodyBytes = kMaxResponseBodyBytes;
};

// Asynchronous exchanges are bounded by the caller's wait; their own time-out
// only keeps a transfer that hangs from living forever.
inline Limits asyncLimits() {
    return {std::chrono::seconds(30), std::chrono::minutes(5), kMaxResponseBodyBytes};
}

// A synchronous exchange blocks the host's thread: bound it more tightly.
inline Limits syncLimits() {
    return {std::chrono::seconds(15), std::chrono::minutes(2), kMaxResponseBodyBytes};
}

}  // namespace brisvane::http
