// A REST query: what one method call of a Google API asks for. The path
// template names its parameters as Google's documents do: {name} is filled
// with the value percent-encoded as one segment, {+name} (reserved expansion,
// as in People's {+resourceName}) with each "/"-separated segment encoded and
// the slashes kept. TypedQuery adds the type of the object the call answers.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/http/message.h"
#include "platform/rest/json_object.h"

namespace brisvane::rest {

using Parameters = std::vector<std::pair<std::string, std::string>>;

class Query {
public:
    // A read may be repeated after a failure that left no answer; any other
    // method may not until its builder says so (a label change may, a send
    // may not: the first attempt may have reached the service).
    Query(std::string method, std::string pathTemplate)
        : method_(std::move(method)),
          pathTemplate_(std::move(pathTemplate)),
          repeatable_(method_ == "GET") {}

    const std::string& method() const { return method_; }
    const std::string& pathTemplate() const { return pathTemplate_; }

    void setPathParameter(const std::string& name, std::string value) {
        pathParameters_[name] = std::move(value);
    }
    const std::map<std::string, std::string>& pathParameters() const { return pathParameters_; }

    // Query parameters keep their order; a name may repeat (labelIds=A&labelIds=B).
    void addParameter(std::string name, std::string value);
    void addParameter(std::string name, int64_t value);
    void addBooleanParameter(std::string name, bool value);
    // Replaces every parameter of that name by one.
    void setParameter(const std::string& name, std::string value);
    void removeParameter(const std::string& name);
    std::optional<std::string> parameter(const std::string& name) const;
    const Parameters& parameters() const { return parameters_; }

    void setBody(Json body) { body_ = std::move(body); }
    void setBody(const JsonObject& body) { body_ = body.json(); }
    const std::optional<Json>& body() const { return body_; }

    // Content sent through the API's upload endpoint rather than in a JSON
    // body: alone with uploadType=media, or after the JSON body (the
    // metadata) in a multipart/related body with uploadType=multipart. The
    // content is shared, not copied, by copies of the query.
    struct MediaUpload {
        std::string contentType;
        std::shared_ptr<const std::string> content;
    };
    void setMediaUpload(std::string contentType, std::string content) {
        mediaUpload_ = MediaUpload{std::move(contentType),
                                   std::make_shared<const std::string>(std::move(content))};
    }
    const std::optional<MediaUpload>& mediaUpload() const { return mediaUpload_; }

    // Extra header fields sent with the request.
    void addHeader(std::string name, std::string value) {
        headers_.push_back({std::move(name), std::move(value)});
    }
    const http::Headers& headers() const { return headers_; }

    // The member holding the items of a list answer ("labels", "items", ...).
    // Set on list queries only: the service then fetches every result page
    // and joins their items under it.
    void setItemsKey(std::string key) { itemsKey_ = std::move(key); }
    const std::string& itemsKey() const { return itemsKey_; }

    // The one string member of the answer that dwarfs the rest (an
    // attachment's "data"): the answer is read by a reader made for large
    // documents and the member's text moved out of the answer's buffer, so
    // it is never copied piece by piece. The document is the same.
    void setLargeStringMember(std::string key) { largeStringMember_ = std::move(key); }
    const std::string& largeStringMember() const { return largeStringMember_; }

    // The member naming the resource that a create, insert or save answers,
    // or that an open reads ("id"; "resourceName" for People). An answer
    // without it as a text is not that resource, whatever else it holds. ""
    // for other methods.
    void setIdentifierMember(std::string key) { identifierMember_ = std::move(key); }
    const std::string& identifierMember() const { return identifierMember_; }

    // Whether the request may be sent again after a failure that left no
    // answer, or a server error: only when doing it twice does no harm.
    bool repeatable() const { return repeatable_; }
    void setRepeatable(bool on) { repeatable_ = on; }

    // A name for the query in diagnostics; never sent.
    void setLoggingName(std::string name) { loggingName_ = std::move(name); }
    const std::string& loggingName() const { return loggingName_; }

private:
    std::string method_;
    std::string pathTemplate_;
    std::map<std::string, std::string> pathParameters_;
    Parameters parameters_;
    std::optional<Json> body_;
    std::optional<MediaUpload> mediaUpload_;
    http::Headers headers_;
    std::string itemsKey_;
    std::string largeStringMember_;
    std::string identifierMember_;
    std::string loggingName_;
    bool repeatable_;
};

template <class Result>
class TypedQuery : public Query {
public:
    using ResultType = Result;
    using Query::Query;
};

}  // namespace brisvane::rest
