// Facts about Google's REST methods, derived from the published discovery
// documents by tools/make_api_facts: for each method its id, HTTP method, path
// template under the emulator's root, parameters, OAuth scopes and media
// upload path and limit. The emulator checks every
// request it receives against them, and a test checks its routes against them.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "testing/fake_google/path_template.h"
#include "testing/fake_google/service_exchange.h"

namespace brisvane::fake {

struct ParameterFact {
    std::string name;
    std::string location;  // "path" or "query"
    bool repeated = false;
};

struct MethodFact {
    std::string id;  // "gmail.users.messages.list"
    std::string api;
    std::string httpMethod;
    std::string path;      // "/gmail/v1/users/{userId}/messages"
    std::string flatPath;  // the concrete form of a reserved expansion; "" when the same
    std::vector<ParameterFact> parameters;
    std::vector<std::string> scopes;  // a token needs any one of them
    std::string uploadPath;           // "/upload/gmail/v1/..."; "" without media upload
    uint64_t maxUploadSize = 0;       // bytes

    const ParameterFact* parameter(std::string_view name) const;
    // The template requests are matched with: the flat path when there is one.
    const std::string& matchPath() const { return flatPath.empty() ? path : flatPath; }
};

struct RequestCheck {
    const MethodFact* method = nullptr;  // none when no documented method matches
    std::vector<std::string> violations;
};

class ApiFacts {
public:
    explicit ApiFacts(const nlohmann::json& table);
    // The table compiled into the emulator (google_api_facts.json).
    static const ApiFacts& builtIn();

    const std::vector<MethodFact>& methods() const { return methods_; }
    const MethodFact* method(std::string_view id) const;
    // The most specific documented method for an HTTP method and a raw path,
    // a media upload path included.
    const MethodFact* match(std::string_view httpMethod, std::string_view rawPath) const;
    // Matches the request and checks its query parameters against the method's and
    // the API's standard ones (alt, fields, prettyPrint, key, ...).
    RequestCheck check(std::string_view httpMethod, std::string_view rawPath,
                       const NameValueList& query) const;

private:
    std::vector<std::string> queryViolations(const MethodFact& method,
                                             const NameValueList& query) const;
    bool isStandardParameter(const std::string& api, const std::string& name) const;

    std::vector<MethodFact> methods_;
    // Each method's match path and upload path, with the method's index.
    std::vector<std::pair<size_t, PathTemplate>> templates_;
    std::vector<std::pair<std::string, std::vector<std::string>>> standardParameters_;
};

}  // namespace brisvane::fake
