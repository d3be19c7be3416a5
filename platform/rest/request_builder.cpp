#include "platform/rest/request_builder.h"

#include <strings.h>

#include <algorithm>

#include "platform/text/uuid.h"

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

namespace {

// The metadata as JSON and the content, each a part of a multipart/related
// body; the boundary is a fresh UUID, which no content can be expected to hold.
void setMultipartBody(http::Request& request, const Json& metadata,
                      const Query::MediaUpload& upload) {
    const std::string boundary = "brisvane_" + text::makeUuid();
    std::string body;
    body.reserve(upload.content->size() + 256);
    body += "--" + boundary + "\r\nContent-Type: application/json; charset=UTF-8\r\n\r\n";
    body += serializeJson(metadata);
    body += "\r\n--" + boundary + "\r\nContent-Type: " + upload.contentType + "\r\n\r\n";
    body += *upload.content;
    body += "\r\n--" + boundary + "--\r\n";
    request.body = std::move(body);
    setHeader(request.headers, "Content-Type", "multipart/related; boundary=" + boundary);
}

void setUploadBody(http::Request& request, const Query& query) {
    const Query::MediaUpload& upload = *query.mediaUpload();
    if (query.body()) {
        setMultipartBody(request, *query.body(), upload);
        return;
    }
    request.body = *upload.content;
    setHeader(request.headers, "Content-Type", upload.contentType);
}

}  // namespace

http::Request requestForQuery(std::string url, const Query& query) {
    http::Request request;
    request.method = query.method();
    request.url = std::move(url);
    request.headers = query.headers();
    // A delete too: a re-sent delete answered 404 or 410 reads as done (see
    // QueryRun), which holds only when every re-send is this client's own.
    request.freshConnection = !query.repeatable() || query.method() == "DELETE";
    addHeaderValue(request.headers, "Accept", "application/json");
    if (query.mediaUpload()) {
        setUploadBody(request, query);
    } else if (query.body()) {
        request.body = serializeJson(*query.body());
        addHeaderValue(request.headers, "Content-Type", "application/json");
    }
    return request;
}

void setBearerToken(http::Request& request, std::string_view token) {
    setHeader(request.headers, "Authorization", "Bearer " + std::string(token));
}

}  // namespace brisvane::rest
